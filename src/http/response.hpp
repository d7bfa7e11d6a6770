// A response whose head has arrived: status, version and headers, and a body
// still to be read. The body is a stream fed by a runtime worker; reading it
// makes room for more (the worker pauses the transfer while too much is
// waiting), so a large download is never held whole unless the caller asks.
// Dropping an unread body abandons the transfer (its connection is closed).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "http/error.hpp"
#include "http/request.hpp"

namespace qb::http {

namespace detail {
struct Transfer;
// Drops the reader's hold on a transfer (abandoning it if unfinished).
void release_reader(Transfer* t) noexcept;
}  // namespace detail

class Body {
 public:
  Body() = default;
  // A body that is already in memory (request services made for tests).
  static Body from_bytes(std::string bytes);
  explicit Body(detail::Transfer* transfer) noexcept : transfer_(transfer) {}

  Body(Body&& other) noexcept;
  Body& operator=(Body&& other) noexcept;
  ~Body();

  // The next piece of the body (never empty), or nothing at its end.
  std::expected<std::optional<std::string>, ClientError> next_chunk();
  // The same into `into`, whose storage the transport takes back to fill
  // again (a reader of a long body allocates nothing per piece); false at
  // the end, with `into` empty.
  std::expected<bool, ClientError> next_chunk_into(std::string& into);
  // The rest of the body, read to its end.
  std::expected<std::string, ClientError> read_all();
  // Trailer fields, once the body has been read to its end.
  Headers trailers() const;

 private:
  detail::Transfer* transfer_ = nullptr;
  std::optional<std::string> bytes_;
};

struct Response {
  std::uint16_t status = 0;
  // "HTTP/1.0", "HTTP/1.1", "HTTP/2" or "HTTP/3".
  std::string version;
  Headers headers;
  std::string url;
  Body body;
};

}  // namespace qb::http
