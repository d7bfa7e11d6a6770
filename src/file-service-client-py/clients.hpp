// The two client classes as descriptions for the binding engine: each owns
// one FilesServiceConnectClient, is built from (base_url, token=None) and
// has nine methods (its method table, field_client.cpp / message_client.cpp).
// FileServiceClient takes plain values, FilesServiceClient message objects.
#pragma once

#include <Python.h>

#include <array>
#include <span>
#include <string>
#include <string_view>
#include <tuple>

#include "file-service-client/client.hpp"
#include "platform/python/class_traits.hpp"
#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"
#include "platform/record/record.hpp"

namespace qb::py::fsmod {

// The Connect client. Each call uses a copy sharing its pool; in a forked
// child the pool opens new connections of its own.
struct ClientValue {
  fs::FilesServiceConnectClient client;
};
struct FieldClient : ClientValue {};
struct MessageClient : ClientValue {};

// Both constructors: base_url and token converted, the URL parsed and given
// a trailing "/", its text checked as a URI, the Connect client built.
PyResult<ClientValue> build_client(std::span<Ref> bound);

inline constexpr std::array<std::string_view, 2> kClientParams{"base_url", "token"};

}  // namespace qb::py::fsmod

template <>
struct qb::rec::Describe<qb::py::fsmod::FieldClient> {
  static constexpr std::string_view name = "FileServiceClient";
  static constexpr auto fields = std::tuple{};
};
template <>
struct qb::rec::Describe<qb::py::fsmod::MessageClient> {
  static constexpr std::string_view name = "FilesServiceClient";
  static constexpr auto fields = std::tuple{};
};

namespace qb::py {

template <class C>
struct FileServiceClientClass : ClassDefaults {
  static constexpr bool compare = false;
  static constexpr bool properties = false;
  static constexpr auto params = fsmod::kClientParams;
  static constexpr std::size_t required = 1;
  static PyResult<C> construct(std::span<Ref> bound) {
    auto value = fsmod::build_client(bound);
    if (!value) return kPyErr;
    return C{std::move(*value)};
  }
  static PyMethodDef* methods();
};

template <>
struct PyClass<fsmod::FieldClient> : FileServiceClientClass<fsmod::FieldClient> {
  static constexpr std::string_view doc =
      "FileServiceClient(base_url, token=None)\n--\n\n"
      "Field-oriented convenience facade over the generated request-message client.\n\n"
      "`FilesServiceClient` is the generated protocol surface. This singular facade keeps the\n"
      "existing Python ergonomics for callers that want whole-file bytes instead of RPC messages.";
};

template <>
struct PyClass<fsmod::MessageClient> : FileServiceClientClass<fsmod::MessageClient> {
  static constexpr std::string_view doc = "FilesServiceClient(base_url, token=None)\n--\n\n";
};

// Each class's method table (field_client.cpp, message_client.cpp).
template <>
PyMethodDef* FileServiceClientClass<fsmod::FieldClient>::methods();
template <>
PyMethodDef* FileServiceClientClass<fsmod::MessageClient>::methods();

}  // namespace qb::py
