// A response whose head has arrived: status, version and headers, and a body
// still to be read. The body is a stream fed by the transport (a runtime
// worker, or the reading thread itself); reading it makes room for more (the
// transfer pauses while too much is waiting), so a large download is never
// held whole unless the caller asks.
// Dropping an unread body abandons the transfer (its connection is closed).
#pragma once

#include <cstdint>
#include <expected>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "http/error.hpp"
#include "http/request.hpp"

namespace qb::http {

namespace detail {
struct Transfer;
// Drops the reader's hold on a transfer (abandoning it if unfinished).
void release_reader(Transfer* t) noexcept;
}  // namespace detail

// What Body::read_pieces hands the body to: a callable seen through one
// pointer, so that the transport can call it from inside libcurl's write
// callback. It returns false to take no more.
class PieceSink {
 public:
  template <class F>
  explicit PieceSink(F& f) noexcept
      : target_(&f),
        call_([](void* target, std::string_view piece) {
          return static_cast<bool>((*static_cast<F*>(target))(piece));
        }) {}

  bool operator()(std::string_view piece) const { return call_(target_, piece); }

 private:
  void* target_;
  bool (*call_)(void*, std::string_view);
};

class Body {
 public:
  Body() = default;
  // A body that is already in memory (request services made for tests).
  static Body from_bytes(std::string bytes);
  explicit Body(detail::Transfer* transfer) noexcept : transfer_(transfer) {}

  Body(Body&& other) noexcept;
  Body& operator=(Body&& other) noexcept;
  ~Body();

  // The next piece of the body (never empty), or nothing at its end. A body
  // that stalls (see PoolSettings) or whose reader is interrupted fails, and
  // keeps failing.
  std::expected<std::optional<std::string>, ClientError> next_chunk();
  // The same into `into`, whose storage the transport takes back to fill
  // again (a reader of a long body allocates nothing per piece); false at
  // the end, with `into` empty.
  std::expected<bool, ClientError> next_chunk_into(std::string& into);
  // The rest of the body, read to its end. A body longer than `max_bytes`
  // fails once the limit is passed (the transfer is abandoned, so memory
  // stays bounded by the limit plus one piece). `expected_size` (the
  // announced Content-Length, 0 when unknown) sizes the text once up front;
  // otherwise it grows geometrically, but never beyond `max_bytes`.
  std::expected<std::string, ClientError> read_all(
      std::size_t max_bytes = std::numeric_limits<std::size_t>::max(),
      std::size_t expected_size = 0);
  // Hands the rest of the body to `take`, piece by piece as it arrives:
  // true at the end of the body, false once `take` returned false (the rest
  // is then never read, and the body reads as ended). A call driven on the
  // caller's own thread hands over views of the transport's buffer, as
  // libcurl fills it: a long body reaches `take` without being copied or
  // held back. Failures are those of next_chunk.
  std::expected<bool, ClientError> read_pieces(PieceSink take);
  // Trailer fields, once the body has been read to its end.
  Headers trailers() const;

 private:
  // Ends the read with `error` (abandoning the transfer); later reads fail
  // with it too.
  ClientError give_up(ClientError error);
  // The reader takes no more: the transfer is let go (abandoned if
  // unfinished) and the body reads as ended.
  void stop();

  detail::Transfer* transfer_ = nullptr;
  std::optional<std::string> bytes_;
  std::optional<ClientError> failure_;
};

// The one limit on a reply body that is read whole to be decoded (a JSON
// reply of the control plane or of Unity Catalog, an error reply): far
// larger than any real page, small enough that a reply that never ends
// fails before it exhausts memory. File downloads are streamed, not capped.
inline constexpr std::size_t kReplyBodyLimit = std::size_t{256} << 20;

// A byte count as the limit's texts show it: "256 MiB", or "1000 bytes"
// when it is not a whole number of MiB.
inline std::string size_text(std::size_t bytes) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  if (bytes != 0 && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// The length a head announces (Content-Length), or 0 when it announces none
// or one that is no plain decimal number. Only ever a hint for sizing.
inline std::size_t announced_length(const Headers& headers) noexcept {
  const Header* field = find_header(headers, "content-length");
  if (field == nullptr || field->value.empty() || field->value.size() > 18) return 0;
  std::size_t n = 0;
  for (char c : field->value) {
    if (c < '0' || c > '9') return 0;
    n = n * 10 + static_cast<std::size_t>(c - '0');
  }
  return n;
}

struct Response {
  std::uint16_t status = 0;
  // "HTTP/1.0", "HTTP/1.1", "HTTP/2" or "HTTP/3".
  std::string version;
  Headers headers;
  std::string url;
  Body body;
};

}  // namespace qb::http
