// The request road: one operation row and a filled request record become one
// HTTP exchange and a result or a UcClientError.
//
// 1. Path: the template's "{}" are filled with the path fields in order;
//    texts are confined to their segment ("/", "\", "?", "#" encoded; a dot
//    segment refused before anything is sent), integers in decimal.
// 2. The path is joined to the base URL as a relative reference.
// 3. Query pairs, form-encoded, in row order (see operation.hpp).
// 4. Body as compact JSON with content-type application/json.
// 5. The send step of the row's mode; a failure converted to UcClientError.
// 6. The reply read whole and decoded into the result (not read at all for
//    `Nothing`).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "http/client.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/url/url.hpp"
#include "uc-client/error.hpp"
#include "uc-client/handle.hpp"
#include "uc-client/operation.hpp"
#include "uc-proto/json.hpp"

namespace qb::uc {

namespace road {

std::string_view method_name(Method method) noexcept;

// A request that must not be sent (a path argument that is a dot segment).
UcClientError refused(std::string detail);

// Appends one path argument, confined to its segment.
std::expected<void, UcClientError> append_path_text(std::string& out, std::string_view argument);
inline void append_path_number(std::string& out, std::int64_t n) { out += std::to_string(n); }

// The text of a query value: flags "true"/"false", integers in decimal,
// enums by name, texts as they are.
inline std::string query_text(const std::string& v) { return v; }
inline std::string query_text(bool v) { return v ? "true" : "false"; }
inline std::string query_text(std::int32_t v) { return std::to_string(v); }
inline std::string query_text(std::int64_t v) { return std::to_string(v); }
template <class E>
std::string query_text(const rec::OpenEnum<E>& v) {
  if (auto name = rec::enum_name<E>(v.value)) return std::string(*name);
  return std::to_string(v.value);
}

template <class Req, class Path>
std::expected<std::string, UcClientError> format_path(std::string_view tmpl, const Path& fields,
                                                      const Req& request) {
  std::string out;
  std::expected<void, UcClientError> ok;
  std::size_t pos = 0;
  std::apply(
      [&](const auto&... member) {
        auto one = [&](const auto& m) {
          if (!ok) return;
          const std::size_t slot = tmpl.find("{}", pos);
          out.append(tmpl.substr(pos, slot - pos));
          pos = slot + 2;
          const auto& value = request.*m;
          if constexpr (std::is_same_v<std::remove_cvref_t<decltype(value)>, std::string>) {
            ok = append_path_text(out, value);
          } else {
            append_path_number(out, value);
          }
        };
        (one(member), ...);
      },
      fields);
  if (!ok) return std::unexpected(std::move(ok).error());
  out.append(tmpl.substr(pos));
  return out;
}

template <class Req, class Query>
void append_query(url::Url& target, const Query& params, const Req& request) {
  std::apply(
      [&](const auto&... p) {
        auto one = [&](const auto& param) {
          const auto& value = request.*(param.member);
          if constexpr (rec::is_optional_v<std::remove_cvref_t<decltype(value)>>) {
            if (value) url::append_query_pair(target, param.key, query_text(*value));
          } else {
            url::append_query_pair(target, param.key, query_text(value));
          }
        };
        (one(p), ...);
      },
      params);
}

template <class Req, class Body>
std::expected<std::optional<std::string>, json::Error> write_body(const Body& body,
                                                                  const Req& request) {
  if constexpr (std::is_same_v<Body, NoBody>) {
    return std::nullopt;
  } else if constexpr (std::is_same_v<Body, CustomBody<Req>>) {
    std::string out;
    if (auto ok = body.write(out, request); !ok) return std::unexpected(ok.error());
    return out;
  } else {
    std::string out;
    json::ObjectWriter object(out);
    std::expected<void, json::Error> ok;
    std::apply(
        [&](const auto&... field) {
          auto one = [&](const auto& f) {
            const auto& value = f.get(request);
            if (!ok || json::detail::left_out(value)) return;
            ok = encode_member_json(object, f.name, value);
          };
          (one(field), ...);
        },
        body);
    if (!ok) return std::unexpected(ok.error());
    object.close();
    return out;
  }
}

// Everything before sending: the request, or why it cannot be made.
template <class Op>
std::expected<http::RequestBuilder, UcClientError> build(const Op& op, const UcRestClient& client,
                                                         const typename Op::request_type& req) {
  auto relative = format_path(op.path, op.path_fields, req);
  if (!relative) return std::unexpected(std::move(relative).error());
  auto target = url::join_url(client.base_url, *relative);
  if (!target) return std::unexpected(UcClientError{UcClientError::MalformedUrl{target.error()}});
  append_query(*target, op.query, req);
  auto builder = client.http.request(method_name(op.method), std::move(*target));
  auto body = write_body(op.body, req);
  if (!body) return std::unexpected(UcClientError{UcClientError::Generic{body.error().text()}});
  if (*body) {
    builder.header("content-type", "application/json");
    builder.body(std::move(**body));
  }
  return builder;
}

std::expected<http::Response, UcClientError> send(const UcRestClient& client,
                                                  http::RequestBuilder builder, SendMode mode);

// The whole reply body, or RequestError.
std::expected<std::string, UcClientError> read_body(http::Response& response);

template <class R>
std::expected<R, json::Error> decode_reply(std::string_view body) {
  if constexpr (std::is_same_v<R, TemporaryCredential>) {
    return decode_temporary_credential_json(body);
  } else {
    return decode_json<R>(body);
  }
}

}  // namespace road

// Runs one operation row on a request record.
template <class Op>
std::expected<typename Op::result_type, UcClientError> run(const Op& op, const UcRestClient& client,
                                                           const typename Op::request_type& req) {
  using Result = typename Op::result_type;
  auto builder = road::build(op, client, req);
  if (!builder) return std::unexpected(std::move(builder).error());
  auto response = road::send(client, std::move(*builder), op.mode);
  if (!response) return std::unexpected(std::move(response).error());
  if constexpr (std::is_same_v<Result, Nothing>) {
    return Nothing{};  // the reply is dropped unread
  } else {
    auto body = road::read_body(*response);
    if (!body) return std::unexpected(std::move(body).error());
    auto decoded = op.decode != nullptr ? op.decode(*body) : road::decode_reply<Result>(*body);
    if (!decoded) {
      return std::unexpected(UcClientError{UcClientError::MalformedResponse{decoded.error()}});
    }
    return std::move(*decoded);
  }
}

}  // namespace qb::uc
