// The blocking call frame of every request-sending method, and the rows
// that describe those methods.
//
// A row names the operation, how the object's names fill the request
// (`Fill`) and the Python parameters, each filling one member of the
// request. The frame converts the arguments in order, builds the request on
// a copy of the object's handle, passes the fork check and gets the runtime,
// runs the request (or the whole paged listing) detached, and converts the
// result: None, a record object, or a list of record objects.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "uc-client-py/clients.hpp"
#include "uc-client-py/errors.hpp"
#include "uc-client-py/runtime.hpp"
#include "uc-client/client.hpp"

namespace qb::ucpy {

template <class M>
struct OptionalValue {
  using type = M;
};
template <class V>
struct OptionalValue<std::optional<V>> {
  using type = V;
};

// One Python parameter filling request member `member`.
template <class Req, class M>
struct Param {
  std::string_view name;
  M Req::*member;
  bool required;

  int apply(Req& request, PyObject* given) const {
    if (!given || (!required && given == Py_None)) return 0;
    // A required record held as an optional member is still required: None
    // is refused by the record's own conversion.
    using Wanted = std::conditional_t<rec::is_optional_v<M>, typename OptionalValue<M>::type, M>;
    auto value = py::Conv<Wanted>::from_py(given, py::kDefaultStyle);
    if (!value) {
      py::add_argument_note(name);
      return -1;
    }
    request.*member = std::move(*value);
    return 0;
  }
};

template <class Req, class M>
constexpr Param<Req, M> req(std::string_view name, M Req::*member) {
  return {name, member, true};
}
template <class Req, class M>
constexpr Param<Req, M> opt(std::string_view name, M Req::*member) {
  return {name, member, false};
}

// How the object's own names go into the request (after the arguments).
struct NoFill {
  static void apply(const auto&, auto&) {}
};
// The single name, or the joined full name of a three-part or schema client.
template <auto kMember>
struct NameInto {
  template <class V, class Req>
  static void apply(const V& self, Req& request) {
    if constexpr (requires { self.full_name(); }) {
      request.*kMember = self.full_name();
    } else if constexpr (requires { self.schema_name; }) {
      request.*kMember = self.catalog_name + "." + self.schema_name;
    } else {
      request.*kMember = self.name;
    }
  }
};
// The schema client's two names, for the lists and creates under it.
struct SchemaParts {
  template <class V, class Req>
  static void apply(const V& self, Req& request) {
    request.catalog_name = self.catalog_name;
    request.schema_name = self.schema_name;
  }
};

template <const auto& kParams>
inline constexpr auto param_names = std::apply(
    [](const auto&... p) { return std::array<std::string_view, sizeof...(p)>{p.name...}; },
    kParams);

template <const auto& kParams>
inline constexpr std::size_t required_count = std::apply(
    [](const auto&... p) { return (std::size_t{0} + ... + (p.required ? 1 : 0)); }, kParams);

template <class Out>
PyObject* result_into_py(Out&& out) {
  if constexpr (std::is_same_v<Out, uc::Nothing>) {
    Py_RETURN_NONE;
  } else if constexpr (requires {
                         out.begin();
                         out.size();
                       }) {
    return py::into_py_list(std::move(out));
  } else {
    return py::Conv<Out>::into_py_moved(std::move(out));
  }
}

// GenericError for a policy request whose securable is unknown, naming what
// is missing and where it can be given.
void refuse_unaddressed_policy(std::string_view name, bool no_type, bool no_full_name,
                               bool has_info);

// Steps after the request is built: fork check and runtime, the detached
// wait, the result or the exception. `work` reads only owned values.
template <class Work>
PyObject* run_blocking(Work&& work) {
  rt::ModuleRuntime* runtime = get_module_runtime();
  if (!runtime) return nullptr;
  auto outcome = run_detached(*runtime, std::forward<Work>(work));
  if (!outcome) return nullptr;
  auto& out = *outcome;
  if (!out) return uc_py_error_into_pyerr(std::move(out).error());
  return result_into_py(std::move(*out));
}

// Runs one row on a filled request: one request, or every page of a
// listing. A single request borrows the caller's handle (the Python object
// holding it outlives the call); a listing's page stream keeps a copy.
template <const auto& Op>
auto run_row(const uc::UcRestClient& client, typename uc::Builder<Op>::request_type request) {
  using Result = typename uc::Builder<Op>::result_type;
  if constexpr (uc::is_list_page_v<Result>) {
    return uc::collect(uc::pages(uc::Builder<Op>{handle_copy(client), std::move(request)}));
  } else {
    return uc::run(Op, client, request);
  }
}

template <class T, const auto& Op, class Fill, const auto& kParams>
PyObject* row_body(const T& self, std::span<py::Ref> bound) {
  typename uc::Builder<Op>::request_type request{};
  const bool ok = std::apply(
      [&](const auto&... p) {
        std::size_t i = 0;
        return ((p.apply(request, bound[i++].get()) >= 0) && ...);
      },
      kParams);
  if (!ok) return nullptr;
  if constexpr (std::is_void_v<decltype(Fill::apply(self, request))>) {
    Fill::apply(self, request);
  } else if (!Fill::apply(self, request)) {
    return nullptr;
  }
  return run_blocking([&] { return run_row<Op>(self.client, std::move(request)); });
}

// A policy is addressed by the securable it is attached to and its name.
// The securable comes from the accessor (UnityCatalogClient.policy) and, for
// the requests that carry a PolicyInfo, from that record's fields where the
// accessor left it out. A request whose securable is still unknown is
// refused before anything is sent: it would address `policies///name`.
struct PolicyFill {
  template <class V, class Req>
  static bool apply(const V& self, Req& request) {
    std::string type = self.on_securable_type;
    std::string full_name = self.on_securable_fullname;
    constexpr bool has_info = requires { request.policy_info; };
    if constexpr (has_info) {
      if (request.policy_info) {
        if (type.empty()) type = request.policy_info->on_securable_type;
        if (full_name.empty()) full_name = request.policy_info->on_securable_fullname;
      }
    }
    if (type.empty() || full_name.empty()) {
      refuse_unaddressed_policy(self.name, type.empty(), full_name.empty(), has_info);
      return false;
    }
    if constexpr (requires { request.name; }) request.name = self.name;
    request.on_securable_type = std::move(type);
    request.on_securable_fullname = std::move(full_name);
    return true;
  }
};

inline constexpr std::tuple<> kNoParams{};

}  // namespace qb::ucpy

// A request row of class T: `var` is its Method, `op` the operation row,
// `fill` how the object's names fill the request, then the parameters.
#define UC_ROW(T, var, method, op, fill, ...)                                                      \
  constexpr auto var##_params = std::tuple{__VA_ARGS__};                                           \
  ::qb::ucpy::Method<T> var {                                                                      \
    ::qb::ucpy::ClientClass<T>::name, method, ::qb::ucpy::param_names<var##_params>,               \
        ::qb::ucpy::required_count<var##_params>, &::qb::ucpy::row_body<T, op, fill, var##_params> \
  }
// A row without parameters; an optional last argument is the docstring's
// text after the signature.
#define UC_ROW0(T, var, method, op, fill, ...)                                           \
  ::qb::ucpy::Method<T> var {                                                            \
    ::qb::ucpy::ClientClass<T>::name, method, {}, 0,                                     \
        &::qb::ucpy::row_body<T, op, fill, ::qb::ucpy::kNoParams> __VA_OPT__(, ) __VA_ARGS__ \
  }
// A request row whose docstring has text after the signature.
#define UC_DOC_ROW(T, var, method, doc, op, fill, ...)                                     \
  constexpr auto var##_params = std::tuple{__VA_ARGS__};                                   \
  ::qb::ucpy::Method<T> var {                                                              \
    ::qb::ucpy::ClientClass<T>::name, method, ::qb::ucpy::param_names<var##_params>,       \
        ::qb::ucpy::required_count<var##_params>,                                          \
        &::qb::ucpy::row_body<T, op, fill, var##_params>, doc                              \
  }
