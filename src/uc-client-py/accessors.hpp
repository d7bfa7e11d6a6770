// Accessors: methods that build a resource client from names and the
// calling object's handle. They send nothing, so they run no fork check and
// never need the runtime.
#pragma once

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "uc-client-py/arguments.hpp"
#include "uc-client-py/resources.hpp"

namespace qb::ucpy {

template <Resource R, class T>
PyObject* accessor_body(const T& self, std::span<py::Ref> bound,
                        std::span<const std::string_view> names) {
  std::array<std::string, 3> given;
  for (std::size_t i = 0; i < names.size(); ++i) {
    auto text = arg<std::string>(bound[i].get(), names[i]);
    if (!text) return nullptr;
    given[i] = std::move(*text);
  }
  return client_into_py(resource_value<R>(self.client, std::span(given).first(names.size())));
}

// An accessor of a schema client: the child's catalog and schema are the
// schema client's own.
template <Resource R>
PyObject* child_accessor_body(const SchemaValue& self, std::span<py::Ref> bound,
                              std::span<const std::string_view> names) {
  auto name = arg<std::string>(bound[0].get(), names[0]);
  if (!name) return nullptr;
  std::array<std::string, 3> given{self.catalog_name, self.schema_name, std::move(*name)};
  return client_into_py(resource_value<R>(self.client, given));
}

}  // namespace qb::ucpy

// One accessor row of class T: `var` is the Method, its body converts the
// names and builds ResourceClient<R>.
#define UC_ACCESSOR(T, var, R, method, ...)                                                        \
  extern ::qb::ucpy::Method<T> var;                                                                \
  ::qb::ucpy::Method<T> var {                                                                      \
    ::qb::ucpy::ClientClass<T>::name, method, UC_NAMES(__VA_ARGS__), UC_NAMES(__VA_ARGS__).size(), \
        +[](const T& self, std::span<::qb::py::Ref> a) {                                           \
          return ::qb::ucpy::accessor_body<R>(self, a, var.params.names);                          \
        }                                                                                          \
  }

// One accessor row of SchemaClient, building a three-part child.
#define UC_CHILD_ACCESSOR(T, var, R, method, param)                             \
  extern ::qb::ucpy::Method<T> var;                                             \
  ::qb::ucpy::Method<T> var {                                                   \
    ::qb::ucpy::ClientClass<T>::name, method, UC_NAMES(param), 1,               \
        +[](const T& self, std::span<::qb::py::Ref> a) {                        \
          return ::qb::ucpy::child_accessor_body<R>(self, a, var.params.names); \
        }                                                                       \
  }
