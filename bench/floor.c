/* The benchmark's floors: what any tool must at least do for a job.
 *
 *   bench-floor read ROOT           walk ROOT and read every file whole, once
 *   bench-floor rewrite ROOT LIST   the same, and write back (truncate, one
 *                                   write) each file named in LIST, one path
 *                                   relative to ROOT per line, with the bytes
 *                                   just read: the I/O of rewriting the files
 *                                   that hold an occurrence, without the search.
 *
 * Folders whose name begins with "." are skipped, as the tools under test do.
 */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

/* Writes of at most 1 MiB: one write of a whole 128 MiB file was measured
 * slower than the same bytes in pieces. */
static const off_t kWriteChunk = 1 << 20;

static char** rewriteList;
static size_t rewriteCount;
static size_t rootLength;

static int CompareNames(const void* a, const void* b) {
  return strcmp(*(char* const*)a, *(char* const*)b);
}

static void LoadList(const char* name) {
  FILE* list = fopen(name, "r");
  if (list == NULL) {
    perror(name);
    exit(2);
  }
  size_t capacity = 1024;
  rewriteList = malloc(capacity * sizeof *rewriteList);
  char line[4096];
  while (fgets(line, sizeof line, list) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    if (rewriteCount == capacity) {
      capacity *= 2;
      rewriteList = realloc(rewriteList, capacity * sizeof *rewriteList);
    }
    rewriteList[rewriteCount++] = strdup(line);
  }
  fclose(list);
  qsort(rewriteList, rewriteCount, sizeof *rewriteList, CompareNames);
}

static int Listed(const char* path) {
  const char* relative = path + rootLength;
  return rewriteCount > 0 &&
         bsearch(&relative, rewriteList, rewriteCount, sizeof *rewriteList, CompareNames) != NULL;
}

static void Fail(const char* what, const char* path) {
  perror(path);
  fprintf(stderr, "bench-floor: %s failed\n", what);
  exit(1);
}

static void ProcessFile(const char* path) {
  int fd = open(path, O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) Fail("open", path);
  char* bytes = malloc((size_t)info.st_size + 1);
  if (read(fd, bytes, (size_t)info.st_size) != info.st_size) Fail("read", path);
  close(fd);
  if (Listed(path)) {
    fd = open(path, O_WRONLY | O_TRUNC);
    if (fd < 0) Fail("open for writing", path);
    for (off_t at = 0; at < info.st_size; at += kWriteChunk) {
      size_t piece = info.st_size - at < kWriteChunk ? (size_t)(info.st_size - at) : kWriteChunk;
      if (write(fd, bytes + at, piece) != (ssize_t)piece) Fail("write", path);
    }
    if (close(fd) != 0) Fail("close", path);
  }
  free(bytes);
}

static void Walk(char* path, size_t length) {
  DIR* folder = opendir(path);
  if (folder == NULL) Fail("opendir", path);
  struct dirent* entry;
  while ((entry = readdir(folder)) != NULL) {
    if (entry->d_name[0] == '.') continue;
    size_t nameLength = strlen(entry->d_name);
    if (length + 1 + nameLength + 1 > 4096) Fail("path length", path);
    path[length] = '/';
    memcpy(path + length + 1, entry->d_name, nameLength + 1);
    if (entry->d_type == DT_DIR) {
      Walk(path, length + 1 + nameLength);
    } else if (entry->d_type == DT_REG) {
      ProcessFile(path);
    }
    path[length] = '\0';
  }
  closedir(folder);
}

int main(int argc, char** argv) {
  const int rewrite = argc == 4 && strcmp(argv[1], "rewrite") == 0;
  if (!rewrite && !(argc == 3 && strcmp(argv[1], "read") == 0)) {
    fprintf(stderr, "usage: bench-floor read ROOT | bench-floor rewrite ROOT LIST\n");
    return 2;
  }
  if (rewrite) LoadList(argv[3]);
  static char path[4096];
  rootLength = strlen(argv[2]);
  while (rootLength > 1 && argv[2][rootLength - 1] == '/') --rootLength;
  memcpy(path, argv[2], rootLength);
  path[rootLength] = '\0';
  ++rootLength; /* relative paths start after the separator */
  Walk(path, rootLength - 1);
  return 0;
}
