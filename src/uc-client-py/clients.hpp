// The twenty client classes: their native values, their type objects and the
// rows their method tables are made of.
//
// A client object holds one value (a handle, plus the names of the securable
// for the resource clients) that never changes after it is made; methods
// take shared borrows only, so any number of threads may use one object.
// The resource classes have no constructor: accessors make their objects.
#pragma once

#include <Python.h>

#include <array>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/python/binder.hpp"
#include "platform/python/object.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/ref.hpp"
#include "platform/python/type_cell.hpp"
#include "platform/runtime/interrupt.hpp"
#include "uc-client/handle.hpp"

namespace qb::ucpy {

enum class Resource : std::uint8_t {
  Catalog,
  Connection,
  Credential,
  ExternalLocation,
  Recipient,
  Schema,
  Share,
  StagingTable,
  Table,
  TagPolicy,
  Volume,
  AgentSkill,
  Agent,
  Function,
  Policy,
  Provider,
  RegisteredModel,
  Secret,
};

// The shapes of the values a client object holds.
struct HandleValue {
  uc::UcRestClient client;
};
struct NamedValue {
  uc::UcRestClient client;
  std::string name;
};
struct SchemaValue {
  uc::UcRestClient client;
  std::string catalog_name;
  std::string schema_name;
};
struct ThreePartValue {
  uc::UcRestClient client;
  std::string catalog_name;
  std::string schema_name;
  std::string name;

  std::string full_name() const { return catalog_name + "." + schema_name + "." + name; }
};

// A policy is addressed by the securable it is attached to as well as by
// its name; the securable is known when the accessor was given it (empty
// otherwise).
struct PolicyValue {
  uc::UcRestClient client;
  std::string name;
  std::string on_securable_type;
  std::string on_securable_fullname;
};

constexpr bool is_three_part(Resource r) {
  return r == Resource::Table || r == Resource::Volume || r == Resource::Function ||
         r == Resource::RegisteredModel || r == Resource::Agent || r == Resource::AgentSkill;
}

template <Resource R>
using ValueShape = std::conditional_t<
    R == Resource::Schema, SchemaValue,
    std::conditional_t<is_three_part(R), ThreePartValue,
                       std::conditional_t<R == Resource::Policy, PolicyValue, NamedValue>>>;

struct UnityCatalogClient : HandleValue {};
struct TemporaryCredentialClient : HandleValue {};
template <Resource R>
struct ResourceClient : ValueShape<R> {};

// What each class is: its type name and docstring, and its method table.
// Specialised per class; the rows live in the class's own source file.
template <class T>
struct ClientClass;

inline constexpr std::size_t kMaxParams = 16;

// One method row: its name, its parameters (the first `required` without a
// default) and its body, which reads the held value under a shared borrow.
template <class T>
struct Method {
  Method(std::string_view class_name, const char* method_name,
         std::span<const std::string_view> names, std::size_t required,
         PyObject* (*method_body)(const T&, std::span<py::Ref>), std::string_view more_doc = {})
      : name(method_name),
        function(std::string(class_name) + "." + method_name + "()"),
        doc(text_signature(method_name, names, required) + std::string(more_doc)),
        params{function, names, required},
        body(method_body) {
    // The entry points bind into a fixed array; a longer row is a build mistake.
    if (names.size() > kMaxParams) std::abort();
  }
  Method(const Method&) = delete;

  static std::string text_signature(std::string_view method,
                                    std::span<const std::string_view> names, std::size_t required) {
    std::string out(method);
    out += "($self";
    for (std::size_t i = 0; i < names.size(); ++i) {
      out += ", ";
      out.append(names[i]);
      if (i >= required) out += "=None";
    }
    out += ")\n--\n\n";
    return out;
  }

  const char* name;
  std::string function;
  std::string doc;
  py::Params params;
  PyObject* (*body)(const T&, std::span<py::Ref>);
};

template <class T, Method<T>& M>
PyObject* fast_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargsf,
                     PyObject* kwnames) noexcept {
  const rt::CallBegun begun;  // a fork from here on leaves the call to the parent
  return py::guarded([&]() -> PyObject* {
    std::array<py::Ref, kMaxParams> bound;
    auto slots = std::span(bound).first(M.params.names.size());
    if (py::bind_vector(M.params, args, static_cast<std::size_t>(nargsf), kwnames, slots) < 0) {
      return nullptr;
    }
    auto held = py::Shared<T>::take(self);
    if (!held) return nullptr;
    return M.body(*held, slots);
  });
}

template <class T, Method<T>& M>
PyObject* noargs_entry(PyObject* self, PyObject*) noexcept {
  const rt::CallBegun begun;
  return py::guarded([&]() -> PyObject* {
    auto held = py::Shared<T>::take(self);
    if (!held) return nullptr;
    return M.body(*held, {});
  });
}

template <class T, Method<T>& M>
PyMethodDef method_def() {
  if (M.params.names.empty()) {
    return {M.name, reinterpret_cast<PyCFunction>(&noargs_entry<T, M>), METH_NOARGS, M.doc.c_str()};
  }
  return {M.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&fast_entry<T, M>)),
          METH_FASTCALL | METH_KEYWORDS, M.doc.c_str()};
}

// The method table of T, in row order.
template <class T, Method<T>&... Ms>
PyMethodDef* method_table() {
  static std::array<PyMethodDef, sizeof...(Ms) + 1> table{
      method_def<T, Ms>()..., PyMethodDef{nullptr, nullptr, 0, nullptr}};
  return table.data();
}

template <class T>
PyObject* create_client_type() {
  using C = ClientClass<T>;
  std::vector<PyType_Slot> slots;
  if constexpr (!C::doc.empty()) {
    static const std::string doc(C::doc);
    slots.push_back({Py_tp_doc, const_cast<char*>(doc.c_str())});
  }
  slots.push_back({Py_tp_base, &PyBaseObject_Type});
  slots.push_back({Py_tp_dealloc, reinterpret_cast<void*>(&py::dealloc_object<T>)});
  slots.push_back({Py_tp_methods, C::methods()});
  unsigned flags = Py_TPFLAGS_DEFAULT;
  if constexpr (requires { C::tp_new; }) {
    slots.push_back({Py_tp_new, reinterpret_cast<void*>(C::tp_new)});
  } else {
    flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  }
  slots.push_back({0, nullptr});
  // A class made without a module of its own reads "builtins" as __module__.
  static const std::string name = C::type_name.find('.') == std::string_view::npos
                                      ? "builtins." + std::string(C::type_name)
                                      : std::string(C::type_name);
  PyType_Spec spec{name.c_str(), static_cast<int>(sizeof(py::Object<T>)), 0, flags, slots.data()};
  return PyType_FromSpec(&spec);
}

template <class T>
py::TypeCell& client_cell() {
  static constexpr py::TypeRecipe recipe{ClientClass<T>::name, &create_client_type<T>};
  static py::TypeCell cell(recipe);
  return cell;
}

// A new object of T's class around `value` (PanicException when the class
// cannot be created).
template <class T>
PyObject* client_into_py(T&& value) {
  PyTypeObject* type = client_cell<T>().get_or_panic();
  if (!type) return nullptr;
  return py::new_object_of_type(type, std::move(value));
}

// A copy of the handle that shares the HttpClient's pool and signer.
inline uc::UcRestClient handle_copy(const uc::UcRestClient& client) {
  return uc::new_uc_rest_client(client.http, client.base_url);
}

// Registers the twenty client classes in module order.
int add_client_classes(PyObject* module);

}  // namespace qb::ucpy
