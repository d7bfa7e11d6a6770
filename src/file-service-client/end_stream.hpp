// The END_STREAM message of Connect streaming responses: a JSON object whose
// "error" fails the call and whose "metadata" becomes the trailers. Read by
// the project's JSON engine from a small record table, so a member given
// twice is malformed like anywhere else.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "file-service-client/connect_error.hpp"
#include "http/request.hpp"

namespace qb::fs {

struct EndStream {
  http::Headers trailers;
  std::optional<ConnectCallError> error;  // the call's failure, when the server sent one
};

// The END_STREAM payload, or the reader's text when it is not the JSON
// object of that shape.
std::expected<EndStream, std::string> parse_end_stream(std::string_view payload);

}  // namespace qb::fs
