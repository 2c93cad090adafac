// Where the last C++ exception was thrown, for the fatal error report.
#pragma once

#include <cstdint>

// Code address of the call that threw the most recent C++ exception, 0 if none.
uintptr_t LastThrowSite();
