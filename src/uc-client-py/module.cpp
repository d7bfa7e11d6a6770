// The module uc_client_py: its execution step adds the module's members in order.
#include "uc-client-py/module.hpp"

namespace {

int add_members(PyObject* /*module*/) { return 0; }

}  // namespace

namespace qb::py {
QB_MODULE_DEFINITION(uc_client_py_definition, "uc_client_py", "Standalone extension module and embeddable low-level UC surface.", add_members);
}  // namespace qb::py

PyMODINIT_FUNC PyInit_uc_client_py() { return PyModuleDef_Init(&qb::py::uc_client_py_definition.def); }
