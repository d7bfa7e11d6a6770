// The error of every Connect call: a code of the Connect protocol, an
// optional message, the details a server sent in an end-of-stream message,
// and the response head when the failure came after it. Its text is the
// code's name, then ": " and the message when there is one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/error.hpp"
#include "http/request.hpp"

namespace qb::fs {

// The sixteen codes, numbered as the protocol numbers them.
enum class ConnectCode : std::uint8_t {
  Canceled = 1,
  Unknown,
  InvalidArgument,
  DeadlineExceeded,
  NotFound,
  AlreadyExists,
  PermissionDenied,
  ResourceExhausted,
  FailedPrecondition,
  Aborted,
  OutOfRange,
  Unimplemented,
  Internal,
  Unavailable,
  DataLoss,
  Unauthenticated,
};

std::string_view connect_code_name(ConnectCode code) noexcept;
// The code a name stands for, matched exactly; nothing for any other text.
std::optional<ConnectCode> connect_code_from_name(std::string_view name) noexcept;

struct ConnectErrorDetail {
  std::string type;
  std::optional<std::string> value;  // the detail's bytes
  std::optional<std::string> debug;  // its debug value, as JSON text
  friend bool operator==(const ConnectErrorDetail&, const ConnectErrorDetail&) = default;
};

class ConnectCallError final : public http::Error {
 public:
  ConnectCode code = ConnectCode::Unknown;
  std::optional<std::string> message;
  std::vector<ConnectErrorDetail> details;
  std::optional<std::uint16_t> http_status;  // never set by this client
  std::optional<http::Headers> response_headers;
  std::optional<http::Headers> trailers;
  http::ErrorBox source;

  ConnectCallError() = default;
  ConnectCallError(ConnectCode c, std::optional<std::string> m) : code(c), message(std::move(m)) {}

  std::string text() const override;
  std::string debug_text() const override;
  const http::Error* cause() const noexcept override { return source.get(); }
};

// A transport failure as a call error: a call error found along the chain of
// causes is taken over; anything else is "unavailable" with
// "request failed: " and the failure's text.
ConnectCallError call_error_from_transport(http::ErrorBox failure);

}  // namespace qb::fs
