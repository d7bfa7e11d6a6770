// Fatal errors inside a call, and the guard every entry point runs under.
//
// No C++ exception may cross into CPython. Each function that CPython calls
// runs its body through `guarded`: an escaping exception becomes
// PanicException, which derives from BaseException so that `except Exception`
// does not swallow a broken invariant.
#pragma once

#include <Python.h>

#include <exception>
#include <string_view>

namespace qb::py {

// The PanicException type (created on first use); nullptr with an exception set
// if it cannot be created.
PyObject* panic_exception_type() noexcept;

// Sets PanicException with `message` as the current exception.
void raise_panic(std::string_view message) noexcept;

// Sets PanicException from whatever is being handled in a catch block.
void raise_panic_from_current_exception() noexcept;

// Runs `body` (returning int or PyObject*) and turns an escaping C++ exception
// into PanicException with the failure value (-1 or nullptr).
template <class Body>
auto guarded(Body&& body) noexcept -> decltype(body()) {
  try {
    return body();
  } catch (...) {
    raise_panic_from_current_exception();
    if constexpr (std::is_pointer_v<decltype(body())>) {
      return nullptr;
    } else {
      return -1;
    }
  }
}

}  // namespace qb::py
