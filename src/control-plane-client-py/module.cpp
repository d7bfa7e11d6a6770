// The module quillbrook_control_plane_client_py: its execution step adds the
// ten functions, then ControlPlaneError, then the classes, each to __all__.
#include "control-plane-client-py/module.hpp"

#include "control-plane-client-py/classes.hpp"
#include "control-plane-client-py/error.hpp"
#include "control-plane-client-py/functions.hpp"
#include "http/pooled_client.hpp"
#include "platform/python/errors.hpp"

namespace {

int add_error(PyObject* module) {
  PyObject* type = qb::py::control_plane_error_type();
  if (!type) return -1;
  qb::py::Ref name = qb::py::Ref::steal(PyType_GetName(reinterpret_cast<PyTypeObject*>(type)));
  if (!name) return -1;
  return qb::py::add_member(module, name.get(), type);
}

int add_members(PyObject* module) {
  // libcurl's set-up runs here, attached: no fork can cut it (see set_up_process).
  if (!qb::http::set_up_process()) {
    qb::py::raise_text(PyExc_ImportError, qb::http::kSetUpFailedText);
    return -1;
  }
  if (qb::py::add_control_plane_functions(module) < 0) return -1;
  if (add_error(module) < 0) return -1;
  return qb::py::add_control_plane_classes(module);
}

}  // namespace

namespace qb::py {
QB_MODULE_DEFINITION(quillbrook_control_plane_client_py_definition,
                     "quillbrook_control_plane_client_py", "", add_members);
}  // namespace qb::py

PyMODINIT_FUNC PyInit_quillbrook_control_plane_client_py() {
  return PyModuleDef_Init(&qb::py::quillbrook_control_plane_client_py_definition.def);
}
