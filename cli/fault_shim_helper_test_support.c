// A small program for the fault shim's own tests: it makes each kind of call
// the shim counts once, on one file, and reports what each returned. Calls
// the shim must not count come first, so that a miscount shifts every fault.
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void Report(const char* call, long result) {
  if (result < 0) {
    dprintf(STDOUT_FILENO, "%s -1 %s\n", call, strerrorname_np(errno));
  } else {
    dprintf(STDOUT_FILENO, "%s %ld\n", call, result);
  }
}

// A pipe, a file open only for reading, and the standard output.
static int MakeUncountedCalls(const char* path) {
  int ends[2];
  if (pipe(ends) != 0) return -1;
  const int reader = open(path, O_RDONLY);
  if (reader < 0) return -1;
  if (write(ends[1], "z", 1) != 1 || write(STDOUT_FILENO, "", 0) != 0) return -1;
  return close(ends[0]) | close(ends[1]) | close(reader);
}

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDWR | O_CREAT | O_TRUNC, 0644);
  if (fd < 0 || MakeUncountedCalls(argv[1]) != 0) return 1;
  Report("write", write(fd, "abcdef", 6));
  Report("pwrite", pwrite(fd, "XY", 2, 0));
  Report("ftruncate", ftruncate(fd, 4));
  Report("fsync", fsync(fd));
  Report("fdatasync", fdatasync(fd));
  Report("close", close(fd));
  return 0;
}
