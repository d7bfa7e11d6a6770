// Record classes: one generic implementation of every slot, driven by the
// record's field table and its PyClass description.
//
// Constructor parameters and properties are the table's fields in order, a
// oneof contributing one per member. The constructor binds its arguments
// (binder.hpp), converts them in parameter order (convert.hpp) and builds
// the record from its default; getters copy out under a shared borrow;
// setters convert first and swap under the exclusive borrow; `==` compares
// records, `!=` negates CPython's full `==`; `repr()` is the record's debug
// text, supplied by the class description.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "platform/memory/fresh_pages.hpp"
#include "platform/python/binder.hpp"
#include "platform/python/class_traits.hpp"
#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/object.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/ref.hpp"
#include "platform/python/type_cell.hpp"
#include "platform/record/record.hpp"

namespace qb::py {
namespace detail {

// One property / constructor parameter: a field, or one member of a oneof.
struct PropRef {
  std::size_t field = 0;
  int member = -1;  // -1: a plain field
};

template <class R>
constexpr std::size_t property_count() {
  std::size_t n = 0;
  rec::for_each_field<R>([&](const auto& d) {
    if constexpr (rec::is_oneof_v<std::decay_t<decltype(d)>>) {
      n += std::size(d.members);
    } else {
      n += 1;
    }
  });
  return n;
}

template <class R>
constexpr auto property_refs() {
  std::array<PropRef, property_count<R>()> out{};
  std::size_t i = 0, f = 0;
  rec::for_each_field<R>([&](const auto& d) {
    if constexpr (rec::is_oneof_v<std::decay_t<decltype(d)>>) {
      for (std::size_t m = 0; m < std::size(d.members); ++m) out[i++] = {f, static_cast<int>(m)};
    } else {
      out[i++] = {f, -1};
    }
    ++f;
  });
  return out;
}

template <class R, std::size_t P>
constexpr std::string_view property_name() {
  constexpr PropRef ref = property_refs<R>()[P];
  const auto& d = std::get<ref.field>(rec::Describe<R>::fields);
  if constexpr (ref.member < 0) {
    return d.py_name();
  } else {
    return d.members[ref.member].py_name();
  }
}

template <class R, std::size_t... P>
constexpr auto property_names(std::index_sequence<P...>) {
  return std::array<std::string_view, sizeof...(P)>{property_name<R, P>()...};
}

template <class R>
inline constexpr auto field_param_names =
    property_names<R>(std::make_index_sequence<property_count<R>()>{});

template <class R>
concept CustomConstructor = requires {
  PyClass<R>::params;
  PyClass<R>::required;
};

template <class R>
constexpr std::span<const std::string_view> param_names() {
  if constexpr (CustomConstructor<R>) {
    return PyClass<R>::params;
  } else {
    return field_param_names<R>;
  }
}

template <class R>
Params& params() {
  static const std::string function = std::string(class_name<R>()) + ".__new__()";
  static Params p = [] {
    std::size_t required = 0;
    if constexpr (CustomConstructor<R>) required = PyClass<R>::required;
    return Params{function, param_names<R>(), required};
  }();
  return p;
}

template <class R>
const ModuleStyle& style() {
  return *PyClass<R>::style;
}

// The table entry behind property P: a field, or the oneof it is a member of.
template <class R, std::size_t P>
auto& property_descriptor() {
  constexpr PropRef ref = property_refs<R>()[P];
  return std::get<ref.field>(rec::Describe<R>::fields);
}

template <class R, std::size_t P>
PyObject* get_property(PyObject* self, void*) noexcept {
  return guarded([&]() -> PyObject* {
    constexpr PropRef ref = property_refs<R>()[P];
    const auto& d = property_descriptor<R, P>();
    auto held = Shared<R>::take(self);
    if (!held) return nullptr;
    const auto& value = d.get(*held);
    using M = std::decay_t<decltype(value)>;
    if constexpr (ref.member < 0) {
      return Conv<M>::into_py(value);
    } else {
      constexpr std::size_t alt = static_cast<std::size_t>(ref.member) + 1;
      if (value.index() != alt) Py_RETURN_NONE;
      return Conv<std::variant_alternative_t<alt, M>>::into_py(std::get<alt>(value));
    }
  });
}

template <class R, std::size_t P>
int set_property(PyObject* self, PyObject* value, void*) noexcept {
  return guarded([&]() -> int {
    constexpr PropRef ref = property_refs<R>()[P];
    const auto& d = property_descriptor<R, P>();
    if (!value) {
      PyErr_SetString(PyExc_AttributeError, "property has no deleter");
      return -1;
    }
    using M = typename std::decay_t<decltype(d)>::member_type;
    if constexpr (ref.member < 0) {
      auto converted = Conv<M>::from_py(value, style<R>());
      if (!converted) {
        add_argument_note(style<R>().setter_param);
        return -1;
      }
      auto held = Exclusive<R>::take(self);
      if (!held) return -1;
      d.get(*held) = std::move(*converted);
      return 0;
    } else {
      constexpr std::size_t alt = static_cast<std::size_t>(ref.member) + 1;
      using A = std::variant_alternative_t<alt, M>;
      if (value == Py_None) {
        // None clears the group only when this member is the one set.
        auto held = Exclusive<R>::take(self);
        if (!held) return -1;
        if (d.get(*held).index() == alt) d.get(*held) = M{};
        return 0;
      }
      auto converted = Conv<A>::from_py(value, style<R>());
      if (!converted) {
        add_argument_note(style<R>().setter_param);
        return -1;
      }
      auto held = Exclusive<R>::take(self);
      if (!held) return -1;
      d.get(*held).template emplace<alt>(std::move(*converted));
      return 0;
    }
  });
}

// Converts bound parameter P into `record`; -1 with the noted error set.
template <class R, std::size_t P>
int convert_parameter(R& record, PyObject* given) {
  if (!given || (PyClass<R>::none_is_default && given == Py_None)) return 0;
  constexpr PropRef ref = property_refs<R>()[P];
  const auto& d = property_descriptor<R, P>();
  using M = typename std::decay_t<decltype(d)>::member_type;
  if constexpr (ref.member < 0 && requires(M& m) { Conv<M>::from_py_into(given, style<R>(), m); }) {
    // Straight into the field (the record is dropped if this fails).
    if (!Conv<M>::from_py_into(given, style<R>(), d.get(record))) {
      add_argument_note(property_name<R, P>());
      return -1;
    }
  } else if constexpr (ref.member < 0) {
    auto converted = Conv<M>::from_py(given, style<R>());
    if (!converted) {
      add_argument_note(property_name<R, P>());
      return -1;
    }
    d.get(record) = std::move(*converted);
  } else {
    // Members of a oneof apply in parameter order: the last one given wins.
    constexpr std::size_t alt = static_cast<std::size_t>(ref.member) + 1;
    auto converted = Conv<std::variant_alternative_t<alt, M>>::from_py(given, style<R>());
    if (!converted) {
      add_argument_note(property_name<R, P>());
      return -1;
    }
    d.get(record).template emplace<alt>(std::move(*converted));
  }
  return 0;
}

template <class R, std::size_t... P>
int convert_parameters(R& record, [[maybe_unused]] std::span<Ref> bound,
                       std::index_sequence<P...>) {
  bool ok = ((convert_parameter<R, P>(record, bound[P].get()) >= 0) && ...);
  return ok ? 0 : -1;
}

template <class R>
PyObject* construct(PyTypeObject* type, std::span<Ref> bound) {
  if constexpr (CustomConstructor<R>) {
    auto record = PyClass<R>::construct(bound);
    if (!record) return nullptr;
    return new_object_of_type(type, std::move(*record));
  } else {
    // Built inside its object and never moved. The classes admit no
    // subclass, so no finaliser can see an object whose arguments failed.
    Ref made = Ref::steal(emplace_object<R>(type));
    if (!made) return nullptr;
    auto& record = Object<R>::cast(made.get())->payload();
    if (convert_parameters<R>(record, bound, std::make_index_sequence<property_count<R>()>{}) < 0) {
      return nullptr;
    }
    return made.release();
  }
}

template <class R>
inline constexpr std::size_t param_count_v = param_names<R>().size();

template <class R>
PyObject* record_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept {
  return guarded([&]() -> PyObject* {
    std::array<Ref, param_count_v<R>> bound;
    if (bind_tuple(params<R>(), args, kwargs, bound) < 0) return nullptr;
    return construct<R>(type, bound);
  });
}

// Calling the class: the same binding without CPython building a tuple and a
// dict first. Once Python code has rebound `__new__` or `__init__` (the types
// are mutable), CPython's own protocol runs instead, as it would without this.
template <class R>
PyObject* record_vectorcall(PyObject* callable, PyObject* const* args, std::size_t nargsf,
                            PyObject* kwnames) noexcept {
  return guarded([&]() -> PyObject* {
    auto* type = reinterpret_cast<PyTypeObject*>(callable);
    if (type->tp_new != &record_new<R> || type->tp_init != PyBaseObject_Type.tp_init) {
      return call_through_type(callable, args, nargsf, kwnames);
    }
    std::array<Ref, param_count_v<R>> bound;
    if (bind_vector(params<R>(), args, nargsf, kwnames, bound) < 0) return nullptr;
    return construct<R>(type, bound);
  });
}

template <class R>
bool records_equal(const R& a, const R& b) {
  if constexpr (requires { PyClass<R>::equal(a, b); }) {
    return PyClass<R>::equal(a, b);
  } else {
    return a == b;
  }
}

template <class R>
PyObject* record_eq(PyObject* self, PyObject* other) {
  auto mine = Shared<R>::take(self);
  if (!mine) return nullptr;
  PyTypeObject* type = record_cell<R>().get_or_panic();
  if (!type) return nullptr;
  if (!is_instance(other, type)) Py_RETURN_NOTIMPLEMENTED;
  auto theirs = Shared<R>::take(other);
  if (!theirs) {
    PyErr_Clear();  // a borrow refused (no Python code ran): no answer
    Py_RETURN_NOTIMPLEMENTED;
  }
  return PyBool_FromLong(records_equal(*mine, *theirs));
}

template <class R>
PyObject* record_richcompare(PyObject* self, PyObject* other, int op) noexcept {
  return guarded([&]() -> PyObject* {
    switch (op) {
      case Py_LT:
      case Py_LE:
      case Py_GT:
      case Py_GE:
        Py_RETURN_NOTIMPLEMENTED;
      case Py_EQ:
        return record_eq<R>(self, other);
      case Py_NE: {
        Ref equal = Ref::steal(PyObject_RichCompare(self, other, Py_EQ));
        if (!equal) return nullptr;
        int truth = PyObject_IsTrue(equal.get());
        if (truth < 0) return nullptr;
        return PyBool_FromLong(!truth);
      }
      default:
        raise_panic("invalid compareop");
        return nullptr;
    }
  });
}

template <class R>
PyObject* record_repr(PyObject* self) noexcept {
  return guarded([&]() -> PyObject* {
    auto held = Shared<R>::take(self);
    if (!held) return nullptr;
    std::string text = PyClass<R>::repr(*held);
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

template <class R>
const char* property_doc(std::string_view name) {
  for (const PropertyDoc& doc : PyClass<R>::property_docs) {
    if (doc.property == name) return doc.doc;
  }
  return nullptr;
}

// The property table; it must outlive the type (descriptors point into it).
template <class R, std::size_t... P>
PyGetSetDef* getset_table(std::index_sequence<P...>) {
  static const std::array<std::string, sizeof...(P)> names{std::string(property_name<R, P>())...};
  static PyGetSetDef table[] = {
      PyGetSetDef{names[P].c_str(), &get_property<R, P>, &set_property<R, P>,
                  property_doc<R>(property_name<R, P>()), nullptr}...,
      PyGetSetDef{nullptr, nullptr, nullptr, nullptr, nullptr}};
  return table;
}

template <class R>
std::string generated_doc() {
  std::string doc(class_name<R>());
  doc += "(";
  bool first = true;
  for (std::string_view name : param_names<R>()) {
    if (!first) doc += ", ";
    first = false;
    doc.append(name);
    doc += "=None";
  }
  doc += ")\n--\n\n";
  return doc;
}

template <class R>
PyObject* create_record_type() {
  using C = PyClass<R>;
  static const std::string name = std::string(C::style->type_prefix) + std::string(class_name<R>());
  static const std::string doc = C::doc.empty() ? generated_doc<R>() : std::string(C::doc);
  std::vector<PyType_Slot> slots;
  slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
  slots.push_back({Py_tp_new, reinterpret_cast<void*>(&record_new<R>)});
  slots.push_back({Py_tp_vectorcall, reinterpret_cast<void*>(&record_vectorcall<R>)});
  if constexpr (requires(const R& r) { C::repr(r); }) {
    slots.push_back({Py_tp_repr, reinterpret_cast<void*>(&record_repr<R>)});
  }
  if constexpr (C::compare) {
    slots.push_back({Py_tp_richcompare, reinterpret_cast<void*>(&record_richcompare<R>)});
  }
  if constexpr (C::properties) {
    if constexpr (property_count<R>() > 0) {
      slots.push_back(
          {Py_tp_getset, getset_table<R>(std::make_index_sequence<property_count<R>()>{})});
    }
  } else if constexpr (requires { C::getset(); }) {
    slots.push_back({Py_tp_getset, C::getset()});
  }
  if constexpr (requires { C::methods(); }) {
    slots.push_back({Py_tp_methods, C::methods()});
  }
  slots.push_back({Py_tp_base, &PyBaseObject_Type});
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&dealloc_object<R>)});
  slots.push_back({0, nullptr});
  PyType_Spec spec{name.c_str(), static_cast<int>(sizeof(Object<R>)), 0, Py_TPFLAGS_DEFAULT,
                   slots.data()};
  return PyType_FromSpec(&spec);
}

template <class R>
inline constexpr TypeRecipe record_recipe{class_name<R>(), &create_record_type<R>};

}  // namespace detail

template <RecordClass R>
TypeCell& record_cell() {
  static TypeCell cell(detail::record_recipe<R>);
  return cell;
}

// The class's type object for module registration (RuntimeError on failure).
template <RecordClass R>
PyResult<PyTypeObject*> record_type() {
  return record_cell<R>().get();
}

// A new object of R's class owning `record`.
template <RecordClass R>
PyObject* into_py(R&& record) {
  return Conv<R>::into_py_moved(std::move(record));
}

// A list of new objects owning the records of `records`, in order. Built
// last first: each record's slot is destroyed as soon as its object holds
// it, and the pages of a large block that only dead slots cover are given
// back, so a large result is not held twice.
template <RecordClass R>
PyObject* into_py_list(std::vector<R>&& records) {
  Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(records.size())));
  if (!list) return nullptr;
  mem::TailRelease tail(records.data(), records.capacity() * sizeof(R));
  while (!records.empty()) {
    PyObject* item = into_py(std::move(records.back()));
    if (!item) return nullptr;
    records.pop_back();
    PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(records.size()), item);
    tail.live(records.size() * sizeof(R));
  }
  return list.release();
}

// `o` itself when it is an instance of R's class; nullptr with the TypeError
// "'{}' object is not an instance of '{}'" otherwise. No borrow, no reference.
template <RecordClass R>
PyObject* downcast(PyObject* o) {
  PyTypeObject* type = record_cell<R>().get_or_panic();
  if (!type) return nullptr;
  if (is_instance(o, type)) return o;
  raise_not_instance_of(o, type);
  return nullptr;
}

// A copy of the record held by an argument object (type test, shared borrow).
template <RecordClass R>
PyResult<R> extract(PyObject* o) {
  return Conv<R>::from_py(o, *PyClass<R>::style);
}

}  // namespace qb::py
