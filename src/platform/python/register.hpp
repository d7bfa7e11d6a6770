// Adding classes to a module: each through its process-wide cell, so that
// every module object built in the process holds the same class objects.
#pragma once

#include <Python.h>

#include <string>

#include "platform/python/enum_class.hpp"
#include "platform/python/module.hpp"
#include "platform/python/record_class.hpp"

namespace qb::py {

template <RecordClass R>
int add_class(PyObject* module) {
  auto type = record_type<R>();
  if (!type) return -1;
  return add_member(module, std::string(class_name<R>()).c_str(),
                    reinterpret_cast<PyObject*>(*type));
}

template <EnumClass E>
int add_enum(PyObject* module) {
  auto type = enum_type<E>();
  if (!type) return -1;
  return add_member(module, std::string(detail::enum_class_name<E>()).c_str(),
                    reinterpret_cast<PyObject*>(*type));
}

template <class C>
int add_one(PyObject* module) {
  if constexpr (RecordClass<C>) {
    return add_class<C>(module);
  } else {
    return add_enum<C>(module);
  }
}

// Adds every class of the list in order; stops at the first failure.
template <class... Classes>
int add_classes(PyObject* module) {
  bool ok = ((add_one<Classes>(module) >= 0) && ...);
  return ok ? 0 : -1;
}

}  // namespace qb::py
