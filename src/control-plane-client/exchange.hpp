// The one request path of the control plane: fill the path template, join it
// to the resource client's base URL, add the query and the JSON body, send
// through the transport (signing, retries, classification by status), read
// the body of the 2xx reply and decode it into the reply record. Each step
// fails with its own kind of ControlPlaneClientError and stops.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "control-plane-client/error.hpp"
#include "http/client.hpp"
#include "platform/json/read.hpp"
#include "platform/url/url.hpp"

namespace qb::cpc {

// The reply of an operation whose reply body is never read (a delete).
struct NoReply {};

struct Exchange {
  std::string_view method;
  std::string path;  // relative to the base URL
  std::vector<std::pair<std::string_view, std::string>> query;
  std::optional<std::string> body;  // JSON text
};

// `path_template` with its "{}" replaced by the resource name `name`. A name
// is a path, so its "/" stays a separator; "?" and "#" are percent-encoded,
// so that a name can never cut the path short and turn into a query or a
// fragment; a name holding a dot segment or a control character is refused
// (nothing is sent), as it would reach another resource or silently another
// name.
std::expected<std::string, ControlPlaneClientError> fill_path(std::string_view path_template,
                                                              std::string_view name);

// Sends the exchange; completes with the body of the 2xx reply, or with an
// empty text when `read_body` is false (the body is dropped unread).
std::expected<std::string, ControlPlaneClientError> run_exchange(const url::Url& base_url,
                                                                 const http::HttpClient& http,
                                                                 Exchange exchange, bool read_body);

template <class Reply, class Client>
std::expected<Reply, ControlPlaneClientError> send_exchange(const Client& client,
                                                            Exchange exchange) {
  constexpr bool reads_body = !std::is_same_v<Reply, NoReply>;
  auto body = run_exchange(client.base_url, client.http, std::move(exchange), reads_body);
  if (!body) return std::unexpected(std::move(body.error()));
  if constexpr (!reads_body) {
    return NoReply{};
  } else {
    auto reply = json::read<Reply>(*body, json::ControlPlane{});
    if (!reply) return std::unexpected(ControlPlaneClientError::malformed_response(reply.error()));
    return std::move(*reply);
  }
}

}  // namespace qb::cpc
