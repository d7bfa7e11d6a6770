/*
 * Builds the binding layer's exception messages and sets them as the current exception. Type names
 * and pending errors are read out as UTF-8 text, with a fixed fallback text when that fails.
 * Messages are decoded with "replace" in raise_text, so a bad byte sequence in a name never stops
 * the error from being raised. add_argument_note takes the pending exception, attaches a note to
 * it through its own `add_note`, and puts back either that exception or the note step's failure
 * chained to it.
 */
#include "platform/python/errors.hpp"

#include <string>

#include "platform/python/panic.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

// PyType_GetQualName gives a new reference or null. A null name skips the UTF-8 step and goes
// straight to the fallback text.
std::string type_qualname(PyTypeObject* type) {
  Ref name = Ref::steal(PyType_GetQualName(type));
  Py_ssize_t size = 0;
  const char* text = name ? PyUnicode_AsUTF8AndSize(name.get(), &size) : nullptr;
  if (!text) {
    PyErr_Clear();  // no Python code ran: memory, or a name with a lone surrogate
    return "<failed to extract type name>";
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// Takes ownership of the pending exception, so nothing is pending when this returns, whether or
// not the repr worked.
std::string take_pending_error_text() {
  PyObject* raised = PyErr_GetRaisedException();
  if (!raised) return "SystemError(\"attempted to fetch exception but none was set\")";
  Ref owned = Ref::steal(raised);
  Ref repr = Ref::steal(PyObject_Repr(raised));
  Py_ssize_t size = 0;
  const char* text = repr ? PyUnicode_AsUTF8AndSize(repr.get(), &size) : nullptr;
  if (!text) {
    PyErr_Clear();
    return "<unprintable error>";
  }
  return std::string(text, static_cast<std::size_t>(size));
}

// With "replace", invalid UTF-8 becomes U+FFFD instead of failing. If the decode fails anyway (for
// example, out of memory), its own error is left set in place of `type`.
void raise_text(PyObject* type, std::string_view message) {
  Ref text = Ref::steal(
      PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "replace"));
  if (text) PyErr_SetObject(type, text.get());
}

// Example: None checked against 'list' gives "'None' is not an instance of 'list'". An int gives
// "'int' object is not an instance of 'list'".
void raise_not_instance_of(PyObject* object, std::string_view expected) {
  std::string message;
  if (object == Py_None) {
    message = "'None' is not an instance of '";
  } else {
    message = "'" + type_qualname(Py_TYPE(object)) + "' object is not an instance of '";
  }
  message.append(expected);
  message += "'";
  raise_text(PyExc_TypeError, message);
}

void raise_not_instance_of(PyObject* object, PyTypeObject* expected) {
  raise_not_instance_of(object, type_qualname(expected));
}

void raise_already_mutably_borrowed() {
  PyErr_SetString(PyExc_RuntimeError, "Already mutably borrowed");
}

void raise_already_borrowed() { PyErr_SetString(PyExc_RuntimeError, "Already borrowed"); }

// Example: a type named Point gives "'Point' object was not initialized by Point.__new__()".
void raise_unconstructed(PyTypeObject* type) {
  std::string name = type_qualname(type);
  raise_text(PyExc_TypeError,
             "'" + name + "' object was not initialized by " + name + ".__new__()");
}

void add_argument_note(std::string_view name) {
  PyObject* exception = PyErr_GetRaisedException();
  if (!exception) return;
  std::string text = "while processing '";
  text.append(name);
  text += "'";
  Ref note = Ref::steal(
      PyUnicode_DecodeUTF8(text.data(), static_cast<Py_ssize_t>(text.size()), "replace"));
  Ref method = Ref::steal(PyUnicode_InternFromString("add_note"));
  Ref done;
  // Calls `exception.add_note(note)` through vectorcall. The owned reference taken from the thread
  // state is passed as `self`.
  if (note && method) {
    PyObject* call_args[] = {exception, note.get()};
    done = Ref::steal(PyObject_VectorcallMethod(method.get(), call_args, 2, nullptr));
  }
  if (done) {
    PyErr_SetRaisedException(exception);
    return;
  }
  // Whatever failed (decoding, interning or `add_note`) is now pending. If nothing is pending, the
  // original exception is restored unchanged.
  PyObject* failure = PyErr_GetRaisedException();
  if (failure == nullptr) {
    PyErr_SetRaisedException(exception);
    return;
  }
  if (failure == exception) {
    Py_DECREF(exception);  // `add_note` raised the exception itself
  } else {
    PyException_SetContext(failure, exception);  // steals `exception`
  }
  PyErr_SetRaisedException(failure);
}

// PyErr_WriteUnraisable reports the pending error and clears it, so raise_panic can then set its
// own exception.
void raise_type_creation_panic(std::string_view class_name) {
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  std::string text = "failed to create type object for `";
  text.append(class_name);
  text += "`";
  raise_panic(text);
}

}  // namespace qb::py
