/*
 * Creates ControlPlaneError on first use in a process-wide once-cell and turns each CpPyError
 * alternative into a raised exception. Client and URL errors become ControlPlaneError with their
 * text, and a pending Python exception is left as it is.
 */
#include "control-plane-client-py/error.hpp"

#include <string>

#include "platform/python/errors.hpp"
#include "platform/python/panic.hpp"

namespace qb::py {
namespace {

PyOnceCell<PyObject*> error_type_cell;

void raise_control_plane_error(std::string_view message) {
  PyObject* type = control_plane_error_type();
  // If the type cannot be created, that failure's exception stays set instead of the control-plane
  // message.
  if (!type) return;
  raise_text(type, message);
}

}  // namespace

PyObject* control_plane_error_type() {
  auto cell = error_type_cell.get_or_try_init([]() -> PyResult<PyObject*> {
    PyObject* type =
        PyErr_NewExceptionWithDoc("quillbrook_control_plane_client_py.ControlPlaneError",
                                  "A control-plane client request failed.", PyExc_Exception,
                                  nullptr);
    // A failed type creation is cleared and replaced with the panic exception. The cell is left
    // empty, and the caller gets nullptr.
    if (!type) {
      PyErr_Clear();
      raise_panic("Failed to initialize new exception type.");
      return kPyErr;
    }
    return type;
  });
  return cell ? **cell : nullptr;
}

PyObject* cp_py_error_into_pyerr(CpPyError error) {
  if (auto* client = std::get_if<cpc::ControlPlaneClientError>(&error)) {
    raise_control_plane_error(client->text());
  } else if (auto* bad_url = std::get_if<url::UrlError>(&error)) {
    raise_control_plane_error(bad_url->text());
  }
  // PyErrSet: the exception is already current, unchanged.
  return nullptr;
}

}  // namespace qb::py
