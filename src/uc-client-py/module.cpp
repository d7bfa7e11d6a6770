// The module uc_client_py: its execution step adds the twenty client classes,
// the ten exception classes, parse_uc_url, then the record and enum classes.
#include "uc-client-py/module.hpp"

#include "http/pooled_client.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/ref.hpp"
#include "uc-client-py/classes/classes.hpp"
#include "uc-client-py/errors.hpp"
#include "uc-client-py/parse_url.hpp"
#include "uc-client-py/resources.hpp"
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {
namespace {

// Looks up the Python type object of client class T through its cell and binds it on the module
// under ClientClass<T>::name; a failed lookup returns -1 and nothing is added.
template <class T>
int add_client(PyObject* module) {
  auto type = client_cell<T>().get();
  if (!type) return -1;
  // The class name is a string_view, so it is copied into a std::string to get the NUL-terminated
  // C string the attribute call needs.
  return py::add_member(module, std::string(ClientClass<T>::name).c_str(),
                        reinterpret_cast<PyObject*>(*type));
}

template <class... T>
int add_clients(PyObject* module) {
  // The fold over && stops at the first class that fails, so the classes after it are never added
  // and the module step reports -1.
  return ((add_client<T>(module) >= 0) && ...) ? 0 : -1;
}

// Creates a builtin function from def with the module as its self and the module's name object as
// its __module__, then adds it under the function's own __name__, which comes from def's ml_name.
int add_function(PyObject* module, PyMethodDef* def) {
  py::Ref module_name = py::Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  py::Ref function = py::Ref::steal(PyCMethod_New(def, module, module_name.get(), nullptr));
  if (!function) return -1;
  py::Ref name = py::Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
  if (!name) return -1;
  // add_member here takes the name as an object, so a non-str __name__ is refused with TypeError
  // before it could be used as an attribute name.
  if (!PyUnicode_Check(name.get())) {
    PyErr_SetString(PyExc_TypeError, "the function's __name__ is not a str");
    return -1;
  }
  return py::add_member(module, name.get(), function.get());
}

template <Resource R>
using RC = ResourceClient<R>;
using enum Resource;

// Runs as the module's execution step; on any -1 the pending Python error makes the import fail.
int add_members(PyObject* module) {
  // libcurl's set-up runs here, attached: no fork can cut it (see set_up_process).
  if (!qb::http::set_up_process()) {
    // The HTTP layer's set-up must succeed before any class is added; its failure is reported as
    // ImportError with the layer's own text.
    qb::py::raise_text(PyExc_ImportError, qb::http::kSetUpFailedText);
    return -1;
  }
  if (add_clients<RC<Catalog>, RC<Connection>, RC<Credential>, RC<ExternalLocation>, RC<Recipient>,
                  RC<Schema>, RC<Share>, RC<StagingTable>, RC<Table>, RC<TagPolicy>,
                  TemporaryCredentialClient, UnityCatalogClient, RC<Volume>, RC<AgentSkill>,
                  RC<Agent>, RC<Function>, RC<Policy>, RC<Provider>, RC<RegisteredModel>,
                  RC<Secret>>(module) < 0) {
    return -1;
  }
  if (add_exception_types(module) < 0) return -1;
  // The function is added after the exception classes, whose GenericError it raises on bad input.
  if (add_function(module, parse_uc_url_def()) < 0) return -1;
  // add_record_and_enum_classes reports failure as false, so it is mapped here to the -1
  // convention of the other steps.
  return add_record_and_enum_classes(module) ? 0 : -1;
}

}  // namespace
}  // namespace qb::ucpy

namespace qb::py {
QB_MODULE_DEFINITION(uc_client_py_definition, "uc_client_py",
                     "Standalone extension module and embeddable low-level UC surface.",
                     ::qb::ucpy::add_members);
}  // namespace qb::py

// PyModuleDef_Init hands Python the definition instead of a module, so Python creates the module
// and runs add_members as its execution step.
PyMODINIT_FUNC PyInit_uc_client_py() {
  return PyModuleDef_Init(&qb::py::uc_client_py_definition.def);
}
