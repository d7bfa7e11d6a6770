// The module's exception classes (UnityCatalogError and its nine kinds), the
// error every method body returns (UcPyError), and its one conversion into
// the raised exception.
#pragma once

#include <Python.h>

#include <string>
#include <variant>

#include "platform/python/once.hpp"
#include "platform/url/url_error.hpp"
#include "uc-client/error.hpp"
#include "uc-proto/error.hpp"

namespace qb::ucpy {

enum class ErrorClass : std::uint8_t {
  UnityCatalog,
  Generic,
  NotFound,
  AlreadyExists,
  PermissionDenied,
  Unauthenticated,
  InvalidParameter,
  RequestLimit,
  InternalServer,
  ServiceUnavailable,
};

// The class (borrowed), created once per process on first use; the kinds
// create UnityCatalogError first. nullptr with PanicException set when
// CPython refuses to create it.
PyObject* error_class(ErrorClass which);

// Registers the ten classes in name order (AlreadyExistsError first,
// UnityCatalogError last).
int add_exception_types(PyObject* module);

// An operating-system failure: its text already in "{} (os error {})" form.
struct IoError {
  std::string text;
};

// Python: the exception is already set (the runtime could not be created).
using UcPyError =
    std::variant<uc::UcProtoError, uc::UcClientError, py::PyErrSet, IoError, url::UrlError>;

// Sets the exception that `error` becomes; always returns nullptr.
PyObject* uc_py_error_into_pyerr(UcPyError error);

// The message GenericError carries for a non-API error: its text, then its
// pretty debug form under "Debug source:".
std::string debug_message(const uc::UcClientError& error);
std::string debug_message(const uc::UcProtoError& error);

}  // namespace qb::ucpy
