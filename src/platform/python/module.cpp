/*
 * Runs each module's execution step and fills modules with members. The first interpreter to
 * execute a module owns the process-wide classes, and later interpreters are refused. Every member
 * added is also appended to the module's `__all__`. A submodule is built once per process from its
 * definition, with a `types.SimpleNamespace` carrying its name as the spec. It is then attached to
 * the umbrella under the last part of its dotted name. Submodule building claims the definition's
 * own interpreter slot, and its execution step claims the process slot as well.
 */
#include "platform/python/module.hpp"

#include <string>
#include <string_view>

#include "platform/python/errors.hpp"
#include "platform/python/panic.hpp"

namespace qb::py {
namespace {

// The interpreter that owns the extension's process-wide classes.
std::atomic<std::int64_t> process_interpreter{-1};

// Claims `owner` for the current interpreter; ImportError if another has it.
int claim_interpreter(std::atomic<std::int64_t>& owner, const char* module_name) {
  PyInterpreterState* interp = PyInterpreterState_Get();
  std::int64_t id = PyInterpreterState_GetID(interp);
  // -1 here is PyInterpreterState_GetID's failure value, which comes with an exception set.
  if (id == -1) return -1;
  std::int64_t expected = -1;
  // Only the first claimant wins the exchange. On a lost exchange `expected` holds the owner's ID,
  // so a later claim from the owning interpreter (a second module, a reimport) also succeeds.
  if (owner.compare_exchange_strong(expected, id) || expected == id) return 0;
  PyErr_Format(PyExc_ImportError,
               "%s does not support subinterpreters: its classes are shared by the whole "
               "process and belong to the interpreter that imported it first",
               module_name);
  return -1;
}

PyOnceCell<PyObject*> simple_namespace_cell;

// The cell keeps its reference to SimpleNamespace for the whole process. Callers get a borrowed
// reference and must not drop it.
PyObject* simple_namespace() {
  auto cell = simple_namespace_cell.get_or_try_init([]() -> PyResult<PyObject*> {
    Ref types = Ref::steal(PyImport_ImportModule("types"));
    if (!types) return kPyErr;
    PyObject* ns = PyObject_GetAttrString(types.get(), "SimpleNamespace");
    if (!ns) return kPyErr;
    return ns;
  });
  return cell ? **cell : nullptr;
}

}  // namespace

void raise_not_instance(PyObject* object, const char* expected) {
  raise_not_instance_of(object, expected);
}

// The module check comes before PyModule_GetName, and the interpreter claim comes before `body`.
// This way `body` never runs in a refused interpreter.
int execute_module(PyObject* module, ModuleBody body) noexcept {
  return guarded([&]() -> int {
    if (!PyModule_Check(module)) {
      raise_not_instance(module, "module");
      return -1;
    }
    const char* name = PyModule_GetName(module);
    if (!name) return -1;
    if (claim_interpreter(process_interpreter, name) < 0) return -1;
    return body(module);
  });
}

// A missing `__all__` is created as an empty list. An existing `__all__` that is not a list (for
// example, a tuple) is a TypeError. The name is appended before the attribute is set.
int add_member(PyObject* module, PyObject* name, PyObject* value) {
  PyObject* found = nullptr;
  int present = PyObject_GetOptionalAttrString(module, "__all__", &found);
  if (present < 0) return -1;
  Ref all = Ref::steal(found);
  if (!present) {
    all = Ref::steal(PyList_New(0));
    if (!all || PyObject_SetAttrString(module, "__all__", all.get()) < 0) return -1;
  } else if (!PyList_Check(all.get())) {
    raise_not_instance(all.get(), "list");
    return -1;
  }
  if (PyList_Append(all.get(), name) < 0) {
    // Once `__all__` is known to be a list, a failed append becomes a panic. The pending error is
    // taken out and its repr is put into the panic text.
    raise_panic("could not append __name__ to __all__: " + take_pending_error_text());
    return -1;
  }
  return PyObject_SetAttr(module, name, value);
}

int add_member(PyObject* module, const char* name, PyObject* value) {
  Ref key = Ref::steal(PyUnicode_FromString(name));
  if (!key) return -1;
  return add_member(module, key.get(), value);
}

// Every call returns a new reference to the same module object, which the definition's cell holds.
PyObject* submodule_from_definition(ModuleDefinition& definition) {
  const char* name = definition.def.m_name;
  if (claim_interpreter(definition.umbrella_interpreter, name) < 0) return nullptr;
  PyObject* namespace_type = simple_namespace();
  if (!namespace_type) return nullptr;

  auto built = definition.umbrella_module.get_or_try_init([&]() -> PyResult<PyObject*> {
    // PyModule_FromDefAndSpec2 reads the module name from the spec's `name` attribute, so a
    // SimpleNamespace with only that attribute is enough.
    Ref kwargs = Ref::steal(Py_BuildValue("{s:s}", "name", name));
    if (!kwargs) return kPyErr;
    Ref empty = Ref::steal(PyTuple_New(0));
    if (!empty) return kPyErr;
    Ref spec = Ref::steal(PyObject_Call(namespace_type, empty.get(), kwargs.get()));
    if (!spec) return kPyErr;
    Ref module = Ref::steal(PyModule_FromDefAndSpec2(&definition.def, spec.get(),
                                                     PYTHON_API_VERSION));
    if (!module) return kPyErr;
    if (!PyModule_Check(module.get())) {
      raise_not_instance(module.get(), "module");
      return kPyErr;
    }
    // Runs the definition's slots, which include execute_module and therefore the process-wide
    // claim.
    if (PyModule_ExecDef(module.get(), &definition.def) < 0) return kPyErr;
    return module.release();
  });
  return built ? Py_NewRef(**built) : nullptr;
}

int add_submodule(PyObject* umbrella, PyObject* submodule) {
  Ref name = Ref::steal(PyModule_GetNameObject(submodule));
  if (!name) return -1;
  Py_ssize_t length = 0;
  const char* text = PyUnicode_AsUTF8AndSize(name.get(), &length);
  if (!text) return -1;
  std::string_view full(text, static_cast<std::size_t>(length));
  // Example: "pkg.sub" is added as "sub". A name without a dot is used unchanged.
  if (auto dot = full.rfind('.'); dot != std::string_view::npos) {
    full.remove_prefix(dot + 1);
    name = Ref::steal(PyUnicode_FromStringAndSize(full.data(), static_cast<Py_ssize_t>(full.size())));
    if (!name) return -1;
  }
  return add_member(umbrella, name.get(), submodule);
}

}  // namespace qb::py
