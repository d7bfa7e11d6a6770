// Converting a method's bound arguments into owned values. A failure keeps
// its exception and gets the note "while processing '{name}'"; an optional
// parameter that was left out or given as None is absent.
#pragma once

#include <Python.h>

#include <optional>
#include <string_view>
#include <utility>

#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"

namespace qb::ucpy {

template <class T>
py::PyResult<T> arg(PyObject* given, std::string_view name) {
  auto value = py::Conv<T>::from_py(given, py::kDefaultStyle);
  if (!value) {
    py::add_argument_note(name);
    return py::kPyErr;
  }
  return std::move(*value);
}

template <class T>
py::PyResult<std::optional<T>> optional_arg(PyObject* given, std::string_view name) {
  if (!given || given == Py_None) return std::optional<T>{};
  auto value = arg<T>(given, name);
  if (!value) return py::kPyErr;
  return std::optional<T>(std::move(*value));
}

}  // namespace qb::ucpy

// Leaves the body with nullptr when the conversion failed.
#define UC_ARG(var, expr) \
  auto var = (expr);      \
  if (!var) return nullptr

// A method's parameter names, in a static array of their own.
#define UC_NAMES(...)                                          \
  [] {                                                         \
    static constexpr std::string_view names[] = {__VA_ARGS__}; \
    return std::span<const std::string_view>(names);           \
  }()
