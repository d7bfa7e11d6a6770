// The module file_service_client_py: its execution step adds the module's members in order.
#include "file-service-client-py/module.hpp"

namespace {

int add_members(PyObject* /*module*/) { return 0; }

}  // namespace

namespace qb::py {
QB_MODULE_DEFINITION(file_service_client_py_definition, "file_service_client_py", "", add_members);
}  // namespace qb::py

PyMODINIT_FUNC PyInit_file_service_client_py() { return PyModuleDef_Init(&qb::py::file_service_client_py_definition.def); }
