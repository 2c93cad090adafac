/*
 * Turns a platform exception code into the name the report shows and builds the one-line report. A
 * code is looked up in a fixed table and, when it is missing, falls back to its hexadecimal digits
 * in the caller's buffer.
 */
#include "runtime/fatal_report.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "common/text.h"

namespace {

struct CodeName {
  uint32_t code;
  const char* text;
};

// Searched in order and the first match wins. Two codes share the DIVIDE_BY_ZERO name.
constexpr CodeName kCodeNames[] = {
    {0xC0000005, "ACCESS_VIOLATION"}, {0xC0000096, "ILLEGAL_INSTRUCTION"},
    {0xC00000FD, "STACK_OVERFLOW"},   {0xC000008E, "DIVIDE_BY_ZERO"},
    {0xC0000094, "DIVIDE_BY_ZERO"},   {0xC000008D, "FLOAT_DENORMAL"},
    {0xC0000091, "FLOAT_OVERFLOW"},   {0xC0000093, "FLOAT_UNDERFLOW"},
    {0xC000008F, "FLOAT_INEXACT"},
};

}  // namespace

const char* ExceptionCodeText(uint32_t code, std::span<char, 9> digits) {
  for (const CodeName& entry : kCodeNames) {
    if (entry.code == code) return entry.text;
  }
  // With size 9, this writes eight digits and a NUL. The result lives in the caller's buffer, not
  // in static storage.
  std::snprintf(digits.data(), digits.size(), "%08" PRIX32, code);
  return digits.data();
}

void FormatFatalReport(uintptr_t address, const char* text,
                       std::span<char, kFatalReportCapacity> report) {
  char prefix[32];
  // The width is two digits per address byte, so 0xABCDEF gives "at 00ABCDEF -> " on a 32-bit
  // build. The longest prefix, 23 characters on 64-bit, fits in 32 bytes.
  std::snprintf(prefix, sizeof prefix, "at %0*" PRIXPTR " -> ",
                static_cast<int>(2 * sizeof(uintptr_t)), address);
  report[0] = '\0';
  TextAppend(prefix, report.first(kFatalReportCapacity - 1));
  TextAppend(std::span<const char>(text, std::strlen(text) + 1), report.first(kFatalReportCapacity - 1));
  // Ends the report with a NUL whatever the appends left.
  report[kFatalReportCapacity - 1] = '\0';
}
