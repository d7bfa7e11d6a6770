// The module quillbrook_client_py: builds the three client modules from their
// own definitions and adds each under its bare name. It never enters them in
// sys.modules; each stays importable by itself through its own init function.
#include "control-plane-client-py/module.hpp"
#include "file-service-client-py/module.hpp"
#include "platform/python/module.hpp"
#include "uc-client-py/module.hpp"

namespace {

int add_submodules(PyObject* umbrella) {
  for (qb::py::ModuleDefinition* definition :
       {&qb::py::file_service_client_py_definition,
        &qb::py::quillbrook_control_plane_client_py_definition,
        &qb::py::uc_client_py_definition}) {
    qb::py::Ref submodule = qb::py::Ref::steal(qb::py::submodule_from_definition(*definition));
    if (!submodule || qb::py::add_submodule(umbrella, submodule.get()) < 0) return -1;
  }
  return 0;
}

QB_MODULE_DEFINITION(umbrella_definition, "quillbrook_client_py", "", add_submodules);

}  // namespace

PyMODINIT_FUNC PyInit_quillbrook_client_py() {
  return PyModuleDef_Init(&umbrella_definition.def);
}
