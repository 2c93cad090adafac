/* The benchmark's floors: what any tool must at least do for a job.
 *
 *   bench-floor read ROOT           walk ROOT and read every file whole, once
 *   bench-floor rewrite ROOT LIST   the same, and write back each file named in
 *                                   LIST by truncating it and writing its new
 *                                   length in large pieces
 *   bench-floor inplace ROOT LIST   the same, but overwrite each listed file
 *                                   from its start through the descriptor it
 *                                   was read with, without truncating first,
 *                                   and cut it only when it got shorter
 *
 * LIST holds one file a line: its length after the replacement, a space, and
 * its path relative to ROOT. The floors write the bytes just read, padded or
 * cut to that length: the I/O of rewriting the files that hold an occurrence,
 * without the search.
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

enum Mode { kRead, kTruncate, kInPlace };

struct Listed {
  char* path;
  off_t newSize;
};

static enum Mode mode;
static struct Listed* rewriteList;
static size_t rewriteCount;
static size_t rootLength;

static int CompareNames(const void* a, const void* b) {
  return strcmp(((const struct Listed*)a)->path, ((const struct Listed*)b)->path);
}

static void LoadList(const char* name) {
  FILE* list = fopen(name, "r");
  if (list == NULL) {
    perror(name);
    exit(2);
  }
  size_t capacity = 1024;
  rewriteList = malloc(capacity * sizeof *rewriteList);
  char line[4096 + 32];
  while (fgets(line, sizeof line, list) != NULL) {
    line[strcspn(line, "\n")] = '\0';
    char* path;
    long long newSize = strtoll(line, &path, 10);
    if (*path != ' ' || newSize < 0) {
      fprintf(stderr, "%s: not LENGTH PATH: %s\n", name, line);
      exit(2);
    }
    if (rewriteCount == capacity) {
      capacity *= 2;
      rewriteList = realloc(rewriteList, capacity * sizeof *rewriteList);
    }
    rewriteList[rewriteCount].path = strdup(path + 1);
    rewriteList[rewriteCount].newSize = (off_t)newSize;
    ++rewriteCount;
  }
  fclose(list);
  qsort(rewriteList, rewriteCount, sizeof *rewriteList, CompareNames);
}

static const struct Listed* Find(const char* path) {
  struct Listed key = {(char*)(path + rootLength), 0};
  return rewriteCount == 0
             ? NULL
             : bsearch(&key, rewriteList, rewriteCount, sizeof *rewriteList, CompareNames);
}

static void Fail(const char* what, const char* path) {
  perror(path);
  fprintf(stderr, "bench-floor: %s failed\n", what);
  exit(1);
}

/* Writes bytes[0, size) at offset 0 in pieces of at most kWriteChunk. */
static void WriteAll(int fd, const char* bytes, off_t size, const char* path) {
  for (off_t at = 0; at < size; at += kWriteChunk) {
    size_t piece = size - at < kWriteChunk ? (size_t)(size - at) : (size_t)kWriteChunk;
    if (pwrite(fd, bytes + at, piece, at) != (ssize_t)piece) Fail("write", path);
  }
}

static void ProcessFile(const char* path) {
  const struct Listed* listed = mode == kRead ? NULL : Find(path);
  /* In place, one descriptor serves the read and the write: a tool that
   * rewrites in place needs no second open. */
  int fd = open(path, listed != NULL && mode == kInPlace ? O_RDWR : O_RDONLY);
  struct stat info;
  if (fd < 0 || fstat(fd, &info) != 0) Fail("open", path);
  const off_t newSize = listed != NULL ? listed->newSize : 0;
  const off_t room = info.st_size > newSize ? info.st_size : newSize;
  char* bytes = malloc((size_t)room + 1);
  if (read(fd, bytes, (size_t)info.st_size) != info.st_size) Fail("read", path);
  /* Growth is padded: which bytes are written does not change the cost. */
  if (newSize > info.st_size) memset(bytes + info.st_size, 'x', (size_t)(newSize - info.st_size));
  if (listed != NULL && mode == kTruncate) {
    close(fd);
    fd = open(path, O_WRONLY | O_TRUNC);
    if (fd < 0) Fail("open for writing", path);
    WriteAll(fd, bytes, newSize, path);
  } else if (listed != NULL) {
    WriteAll(fd, bytes, newSize, path);
    if (newSize < info.st_size && ftruncate(fd, newSize) != 0) Fail("ftruncate", path);
  }
  if (close(fd) != 0) Fail("close", path);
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
  if (argc == 3 && strcmp(argv[1], "read") == 0) {
    mode = kRead;
  } else if (argc == 4 && strcmp(argv[1], "rewrite") == 0) {
    mode = kTruncate;
  } else if (argc == 4 && strcmp(argv[1], "inplace") == 0) {
    mode = kInPlace;
  } else {
    fprintf(stderr,
            "usage: bench-floor read ROOT | bench-floor rewrite ROOT LIST | "
            "bench-floor inplace ROOT LIST\n");
    return 2;
  }
  if (mode != kRead) LoadList(argv[3]);
  static char path[4096];
  rootLength = strlen(argv[2]);
  while (rootLength > 1 && argv[2][rootLength - 1] == '/') --rootLength;
  memcpy(path, argv[2], rootLength);
  path[rootLength] = '\0';
  ++rootLength; /* relative paths start after the separator */
  Walk(path, rootLength - 1);
  return 0;
}
