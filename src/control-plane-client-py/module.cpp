// The module quillbrook_control_plane_client_py: its execution step adds the module's members in order.
#include "control-plane-client-py/module.hpp"

#include "control-plane-client-py/classes.hpp"

namespace {

int add_members(PyObject* module) { return qb::py::add_control_plane_classes(module); }

}  // namespace

namespace qb::py {
QB_MODULE_DEFINITION(quillbrook_control_plane_client_py_definition, "quillbrook_control_plane_client_py", "", add_members);
}  // namespace qb::py

PyMODINIT_FUNC PyInit_quillbrook_control_plane_client_py() { return PyModuleDef_Init(&qb::py::quillbrook_control_plane_client_py_definition.def); }
