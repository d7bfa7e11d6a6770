// The HTTP side of the three call forms, shared by every method: sending a
// body through the Connect transport with the request head of a call form,
// and reading what comes back up to the point where a message is decoded.
// Nothing here depends on a message type.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "file-service-client/client.hpp"
#include "file-service-client/connect_error.hpp"
#include "http/response.hpp"
#include "platform/protowire/error.hpp"

namespace qb::fs {

inline constexpr std::string_view kUnaryContentType = "application/proto";
inline constexpr std::string_view kStreamContentType = "application/connect+proto";

// POSTs `body` to the method's URL with the head of a call form; a
// transport failure (any status outside 200..299 included) becomes
// "unavailable: request failed: ...".
std::expected<http::Response, ConnectCallError> send_connect_request(
    const FilesServiceConnectClient& client, const EffectiveCallOptions& options,
    std::string_view procedure, std::string_view content_type, std::string body);

// A unary reply's body after the content-type, size and encoding checks,
// with the response head that failures carry.
struct UnaryBody {
  std::string bytes;
  http::Headers headers;
  http::Headers trailers;
};
std::expected<UnaryBody, ConnectCallError> read_unary_body(http::Response response,
                                                           std::uint64_t max_message);

// A whole body, failing once it would pass `limit` bytes.
std::expected<std::string, ConnectCallError> read_body_limited(http::Body& body,
                                                               std::uint64_t limit);

// The length of a response body when its head gave one (digits only).
std::optional<std::uint64_t> content_length(const http::Headers& headers);

// A response message that did not decode.
ConnectCallError decode_failure(const pb::DecodeError& error);

// A request message of 2 GiB or more, refused before anything is sent.
ConnectCallError encode_refusal(const pb::EncodeError& error);

}  // namespace qb::fs
