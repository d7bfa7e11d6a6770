// The binding layer's error texts, each written once.
//
// Every function here sets the current Python exception and is meant to be
// followed by returning the failure value (kPyErr, nullptr or -1).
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

// Adds the note "while processing '{name}'" to the current exception. A
// failure to add it is dropped; the original exception stays current.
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
