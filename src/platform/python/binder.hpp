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
#include <cstdint>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

// A function's parameter names as interned strings, with a small table that
// finds a name's position by the string's address.
struct InternedNames {
  std::vector<PyObject*> names;
  // Open addressing: a slot holds a position plus one, 0 when empty. Sized
  // at least twice the names, so that a probe ends at the first empty slot.
  std::vector<std::uint16_t> slots;

  explicit InternedNames(std::vector<PyObject*> interned) : names(std::move(interned)) {
    std::size_t size = 8;
    while (size < 2 * names.size()) size *= 2;
    slots.assign(size, 0);
    for (std::size_t i = 0; i < names.size(); ++i) {
      std::size_t slot = slot_of(names[i], size - 1);
      while (slots[slot] != 0) slot = (slot + 1) & (size - 1);
      slots[slot] = static_cast<std::uint16_t>(i + 1);
    }
  }

  static std::size_t slot_of(const PyObject* key, std::size_t mask) noexcept {
    // Objects are 16-byte aligned: the bits above those mix through the multiplier.
    return static_cast<std::size_t>((reinterpret_cast<std::uintptr_t>(key) >> 4) *
                                    0x9E3779B97F4A7C15ull >> 40) &
           mask;
  }
  // The position of `key` when it is one of the names themselves, else -1.
  std::ptrdiff_t find(const PyObject* key) const noexcept {
    const std::size_t mask = slots.size() - 1;
    for (std::size_t i = slot_of(key, mask);; i = (i + 1) & mask) {
      const std::uint16_t s = slots[i];
      if (s == 0) return -1;
      if (names[s - 1] == key) return s - 1;
    }
  }
};

struct Params {
  std::string_view function;                // as messages name it: "Call.__new__()"
  std::span<const std::string_view> names;  // every parameter, positional-or-keyword
  std::size_t required = 0;                 // the first `required` names have no default
  // The last `keyword_only` names can only be given by keyword (each has a
  // default), as the parameters after "*" in a Python signature.
  std::size_t keyword_only = 0;
  // The names as interned strings, made on first use: a call site's keyword
  // names are interned too, so most keywords match by pointer.
  PyOnceCell<InternedNames> interned = {};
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
