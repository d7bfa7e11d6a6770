// Enum classes: each member is one shared object per process.
//
//   template <> struct qb::py::PyEnum<RunState> : qb::py::EnumDefaults {};
//
// The members come from the enum's EnumInfo table. A member object holds its
// number and a borrow counter; the class has no constructor, no docstring
// and no hash, gives `int()` and `repr()` ("RunState.STATE_RUNNING"), and
// compares equal to members of its own class with the same number and to
// integers with that number. Members are made on first need through one
// once-cell each (waiters detach), at the latest while the class's type
// object is completed, since the members are its class attributes.
#pragma once

#include <Python.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/python/errors.hpp"
#include "platform/python/object.hpp"
#include "platform/python/once.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/style.hpp"
#include "platform/python/type_cell.hpp"
#include "platform/record/enum_info.hpp"

namespace qb::py {

struct EnumDefaults {
  static constexpr const ModuleStyle* style = &kDefaultStyle;
  static constexpr std::string_view name = {};  // empty: EnumInfo<E>::name
};

// Specialised (deriving from EnumDefaults) for every enum that is a class.
template <class E>
struct PyEnum {};

template <class E>
concept EnumClass = std::is_base_of_v<EnumDefaults, PyEnum<E>>;

struct EnumPayload {
  std::int32_t number;
};
using EnumObject = Object<EnumPayload>;

namespace detail {

template <class E>
constexpr std::string_view enum_class_name() {
  return PyEnum<E>::name.empty() ? rec::EnumInfo<E>::name : PyEnum<E>::name;
}

template <class E>
inline constexpr std::size_t enum_size_v = std::size(rec::EnumInfo<E>::members);

// Position of `number` among the members, or -1 when no member has it.
template <class E>
constexpr int enum_position(std::int32_t number) {
  const auto& members = rec::EnumInfo<E>::members;
  for (std::size_t i = 0; i < enum_size_v<E>; ++i) {
    if (members[i].number == number) return static_cast<int>(i);
  }
  return -1;
}

// "RunState.STATE_RUNNING" for every member, built once.
template <class E>
const std::array<std::string, enum_size_v<E>>& enum_texts() {
  static const auto texts = [] {
    std::array<std::string, enum_size_v<E>> out;
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = std::string(enum_class_name<E>()) + "." +
               std::string(rec::EnumInfo<E>::members[i].py_name());
    }
    return out;
  }();
  return texts;
}

template <class E>
TypeCell& enum_cell();

template <class E>
PyObject* enum_repr(PyObject* self) noexcept {
  return guarded([&]() -> PyObject* {
    auto member = Shared<EnumPayload>::take(self);
    if (!member) return nullptr;
    const std::string& text =
        enum_texts<E>()[static_cast<std::size_t>(enum_position<E>(member->number))];
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

inline PyObject* enum_int(PyObject* self) noexcept {
  return guarded([&]() -> PyObject* {
    auto member = Shared<EnumPayload>::take(self);
    if (!member) return nullptr;
    return PyLong_FromLong(member->number);
  });
}

inline PyObject* compare_numbers(std::int64_t a, std::int64_t b, int op) {
  if (op == Py_EQ) return PyBool_FromLong(a == b);
  if (op == Py_NE) return PyBool_FromLong(a != b);
  Py_RETURN_NOTIMPLEMENTED;
}

template <class E>
PyObject* enum_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return guarded([&]() -> PyObject* {
    if (op < Py_LT || op > Py_GE) Py_RETURN_NOTIMPLEMENTED;
    auto member = Shared<EnumPayload>::take(self);
    if (!member) return nullptr;
    PyTypeObject* type = enum_cell<E>().get_or_panic();
    if (!type) return nullptr;
    if (is_instance(other, type)) {
      auto theirs = Shared<EnumPayload>::take(other);
      if (!theirs) {
        PyErr_Clear();  // a borrow refused (no Python code ran): no answer
        Py_RETURN_NOTIMPLEMENTED;
      }
      return compare_numbers(member->number, theirs->number, op);
    }
    // int, bool and anything with __index__; other objects (no __index__,
    // or an int too large for any member) decline. What else an __index__
    // raised is the comparison's error.
    long value = PyLong_AsLong(other);
    if (value == -1 && PyErr_Occurred()) {
      if (!PyErr_ExceptionMatches(PyExc_TypeError) &&
          !PyErr_ExceptionMatches(PyExc_OverflowError)) {
        return nullptr;
      }
      PyErr_Clear();
      Py_RETURN_NOTIMPLEMENTED;
    }
    return compare_numbers(member->number, value, op);
  });
}

template <class E>
PyObject* create_enum_type() {
  static const std::string name =
      std::string(PyEnum<E>::style->type_prefix) + std::string(enum_class_name<E>());
  PyType_Slot slots[] = {
      {Py_tp_repr, reinterpret_cast<void*>(&enum_repr<E>)},
      {Py_nb_int, reinterpret_cast<void*>(&enum_int)},
      {Py_tp_richcompare, reinterpret_cast<void*>(&enum_richcompare<E>)},
      {Py_tp_base, &PyBaseObject_Type},
      {Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_object<EnumPayload>)},
      {0, nullptr},
  };
  PyType_Spec spec{name.c_str(), static_cast<int>(sizeof(EnumObject)), 0,
                   Py_TPFLAGS_DEFAULT | Py_TPFLAGS_DISALLOW_INSTANTIATION, slots};
  return PyType_FromSpec(&spec);
}

// The member at `position` (a new reference), made on first need.
template <class E>
PyObject* enum_member_at(std::size_t position) {
  static std::array<PyOnceCell<PyObject*>, enum_size_v<E>> cells;
  auto& cell = cells[position];
  if (const auto* member = cell.get()) return Py_NewRef(*member);
  auto member = cell.get_or_try_init([&]() -> PyResult<PyObject*> {
    PyTypeObject* type = enum_cell<E>().ready();
    if (!type) {
      auto made = enum_cell<E>().get();
      if (!made) {
        raise_type_creation_panic(enum_class_name<E>());
        return kPyErr;
      }
      type = *made;
    }
    PyObject* o = new_object_of_type(type, EnumPayload{rec::EnumInfo<E>::members[position].number});
    if (!o) return kPyErr;
    return o;
  });
  return member ? Py_NewRef(**member) : nullptr;
}

template <class E, std::size_t... I>
constexpr auto enum_attributes(std::index_sequence<I...>) {
  return std::array<ClassAttribute, sizeof...(I)>{ClassAttribute{
      rec::EnumInfo<E>::members[I].py_name().data(), [] { return enum_member_at<E>(I); }}...};
}

template <class E>
inline constexpr auto enum_attribute_table =
    enum_attributes<E>(std::make_index_sequence<enum_size_v<E>>{});

template <class E>
inline constexpr TypeRecipe enum_recipe{enum_class_name<E>(), &create_enum_type<E>,
                                        enum_attribute_table<E>};

template <class E>
TypeCell& enum_cell() {
  static TypeCell cell(enum_recipe<E>);
  return cell;
}

}  // namespace detail

// The class's type object for module registration (RuntimeError on failure).
template <EnumClass E>
PyResult<PyTypeObject*> enum_type() {
  return detail::enum_cell<E>().get();
}

// The shared member object for a stored number: the member itself, or the
// member numbered 0 (the first member) when no member has that number.
template <EnumClass E>
PyObject* enum_member(std::int32_t number) {
  int position = detail::enum_position<E>(number);
  if (position < 0) position = std::max(detail::enum_position<E>(0), 0);
  if (!detail::enum_cell<E>().ready() && !detail::enum_cell<E>().get_or_panic()) return nullptr;
  return detail::enum_member_at<E>(static_cast<std::size_t>(position));
}

// The number of a member given as an argument; only members of E's class pass.
template <EnumClass E>
PyResult<std::int32_t> extract_enum(PyObject* o) {
  PyTypeObject* type = detail::enum_cell<E>().get_or_panic();
  if (!type) return kPyErr;
  if (!is_instance(o, type)) {
    raise_not_instance_of(o, type);
    return kPyErr;
  }
  auto member = Shared<EnumPayload>::take(o);
  if (!member) return kPyErr;
  return member->number;
}

}  // namespace qb::py
