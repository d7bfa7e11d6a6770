/*
 * Creates the module's exception classes lazily, one per ErrorClass, and turns each failure a
 * method body returns into a raised exception. error_class makes UnityCatalogError the base of
 * every other kind and caches each class in its own once cell, so repeated calls return the same
 * object. add_exception_types puts the classes on the module. uc_py_error_into_pyerr chooses the
 * class: API errors by their kind, other client and proto errors as GenericError with a debug
 * section, I/O failures as OSError and URL failures as ValueError.
 */
#include "uc-client-py/errors.hpp"

#include <array>
#include <string_view>
#include <type_traits>

#include "platform/python/errors.hpp"
#include "platform/python/module.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/ref.hpp"

namespace qb::ucpy {
namespace {

struct ClassSpec {
  const char* dotted;
  const char* doc;
};

// Indexed by ErrorClass's numeric value, so entries must follow the enum's order. For example,
// kSpecs[2] is NotFoundError because NotFound is the third enumerator.
constexpr std::array<ClassSpec, 10> kSpecs{{
    {"uc_client_py.UnityCatalogError",
     "The base Python-facing exception from which all other errors subclass."},
    {"uc_client_py.GenericError", "A Python-facing exception wrapping [uc_proto::Error::Generic]."},
    {"uc_client_py.NotFoundError",
     "Raised when a requested resource does not exist (RESOURCE_NOT_FOUND)."},
    {"uc_client_py.AlreadyExistsError",
     "Raised when a resource already exists (RESOURCE_ALREADY_EXISTS)."},
    {"uc_client_py.PermissionDeniedError",
     "Raised when the caller lacks permission (PERMISSION_DENIED)."},
    {"uc_client_py.UnauthenticatedError",
     "Raised when the request is not authenticated (UNAUTHENTICATED)."},
    {"uc_client_py.InvalidParameterError",
     "Raised when a request parameter is invalid (INVALID_PARAMETER_VALUE)."},
    {"uc_client_py.RequestLimitError",
     "Raised when the request rate limit is exceeded (REQUEST_LIMIT_EXCEEDED)."},
    {"uc_client_py.InternalServerError",
     "Raised when the server encounters an internal error (INTERNAL_ERROR)."},
    {"uc_client_py.ServiceUnavailableError",
     "Raised when the service is temporarily unavailable (TEMPORARILY_UNAVAILABLE)."},
}};

// One cell per ErrorClass, indexed the same way as kSpecs.
std::array<py::PyOnceCell<PyObject*>, 10> cells;

// When the class cannot be made, error_class has already set a PanicException, so an exception is
// pending either way.
void raise_class(ErrorClass which, std::string_view message) {
  if (PyObject* type = error_class(which)) py::raise_text(type, message);
}

// Any API kind without a branch of its own falls through to GenericError.
ErrorClass api_class(const uc::UcApiError& error) {
  using A = uc::UcApiError;
  return std::visit(
      [](const auto& k) {
        using K = std::decay_t<decltype(k)>;
        if constexpr (std::is_same_v<K, A::InvalidParameter>) return ErrorClass::InvalidParameter;
        if constexpr (std::is_same_v<K, A::Unauthenticated>) return ErrorClass::Unauthenticated;
        if constexpr (std::is_same_v<K, A::PermissionDenied>) return ErrorClass::PermissionDenied;
        if constexpr (std::is_same_v<K, A::NotFound>) return ErrorClass::NotFound;
        if constexpr (std::is_same_v<K, A::AlreadyExists>) return ErrorClass::AlreadyExists;
        if constexpr (std::is_same_v<K, A::RequestLimitExceeded>) return ErrorClass::RequestLimit;
        if constexpr (std::is_same_v<K, A::InternalError>) return ErrorClass::InternalServer;
        if constexpr (std::is_same_v<K, A::TemporarilyUnavailable>) {
          return ErrorClass::ServiceUnavailable;
        }
        return ErrorClass::Generic;
      },
      error.kind);
}

constexpr std::string_view kDebugSource = "\n\nDebug source:\n";

}  // namespace

PyObject* error_class(ErrorClass which) {
  auto& cell = cells[static_cast<std::size_t>(which)];
  // Reads an initialised cell directly, without entering the initialiser.
  if (PyObject* const* ready = cell.get()) return *ready;
  auto made = cell.get_or_try_init([which]() -> py::PyResult<PyObject*> {
    PyObject* base = PyExc_Exception;
    // Only UnityCatalogError derives straight from Exception. Making any other kind first makes
    // the base, so the first request for NotFoundError also creates UnityCatalogError.
    if (which != ErrorClass::UnityCatalog) {
      base = error_class(ErrorClass::UnityCatalog);
      if (!base) return py::kPyErr;
    }
    const ClassSpec& spec = kSpecs[static_cast<std::size_t>(which)];
    PyObject* type = PyErr_NewExceptionWithDoc(spec.dotted, spec.doc, base, nullptr);
    if (!type) {
      // Folds CPython's pending error text into the PanicException message, so the caller sees one
      // exception instead of two.
      py::raise_panic("Failed to initialize new exception type.: " + py::take_pending_error_text());
      return py::kPyErr;
    }
    return type;
  });
  return made ? **made : nullptr;
}

int add_exception_types(PyObject* module) {
  // Name order, not enum order.
  static constexpr std::array kOrder{
      ErrorClass::AlreadyExists,   ErrorClass::Generic,
      ErrorClass::InternalServer,  ErrorClass::InvalidParameter,
      ErrorClass::NotFound,        ErrorClass::PermissionDenied,
      ErrorClass::RequestLimit,    ErrorClass::ServiceUnavailable,
      ErrorClass::Unauthenticated, ErrorClass::UnityCatalog,
  };
  for (ErrorClass which : kOrder) {
    PyObject* type = error_class(which);
    if (!type) return -1;
    // PyType_GetName yields the part after the last dot, so "uc_client_py.NotFoundError" is added
    // as NotFoundError.
    py::Ref name = py::Ref::steal(PyType_GetName(reinterpret_cast<PyTypeObject*>(type)));
    // A failure partway through leaves the classes added so far on the module.
    if (!name || py::add_member(module, name.get(), type) < 0) return -1;
  }
  return 0;
}

std::string debug_message(const uc::UcClientError& error) {
  return error.text() + std::string(kDebugSource) + error.debug_text(true);
}

std::string debug_message(const uc::UcProtoError& error) {
  return error.text() + std::string(kDebugSource) + uc::debug_text(error, true);
}

PyObject* uc_py_error_into_pyerr(UcPyError error) {
  std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, uc::UcClientError>) {
          // API errors raise their plain text, without the debug section.
          if (const auto* api = e.template get_if<uc::UcClientError::Api>()) {
            raise_class(api_class(api->error), api->error.text());
          } else {
            raise_class(ErrorClass::Generic, debug_message(e));
          }
        } else if constexpr (std::is_same_v<E, uc::UcProtoError>) {
          raise_class(ErrorClass::Generic, debug_message(e));
        } else if constexpr (std::is_same_v<E, IoError>) {
          py::raise_text(PyExc_OSError, e.text);
        } else if constexpr (std::is_same_v<E, url::UrlError>) {
          py::raise_text(PyExc_ValueError, e.text());
        }
        // PyErrSet: the exception is already the current one.
      },
      error);
  // Always nullptr, so a body can return this call directly as its failure result.
  return nullptr;
}

}  // namespace qb::ucpy
