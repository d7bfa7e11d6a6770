// Module definitions, their execution steps and the umbrella's submodules.
//
// Every module of the extension uses multi-phase initialisation with exactly
// two slots (its execution step and Py_mod_gil = Py_MOD_GIL_NOT_USED). The
// classes behind the modules are created once per process, so the extension
// belongs to the first interpreter that executes one of its modules; any
// other interpreter is refused with ImportError.
#pragma once

#include <Python.h>

#include <atomic>
#include <cstdint>

#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

// The body of a module's execution step: adds the members, returns -1 with an
// exception set on failure.
using ModuleBody = int (*)(PyObject* module);

// A module definition, plus what the umbrella keeps per definition: the
// interpreter that first built a module from it and that module object.
struct ModuleDefinition {
  PyModuleDef def;
  std::atomic<std::int64_t> umbrella_interpreter{-1};
  PyOnceCell<PyObject*> umbrella_module;
};

// The execution step shared by every module: checks that it was handed a
// module, claims the process for this interpreter, then runs `body`.
int execute_module(PyObject* module, ModuleBody body) noexcept;

// Appends `name` to the module's __all__ (created on first use) and sets the
// attribute. Returns -1 with an exception set on failure.
int add_member(PyObject* module, PyObject* name, PyObject* value);
int add_member(PyObject* module, const char* name, PyObject* value);

// TypeError "'{type}' object is not an instance of '{expected}'" (errors.hpp).
void raise_not_instance(PyObject* object, const char* expected);

// The one module object built from `definition` in this process (a new
// reference), built on first use; nullptr with an exception set on failure.
PyObject* submodule_from_definition(ModuleDefinition& definition);

// Adds `submodule` to the umbrella under the last dotted part of its name.
int add_submodule(PyObject* umbrella, PyObject* submodule);

}  // namespace qb::py

// Declares the static slot table and definition of a module whose execution
// body is `body`. Each module's file expands it once.
#define QB_MODULE_DEFINITION(var, name, doc, body)                                       \
  namespace {                                                                            \
  int var##_exec(PyObject* module) { return ::qb::py::execute_module(module, body); }    \
  PyModuleDef_Slot var##_slots[] = {                                                     \
      {Py_mod_exec, reinterpret_cast<void*>(&var##_exec)},                               \
      {Py_mod_gil, Py_MOD_GIL_NOT_USED},                                                 \
      {0, nullptr},                                                                      \
  };                                                                                     \
  }                                                                                      \
  ::qb::py::ModuleDefinition var{                                                        \
      .def = {PyModuleDef_HEAD_INIT, name, doc, 0, nullptr, var##_slots, nullptr, nullptr, \
              nullptr}}
