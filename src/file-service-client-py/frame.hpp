// The method frame of both client classes, and the rows of their method
// tables.
//
// A row names the method, its Connect method descriptor and its parameters;
// each parameter converts one bound argument into the row's input (a field
// of the request message, or the whole message copied out of its object).
// The frame binds the arguments, takes a shared borrow of the client,
// converts the parameters in order, copies the Connect client, obtains the
// module runtime, runs the call detached from the interpreter and converts
// the result (None for Empty, a new object for a message, a list of new
// objects for a stream, or the stream's chunks joined into bytes as they
// arrive).
#pragma once

#include <Python.h>

#include <algorithm>
#include <array>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "file-service-client-py/bytes_join.hpp"
#include "file-service-client-py/clients.hpp"
#include "file-service-client-py/errors.hpp"
#include "file-service-client-py/messages.hpp"
#include "file-service-client-py/runtime.hpp"
#include "file-service-client/calls.hpp"
#include "platform/python/binder.hpp"
#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/object.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/record_class.hpp"
#include "platform/runtime/interrupt.hpp"

namespace qb::py::fsmod {

// A parameter that sets one field of the request (`fallback` is the default
// shown in the signature; empty: required).
template <class Req, class M>
struct FieldParam {
  std::string_view name;
  M Req::*member;
  std::string_view fallback = {};

  int apply(Req& request, PyObject* given) const {
    auto value = Conv<M>::from_py(given, kDefaultStyle);
    if (!value) return -1;
    request.*member = std::move(*value);
    return 0;
  }
};

template <class Req, class M>
constexpr FieldParam<Req, M> param(std::string_view name, M Req::*member,
                                   std::string_view fallback = {}) {
  return {name, member, fallback};
}

// A required parameter that is the whole input: a message copied out of its
// object, or a sequence of them.
template <class In>
struct WholeParam {
  std::string_view name;
  std::string_view fallback = {};

  int apply(In& input, PyObject* given) const {
    auto value = Conv<In>::from_py(given, kDefaultStyle);
    if (!value) return -1;
    input = std::move(*value);
    return 0;
  }
};

enum class Finish : std::uint8_t { AsObjects, JoinChunks };

template <std::size_t N>
struct Name {
  char text[N];
  constexpr Name(const char (&s)[N]) { std::copy_n(s, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

// One method: its Python name, the Connect method, the input it converts
// its arguments into, and its parameters.
template <Name kName, const auto& kMethod, class In, const auto& kParams,
          Finish kFinish = Finish::AsObjects>
struct Row {
  using Input = In;
  static constexpr std::string_view name = kName.view();
  static constexpr const auto& method = kMethod;
  static constexpr const auto& params = kParams;
  static constexpr Finish finish = kFinish;
  static constexpr std::size_t count = std::tuple_size_v<std::decay_t<decltype(kParams)>>;
};

// The client stream of UploadFile from FileServiceClient's arguments: the
// options first, then the whole payload in one second message.
inline std::vector<fs::UploadFileRequest> upload_stream(fs::UploadFileRequest&& all) {
  std::vector<fs::UploadFileRequest> out(2);
  out[1].chunk = std::move(all.chunk);
  all.chunk = {};
  out[0] = std::move(all);
  return out;
}
inline std::vector<fs::UploadFileRequest> upload_stream(std::vector<fs::UploadFileRequest>&& all) {
  return std::move(all);
}

template <class Descriptor, class In>
auto run_call(const fs::FilesServiceConnectClient& client, const Descriptor& method, In&& input)
    -> std::expected<std::conditional_t<Descriptor::form == fs::CallForm::ServerStreaming,
                                        std::vector<typename Descriptor::Response>,
                                        typename Descriptor::Response>,
                     fs::ConnectCallError> {
  if constexpr (Descriptor::form == fs::CallForm::Unary) {
    return fs::unary_call(client, method, input);
  } else if constexpr (Descriptor::form == fs::CallForm::ClientStreaming) {
    return fs::client_stream_call(client, method, upload_stream(std::move(input)));
  } else {
    auto stream = fs::open_server_stream(client, method, input);
    if (!stream) return std::unexpected(std::move(stream).error());
    return fs::collect_server_stream(std::move(*stream));
  }
}

// A download joined into one bytes object as its chunks arrive.
template <class Descriptor, class In>
std::expected<void, fs::ConnectCallError> join_call(const fs::FilesServiceConnectClient& client,
                                                    const Descriptor& method, const In& input,
                                                    BytesJoin& join) {
  auto stream = fs::open_server_stream(client, method, input);
  if (!stream) return std::unexpected(std::move(stream).error());
  return fs::join_download(std::move(*stream), join);
}

template <class Out>
PyObject* finish_result(Out&& out) {
  if constexpr (std::is_same_v<Out, fs::Empty>) {
    Py_RETURN_NONE;
  } else if constexpr (requires {
                         out.size();
                         out.begin();
                       }) {
    return into_py_list(std::move(out));
  } else {
    return into_py<Out>(std::move(out));
  }
}

template <class Client, class R, std::size_t... I>
std::string method_doc(std::index_sequence<I...>) {
  std::string doc(R::name);
  doc += "($self";
  auto one = [&](const auto& p) {
    doc += ", ";
    doc.append(p.name);
    if (!p.fallback.empty()) {
      doc += "=";
      doc.append(p.fallback);
    }
  };
  (one(std::get<I>(R::params)), ...);
  doc += ")\n--\n\n";
  return doc;
}

template <class Client, class R, std::size_t... I>
Params& method_params(std::index_sequence<I...>) {
  static const std::string function =
      std::string(class_name<Client>()) + "." + std::string(R::name) + "()";
  static constexpr std::array<std::string_view, R::count> names{std::get<I>(R::params).name...};
  static constexpr std::size_t required =
      (std::size_t{0} + ... + (std::get<I>(R::params).fallback.empty() ? 1 : 0));
  static Params p{function, names, required};
  return p;
}

template <class R, std::size_t... I>
int convert_arguments(typename R::Input& input, std::span<Ref> bound, std::index_sequence<I...>) {
  auto one = [&](const auto& p, PyObject* given) {
    if (!given) return 0;
    if (p.apply(input, given) < 0) {
      add_argument_note(p.name);
      return -1;
    }
    return 0;
  };
  bool ok = ((one(std::get<I>(R::params), bound[I].get()) >= 0) && ...);
  return ok ? 0 : -1;
}

template <class Client, class R>
PyObject* call_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs,
                      PyObject* kwnames) noexcept {
  const rt::CallBegun begun;  // a fork from here on leaves the call to the parent
  return guarded([&]() -> PyObject* {
    constexpr auto indices = std::make_index_sequence<R::count>{};
    std::array<Ref, R::count> bound;
    if (bind_vector(method_params<Client, R>(indices), args, static_cast<std::size_t>(nargs),
                    kwnames, bound) < 0) {
      return nullptr;
    }
    auto held = Shared<Client>::take(self);
    if (!held) return nullptr;
    typename R::Input input{};
    if (convert_arguments<R>(input, bound, indices) < 0) return nullptr;
    auto client = fs::clone_files_service_connect_client(held->client);
    rt::ModuleRuntime* runtime = module_runtime();
    if (!runtime) return nullptr;
    if constexpr (R::finish == Finish::JoinChunks) {
      BytesJoin join;  // made and dropped attached; filled detached
      auto outcome =
          run_detached(*runtime, [&] { return join_call(client, R::method, input, join); });
      if (!outcome) return nullptr;  // a signal handler raised
      if (join.failed()) return nullptr;
      if (!*outcome) {
        raise_client_error(std::move(*outcome).error());
        return nullptr;
      }
      return join.finish();
    } else {
      auto outcome =
          run_detached(*runtime, [&] { return run_call(client, R::method, std::move(input)); });
      if (!outcome) return nullptr;
      auto& result = *outcome;
      if (!result) {
        raise_client_error(std::move(result).error());
        return nullptr;
      }
      return finish_result(std::move(*result));
    }
  });
}

// The class's method table, in row order.
template <class Client, class... Rows>
PyMethodDef* method_table() {
  static const std::array<std::string, sizeof...(Rows)> docs{
      method_doc<Client, Rows>(std::make_index_sequence<Rows::count>{})...};
  static const std::array<std::string, sizeof...(Rows)> names{std::string(Rows::name)...};
  static std::array<PyMethodDef, sizeof...(Rows) + 1> table = [] {
    std::array<PyMethodDef, sizeof...(Rows) + 1> out{};
    std::size_t i = 0;
    ((out[i] = PyMethodDef{names[i].c_str(),
                           reinterpret_cast<PyCFunction>(
                               reinterpret_cast<void (*)()>(&call_method<Client, Rows>)),
                           METH_FASTCALL | METH_KEYWORDS, docs[i].c_str()},
      ++i),
     ...);
    return out;
  }();
  return table.data();
}

}  // namespace qb::py::fsmod
