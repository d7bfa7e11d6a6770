// Binding a call's arguments to named parameters, with CPython's own texts.
//
// One binder serves both call shapes: tp_new's (a tuple and a dict) and
// vectorcall's (an array, a count and a tuple of keyword names). It only
// matches; converting the bound values is the caller's job, so a binding
// error is raised before any argument is looked at. The result holds strong
// references, so a keyword dict changed by another thread cannot free a
// value the caller is still converting.
#pragma once

#include <Python.h>

#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

struct Params {
  std::string_view function;                // as messages name it: "Call.__new__()"
  std::span<const std::string_view> names;  // every parameter, positional-or-keyword
  std::size_t required = 0;                 // the first `required` names have no default
  // The names as interned strings, made on first use: a call site's keyword
  // names are interned too, so most keywords match by pointer.
  PyOnceCell<std::vector<PyObject*>> interned = {};
};

// Fills out[i] for every parameter given (left null otherwise). Returns -1
// with TypeError set on a binding error. `out` has one slot per name.
int bind_tuple(Params& params, PyObject* args, PyObject* kwargs, std::span<Ref> out);
int bind_vector(Params& params, PyObject* const* args, std::size_t nargsf, PyObject* kwnames,
                std::span<Ref> out);

// Calls `callable` through its type's tp_call (for a class: CPython's own
// __new__/__init__ protocol) with vectorcall arguments repacked as a tuple
// and a dict.
PyObject* call_through_type(PyObject* callable, PyObject* const* args, std::size_t nargsf,
                            PyObject* kwnames);

}  // namespace qb::py
