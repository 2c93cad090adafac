// The text of the last-resort report of an error that no code handles.
#pragma once

#include <cstdint>
#include <span>

inline constexpr uint32_t kFatalReportCapacity = 64;  // 63 characters and a NUL

// Name of a platform exception code, as the report shows it ("ACCESS_VIOLATION",
// "DIVIDE_BY_ZERO", ...); a code outside the table is written into digits as
// eight upper-case hexadecimal digits and digits is returned.
const char* ExceptionCodeText(uint32_t code, std::span<char, 9> digits);

// "at " + the address in upper-case hexadecimal with leading zeros (8 digits on
// a 32-bit build) + " -> " + text, cut to the report's 63 characters.
void FormatFatalReport(uintptr_t address, const char* text,
                       std::span<char, kFatalReportCapacity> report);

// True for codes whose severity is not success (one of the two top bits set):
// only those reach the report.
constexpr bool IsReportableCode(uint32_t code) { return (code & 0xC0000000u) != 0; }
