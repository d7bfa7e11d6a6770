// How a record type becomes a Python class: the description a module gives.
//
//   template <> struct qb::py::PyClass<Call> : qb::py::ClassDefaults {
//     static std::string repr(const Call& c) { return debug_text(c); }
//   };
//
// Everything else (the constructor's parameters, the properties and their
// kinds, the type's name and docstring) follows from the record's field
// table. The members below are the options a class may override.
#pragma once

#include <Python.h>

#include <span>
#include <string_view>
#include <type_traits>

#include "platform/python/style.hpp"
#include "platform/python/type_cell.hpp"
#include "platform/record/record.hpp"

namespace qb::py {

struct PropertyDoc {
  std::string_view property;
  const char* doc;
};

struct ClassDefaults {
  static constexpr const ModuleStyle* style = &kDefaultStyle;
  // The Python class name; empty: the record's own name.
  static constexpr std::string_view name = {};
  // The full docstring; empty: "Name(p1=None, ...)\n--\n\n" from the fields.
  static constexpr std::string_view doc = {};
  // Value equality (`==`, `!=`; unhashable). Off: identity, as `object`.
  static constexpr bool compare = true;
  // A constructor argument given as None counts as not given.
  static constexpr bool none_is_default = true;
  // One property per field (off for a class whose record is not its surface).
  static constexpr bool properties = true;
  // Docstrings of single properties (all others have none).
  static constexpr std::span<const PropertyDoc> property_docs = {};
  // Optional members a class may add:
  //   static std::string repr(const R&);         -- __repr__ (none without it)
  //   static bool equal(const R&, const R&);     -- equality other than ==
  //   static constexpr std::array<std::string_view, N> params; static constexpr
  //   std::size_t required; static PyResult<R> construct(std::span<Ref>);
  //                                              -- a constructor of its own
  //   static PyMethodDef* methods();             -- methods taking `self`
};

template <class R>
struct PyClass {};

template <class R>
concept RecordClass = std::is_base_of_v<ClassDefaults, PyClass<R>>;

template <RecordClass R>
constexpr std::string_view class_name() {
  if constexpr (!PyClass<R>::name.empty()) {
    return PyClass<R>::name;
  } else {
    return rec::Describe<R>::name;
  }
}

// The process-wide cell of R's class (defined in record_class.hpp).
template <RecordClass R>
TypeCell& record_cell();

}  // namespace qb::py
