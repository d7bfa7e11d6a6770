/*
 * Creates the FileServiceError type once per process and turns each kind of client error into an
 * exception of that type. raise_client_error dispatches on the variant's alternative: Connect call
 * errors get a prefix, URL and URI errors keep their own text, and PyErrSet leaves the current
 * exception in place. If the type cannot be made, raising does nothing more, so the exception from
 * the failed creation stays set.
 */
#include "file-service-client-py/errors.hpp"

#include <string>
#include <type_traits>

#include "platform/python/errors.hpp"

namespace qb::py::fsmod {
namespace {

// Holds the created type for the life of the process; file_service_error_type hands it out as a
// borrowed reference.
PyOnceCell<PyObject*> error_cell;

}  // namespace

void raise_file_service_error(std::string_view message) {
  PyObject* type = file_service_error_type();
  // A null type means creation failed and already set its exception.
  if (type) raise_text(type, message);
}

PyObject* file_service_error_type() {
  auto cell = error_cell.get_or_try_init([]() -> PyResult<PyObject*> {
    // A subclass of Exception with a module-qualified name and a docstring.
    PyObject* type = PyErr_NewExceptionWithDoc("file_service_client_py.FileServiceError",
                                               "A Files service client request failed.",
                                               PyExc_Exception, nullptr);
    if (!type) return kPyErr;
    return type;
  });
  // The outer dereference opens the result, the inner one the cell's stored value.
  return cell ? **cell : nullptr;
}

void raise_client_error(const FileServiceClientError& error) {
  std::visit(
      [](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, fs::ConnectCallError>) {
          // For example, a call error whose text is "not found" raises "Files service request
          // failed: not found".
          raise_file_service_error("Files service request failed: " + e.text());
        } else if constexpr (std::is_same_v<E, url::UrlError>) {
          raise_file_service_error(e.text());
        } else if constexpr (std::is_same_v<E, UriErrorKind>) {
          raise_file_service_error(uri_error_text(e));
        }
        // PyErrSet: the exception is already the current one.
      },
      error);
}

}  // namespace qb::py::fsmod
