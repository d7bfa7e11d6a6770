/*
 * Creates, on first need, one exception class for the whole process, derived from BaseException.
 * It is raised with a UTF-8 message for native failures and C++ exceptions that cannot be reported
 * as ordinary errors.
 */
#include "platform/python/panic.hpp"

#include <string>

#include "platform/python/once.hpp"

namespace qb::py {
namespace {

constexpr const char* kPanicDoc =
    "The exception raised when native code called from Python fails in a way it\n"
    "cannot report as an ordinary error.\n\n"
    "Like SystemExit, it derives from BaseException, so that it typically is not\n"
    "caught by `except Exception` and ends the interpreter.";

PyOnceCell<PyObject*> panic_type_cell;

}  // namespace

PyObject* panic_exception_type() noexcept {
  auto type = panic_type_cell.get_or_try_init([]() -> PyResult<PyObject*> {
    PyObject* t = PyErr_NewExceptionWithDoc("quillbrook_runtime.PanicException", kPanicDoc,
                                            PyExc_BaseException, nullptr);
    if (!t) return kPyErr;
    return t;
  });
  return type ? **type : nullptr;
}

// If the class cannot be made or the text cannot be decoded, that failure's error is what stays
// set.
void raise_panic(std::string_view message) noexcept {
  PyObject* type = panic_exception_type();
  if (!type) return;
  PyObject* text = PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()),
                                        "replace");
  if (!text) return;
  PyErr_SetObject(type, text);
  Py_DECREF(text);
}

// Must run inside a catch handler: `throw;` rethrows the exception being handled. A std::exception
// gives its what() text, and anything else gives a fixed text.
void raise_panic_from_current_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& e) {
    raise_panic(e.what());
  } catch (...) {
    raise_panic("native code panicked with a value that is not an error");
  }
}

}  // namespace qb::py
