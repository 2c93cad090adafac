// Fault injection for process tests. Preloaded into a program under test
// (LD_PRELOAD), it counts the calls that change a file and lets a test make a
// chosen one fail, fall short, or be preceded by a signal or by another
// program acting on the same files. Settings, read at first use:
//   QM_FAULT_AT=N          the Nth counted call (from 1) is the target
//   QM_FAULT_KIND=ENOSPC|EIO|SHORT|SIGNAL:<n>|RUN:<shell command>
//   QM_FAULT_REPEAT=1      ENOSPC/EIO: every counted call from N on fails
//   QM_FAULT_COUNT_FILE=F  at exit, the number of counted calls goes to F
//   QM_FAULT_UNDER=DIR     only files whose path begins with DIR count
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdatomic.h>
#include <stdbool.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

enum FaultKind { kNoFault, kFail, kShort, kSignal, kRun };

struct FaultPlan {
  long target;  // 0: only count
  enum FaultKind kind;
  bool repeat;
  int error;        // kFail
  int signal;       // kSignal
  char* command;    // kRun
  char* countFile;  // may be NULL
  char* under;      // may be NULL
};

struct RealCalls {
  ssize_t (*write)(int, const void*, size_t);
  ssize_t (*pwrite)(int, const void*, size_t, off_t);
  ssize_t (*pwrite64)(int, const void*, size_t, off64_t);
  int (*ftruncate)(int, off_t);
  int (*ftruncate64)(int, off64_t);
  int (*fsync)(int);
  int (*fdatasync)(int);
  int (*close)(int);
};

static struct FaultPlan gPlan;
static struct RealCalls gReal;
static atomic_long gCounted;
static pthread_once_t gSetUp = PTHREAD_ONCE_INIT;

static void FindRealCalls(void) {
  gReal.write = dlsym(RTLD_NEXT, "write");
  gReal.pwrite = dlsym(RTLD_NEXT, "pwrite");
  gReal.pwrite64 = dlsym(RTLD_NEXT, "pwrite64");
  gReal.ftruncate = dlsym(RTLD_NEXT, "ftruncate");
  gReal.ftruncate64 = dlsym(RTLD_NEXT, "ftruncate64");
  gReal.fsync = dlsym(RTLD_NEXT, "fsync");
  gReal.fdatasync = dlsym(RTLD_NEXT, "fdatasync");
  gReal.close = dlsym(RTLD_NEXT, "close");
}

static char* CopyOf(const char* text) {
  return text != NULL ? strdup(text) : NULL;
}

// A mistyped kind would make a test pass without injecting anything.
static void RejectKind(const char* kind) {
  fprintf(stderr, "fault shim: unknown QM_FAULT_KIND '%s'\n", kind);
  abort();
}

static void ReadKind(const char* kind) {
  if (strcmp(kind, "ENOSPC") == 0 || strcmp(kind, "EIO") == 0) {
    gPlan.kind = kFail;
    gPlan.error = kind[1] == 'N' ? ENOSPC : EIO;
  } else if (strcmp(kind, "SHORT") == 0) {
    gPlan.kind = kShort;
  } else if (strncmp(kind, "SIGNAL:", 7) == 0) {
    gPlan.kind = kSignal;
    gPlan.signal = atoi(kind + 7);
  } else if (strncmp(kind, "RUN:", 4) == 0) {
    gPlan.kind = kRun;
    gPlan.command = CopyOf(kind + 4);
  } else {
    RejectKind(kind);
  }
}

// Copies what it keeps: the program may change its environment later.
static void ReadPlan(void) {
  const char* at = getenv("QM_FAULT_AT");
  const char* kind = getenv("QM_FAULT_KIND");
  const char* repeat = getenv("QM_FAULT_REPEAT");
  gPlan.target = at != NULL ? atol(at) : 0;
  if (gPlan.target > 0) ReadKind(kind != NULL ? kind : "");
  gPlan.repeat = repeat != NULL && strcmp(repeat, "1") == 0;
  gPlan.countFile = CopyOf(getenv("QM_FAULT_COUNT_FILE"));
  gPlan.under = CopyOf(getenv("QM_FAULT_UNDER"));
}

static bool IsUnder(int fd, const char* folder) {
  char link[64];
  char path[4096];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  const ssize_t size = readlink(link, path, sizeof path - 1);
  if (size < 0) return false;
  path[size] = '\0';
  return strncmp(path, folder, strlen(folder)) == 0;
}

static void SetUp(void) {
  FindRealCalls();
  ReadPlan();
}

// Only regular files open for writing count; the standard streams, pipes and
// files open for reading never do.
static bool ChangesAFile(int fd) {
  if (fd <= 2) return false;
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return false;
  const int flags = fcntl(fd, F_GETFL);
  if (flags == -1 || (flags & O_ACCMODE) == O_RDONLY) return false;
  return gPlan.under == NULL || IsUnder(fd, gPlan.under);
}

// Counts the call when it changes a file, and says what it must suffer.
static enum FaultKind Claim(int fd) {
  pthread_once(&gSetUp, SetUp);
  if (!ChangesAFile(fd)) return kNoFault;
  const long number = atomic_fetch_add(&gCounted, 1) + 1;
  if (gPlan.target <= 0 || number < gPlan.target) return kNoFault;
  if (number == gPlan.target) return gPlan.kind;
  return gPlan.repeat && gPlan.kind == kFail ? kFail : kNoFault;
}

// The shell gets neither the shim nor its settings: its own writes must not
// be counted, nor fail.
static char** EnvironmentWithoutShim(void) {
  size_t count = 0;
  while (environ[count] != NULL) ++count;
  char** kept = calloc(count + 1, sizeof *kept);
  if (kept == NULL) return NULL;
  size_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    if (strncmp(environ[i], "LD_PRELOAD=", 11) == 0) continue;
    if (strncmp(environ[i], "QM_FAULT_", 9) == 0) continue;
    kept[used++] = environ[i];
  }
  return kept;
}

static void RunCommand(const char* command) {
  char** environment = EnvironmentWithoutShim();
  if (environment == NULL) return;
  char* const arguments[] = {"sh", "-c", (char*)command, NULL};
  const pid_t child = fork();
  if (child == 0) {
    execve("/bin/sh", arguments, environment);
    _exit(127);
  }
  free(environment);
  if (child < 0) return;
  while (waitpid(child, NULL, 0) == -1 && errno == EINTR) {
  }
}

// Does what comes before the target call; true when the call must fail
// without being made.
static bool Intervene(enum FaultKind fault) {
  const int saved = errno;
  if (fault == kSignal) raise(gPlan.signal);
  if (fault == kRun) RunCommand(gPlan.command);
  errno = saved;
  return fault == kFail;
}

static int Fail(void) {
  errno = gPlan.error;
  return -1;
}

static size_t SizeToMove(enum FaultKind fault, size_t size) {
  if (fault != kShort || size < 2) return size;
  return size / 2;
}

ssize_t write(int fd, const void* data, size_t size) {
  const enum FaultKind fault = Claim(fd);
  if (Intervene(fault)) return Fail();
  return gReal.write(fd, data, SizeToMove(fault, size));
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
  const enum FaultKind fault = Claim(fd);
  if (Intervene(fault)) return Fail();
  return gReal.pwrite(fd, data, SizeToMove(fault, size), offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
  const enum FaultKind fault = Claim(fd);
  if (Intervene(fault)) return Fail();
  return gReal.pwrite64(fd, data, SizeToMove(fault, size), offset);
}

int ftruncate(int fd, off_t length) {
  if (Intervene(Claim(fd))) return Fail();
  return gReal.ftruncate(fd, length);
}

int ftruncate64(int fd, off64_t length) {
  if (Intervene(Claim(fd))) return Fail();
  return gReal.ftruncate64(fd, length);
}

int fsync(int fd) {
  if (Intervene(Claim(fd))) return Fail();
  return gReal.fsync(fd);
}

int fdatasync(int fd) {
  if (Intervene(Claim(fd))) return Fail();
  return gReal.fdatasync(fd);
}

// Linux releases the descriptor even when close reports an error, so a
// failing close still closes.
int close(int fd) {
  const bool failing = Intervene(Claim(fd));
  const int result = gReal.close(fd);
  return failing ? Fail() : result;
}

__attribute__((destructor)) static void WriteCount(void) {
  pthread_once(&gSetUp, SetUp);
  if (gPlan.countFile == NULL) return;
  const int fd = open(gPlan.countFile, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return;
  char text[24];
  const int length = snprintf(text, sizeof text, "%ld", atomic_load(&gCounted));
  gReal.write(fd, text, (size_t)length);
  gReal.close(fd);
}
