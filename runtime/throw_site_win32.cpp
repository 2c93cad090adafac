// Every throw goes through __cxa_throw; the link (--wrap=__cxa_throw) routes
// it through here first, so the report can name the throwing call.
#include "runtime/throw_site_win32.h"

namespace {

uintptr_t gThrowSite;

// The call of __cxa_throw is a direct call, five bytes before the return address.
constexpr uintptr_t kCallLength = 5;

}  // namespace

// The third parameter is a destructor pointer with a calling convention of
// its own; it is only passed on, so it travels as an untyped pointer.
extern "C" [[noreturn]] void __real___cxa_throw(void* object, void* type, void* destroy);

extern "C" [[noreturn]] void __wrap___cxa_throw(void* object, void* type, void* destroy) {
  gThrowSite = reinterpret_cast<uintptr_t>(__builtin_return_address(0)) - kCallLength;
  __real___cxa_throw(object, type, destroy);
}

uintptr_t LastThrowSite() {
  return gThrowSite;
}
