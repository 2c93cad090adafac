/*
 * Turns a job's find text into a deliberate fault for the tests of the last resort:
 * FaultAtJobStart strips the "fault:" prefix and MakeFault runs the helper whose name matches,
 * each kept noinline and unsanitized so the fault itself occurs.
 */
#include "app/qt_tests/fault_job_qt.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <stdexcept>

namespace {

// The sanitizers would catch these before the processor does.
#define QM_UNCHECKED __attribute__((noinline, no_sanitize("address", "undefined")))

QM_UNCHECKED void WriteThroughNull() {
  // The pointer itself is volatile, so the compiler cannot drop the store.
  volatile int* volatile target = nullptr;
  *target = 1;
}

QM_UNCHECKED void DivideByZero() {
  // Volatile operands keep the division from being folded at compile time.
  volatile int zero = 0;
  volatile int one = 1;
  volatile int quotient = one / zero;
  (void)quotient;
}

QM_UNCHECKED void ExecuteIllegalInstruction() {
  __builtin_trap();
}

// Reading a mapped page that lies wholly beyond the end of its file.
QM_UNCHECKED void ReadBeyondMappedFile() {
  FILE* file = std::tmpfile();
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
  volatile char byte = *static_cast<volatile char*>(page);
  (void)byte;
}

volatile bool gDeeper = true;

QM_UNCHECKED int Recurse(int depth) {
  volatile char frame[1024];
  frame[0] = static_cast<char>(depth);
  // Because gDeeper is volatile, the recursion is not seen as endless, and adding frame[0] after
  // the call keeps it from being a tail call.
  return (gDeeper ? Recurse(depth + 1) : 0) + frame[0];
}

}  // namespace

void MakeFault(const QString& name) {
  if (name == QLatin1String("segv")) WriteThroughNull();
  if (name == QLatin1String("fpe")) DivideByZero();
  if (name == QLatin1String("ill")) ExecuteIllegalInstruction();
  if (name == QLatin1String("bus")) ReadBeyondMappedFile();
  if (name == QLatin1String("stack")) Recurse(0);
  if (name == QLatin1String("throw")) throw std::runtime_error("failed on purpose");
}

void FaultAtJobStart(const JobOptions& options) {
  const QString text = QString::fromStdString(options.find);
  // mid(6) drops the six characters of "fault:", so "fault:segv" gives "segv".
  if (text.startsWith(QLatin1String("fault:"))) MakeFault(text.mid(6));
}
