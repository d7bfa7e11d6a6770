// The module uc_client_py: its execution step adds the module's members in order.
#include "uc-client-py/module.hpp"

#include "uc-client-py/classes/classes.hpp"

namespace {

int add_members(PyObject* module) { return qb::ucpy::add_record_and_enum_classes(module) ? 0 : -1; }

}  // namespace

namespace qb::py {
QB_MODULE_DEFINITION(uc_client_py_definition, "uc_client_py", "Standalone extension module and embeddable low-level UC surface.", add_members);
}  // namespace qb::py

PyMODINIT_FUNC PyInit_uc_client_py() { return PyModuleDef_Init(&qb::py::uc_client_py_definition.def); }
