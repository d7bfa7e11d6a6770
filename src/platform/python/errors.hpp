// The binding layer's error texts, each written once.
//
// Every function here sets the current Python exception and is meant to be
// followed by returning the failure value (kPyErr, nullptr or -1).
//
// The binding layer's rule on exceptions: never clear one you did not
// expect. Any Python code that runs on a call's way (an argument's
// `__len__`, `__index__` or `__eq__`, a module lookup, a user's override)
// also runs the signal handlers that are due, and what a handler raised (a
// KeyboardInterrupt) is lost for good once cleared. So where a failure is
// expected and handled, clear only its types, as CPython's
// `PyObject_LengthHint` clears only TypeError, and propagate every other
// error. A failure that is only ignored (a length asked as a capacity hint)
// drops ordinary errors, instances of Exception, and never a
// KeyboardInterrupt, SystemExit or other BaseException. A plain
// `PyErr_Clear()` is for calls that run no Python code, whose only failures
// are the ones named beside it.
#pragma once

#include <Python.h>

#include <string>
#include <string_view>

namespace qb::py {

// TypeError "'{type qualname}' object is not an instance of '{expected}'", or
// "'None' is not an instance of '{expected}'".
void raise_not_instance_of(PyObject* object, std::string_view expected);
void raise_not_instance_of(PyObject* object, PyTypeObject* expected);

// RuntimeError "Already mutably borrowed" / "Already borrowed".
void raise_already_mutably_borrowed();
void raise_already_borrowed();

// TypeError for an object of one of our classes whose payload was never
// constructed (made by object.__new__ after `__new__` was rebound).
void raise_unconstructed(PyTypeObject* type);

// Adds the note "while processing '{name}'" to the current exception. When
// adding it fails (an `add_note` of the user's raised), that failure is the
// current exception, with the original as its context.
void add_argument_note(std::string_view name);

// Sets `type` with a UTF-8 message.
void raise_text(PyObject* type, std::string_view message);

// The qualified name of a type as UTF-8, or "<failed to extract type name>".
std::string type_qualname(PyTypeObject* type);

// Takes the pending exception and returns its debug text (its repr), for a
// fatal error that reports the failure it stopped at. With none pending:
// the text of the SystemError CPython itself would report.
std::string take_pending_error_text();

// The type object of a class could not be built inside the class's own code:
// reports the pending error as unraisable, then raises the internal-error
// exception "failed to create type object for `{name}`".
void raise_type_creation_panic(std::string_view class_name);

}  // namespace qb::py
