// Every C++ throw of the program passes through __cxa_throw: defining it here
// (and forwarding to the next definition) records where the throw was made,
// which the fatal report names as the error's address.
#include <dlfcn.h>

#include <typeinfo>

#include "runtime/signal_guard_posix.h"

namespace {

thread_local uintptr_t gLastThrowAddress = 0;

using ThrowFunction = void (*)(void*, std::type_info*, void (*)(void*));

}  // namespace

uintptr_t LastThrowAddress() {
  return gLastThrowAddress;
}

extern "C" [[noreturn]] void __cxa_throw(void* object, std::type_info* type,
                                         void (*destroy)(void*)) {
  gLastThrowAddress = reinterpret_cast<uintptr_t>(__builtin_return_address(0));
  static const auto next = reinterpret_cast<ThrowFunction>(dlsym(RTLD_NEXT, "__cxa_throw"));
  next(object, type, destroy);
  __builtin_unreachable();
}
