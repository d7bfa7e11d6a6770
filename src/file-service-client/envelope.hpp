// Connect envelopes: a flags byte (0x01 compressed, 0x02 end of stream), the
// payload length in four big-endian bytes, the payload. Writing them, and the
// two readers of enveloped responses with their limits and texts: the
// incremental reader of server streams, fed frame by frame, and the parser
// of a client stream's whole response body.
#pragma once

#include <concepts>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file-service-client/connect_error.hpp"
#include "http/request.hpp"

namespace qb::fs {

inline constexpr std::uint8_t kFlagCompressed = 0x01;
inline constexpr std::uint8_t kFlagEndStream = 0x02;
inline constexpr std::size_t kEnvelopeHeader = 5;
// What a reader may hold beyond one largest message.
inline constexpr std::uint64_t kEnvelopeSlack = 65'546;

void append_envelope_header(std::string& out, std::uint8_t flags, std::uint32_t length);

// The value of a header when every byte is a tab or visible ASCII; nothing
// when the header is missing or holds any other byte.
std::optional<std::string> visible_header(const http::Headers& headers, std::string_view name);

// The first payload bytes a reader gathers of a data envelope cut by a
// frame's end before asking its sink whether it takes the payload in pieces.
inline constexpr std::size_t kPiecePrefix = 16;

// A sink that can take a data message in pieces: given the first
// kPiecePrefix bytes of a payload and the payload's whole length,
// `begin_pieces` says whether it takes the rest as `piece(bytes)` calls, in
// order, instead of the whole payload at once. The payload is then never
// held, whatever its size.
template <class Sink>
concept PieceWiseSink = requires(Sink& sink, std::string_view bytes, std::uint64_t length) {
  { sink.begin_pieces(bytes, length) } -> std::same_as<std::expected<bool, ConnectCallError>>;
  { sink.piece(bytes) } -> std::same_as<std::expected<void, ConnectCallError>>;
};

// The incremental reader of a server stream's body. Each complete data
// envelope's payload goes to the sink as soon as it is in; the END_STREAM
// envelope ends the stream (or fails it with the server's error).
//
// An envelope that lies whole inside a frame reaches the sink as a view of
// the frame; only an envelope cut by the end of a frame is held, its bytes
// copied once into a buffer of the envelope's size, unless the sink takes
// it in pieces (a PieceWiseSink). What is held plus the next frame may not
// pass `buffer_limit()`.
class ServerStreamReader {
 public:
  ServerStreamReader(std::optional<std::string> encoding, std::uint64_t max_message)
      : encoding_(std::move(encoding)), max_message_(max_message) {}

  // One data frame of the body; returns true once END_STREAM was read (the
  // rest of the body is never looked at). `sink(payload)` returns a failure
  // to stop the stream with it.
  template <class Sink>
  std::expected<bool, ConnectCallError> feed(std::string_view frame, Sink&& sink);

  // The body ended before END_STREAM.
  ConnectCallError ended_early() const;

  const http::Headers& trailers() const noexcept { return trailers_; }
  std::uint64_t buffer_limit() const noexcept { return max_message_ + kEnvelopeSlack; }
  // The largest next frame the buffer limit allows.
  std::uint64_t room() const noexcept { return buffer_limit() - held_.size(); }

 private:
  struct Envelope {
    std::uint8_t flags;
    std::string_view payload;
    bool held;  // the payload lies in `held_`
    // Only the payload's first bytes (a data envelope offered in pieces),
    // of `length` in all.
    bool prefix = false;
    std::uint64_t length = 0;
  };
  // The next complete envelope, taken from the front of `frame` (after what
  // is held); nothing when the frame ended first (its bytes are then held),
  // or the length failure. With `offer_pieces`, a data envelope cut by the
  // frame's end comes out once its first kPiecePrefix payload bytes are in.
  std::expected<std::optional<Envelope>, ConnectCallError> next_envelope(std::string_view& frame,
                                                                         bool offer_pieces);
  // Moves up to `want` more bytes of `frame` into `held_`.
  void hold(std::string_view& frame, std::size_t want);
  std::expected<std::string_view, ConnectCallError> payload_of(const Envelope& e) const;
  std::expected<void, ConnectCallError> end_stream(std::string_view payload);

  std::optional<std::string> encoding_;
  std::uint64_t max_message_;
  std::string held_;
  bool offered_ = false;      // the held envelope was offered in pieces, and refused
  std::uint64_t passing_ = 0;  // payload bytes still to go to the sink in pieces
  http::Headers trailers_;
};

// A client stream's whole response body: the one data message's payload,
// with the END_STREAM checks. `encoding` is the response encoding.
std::expected<std::string, ConnectCallError> parse_client_stream_body(
    std::string_view body, const std::optional<std::string>& encoding, std::uint64_t max_message,
    http::Headers* trailers);

template <class Sink>
std::expected<bool, ConnectCallError> ServerStreamReader::feed(std::string_view frame,
                                                               Sink&& sink) {
  if (held_.size() + frame.size() > buffer_limit()) {
    return std::unexpected(
        ConnectCallError(ConnectCode::ResourceExhausted,
                         "response buffer exceeds limit " + std::to_string(buffer_limit())));
  }
  for (;;) {
    if constexpr (PieceWiseSink<Sink>) {
      if (passing_ != 0) {
        if (frame.empty()) return false;
        const std::string_view piece = frame.substr(0, passing_);
        if (auto taken = sink.piece(piece); !taken) return std::unexpected(std::move(taken).error());
        frame.remove_prefix(piece.size());
        passing_ -= piece.size();
        continue;
      }
    }
    auto envelope = next_envelope(frame, PieceWiseSink<Sink>);
    if (!envelope) return std::unexpected(std::move(envelope).error());
    if (!*envelope) return false;
    const Envelope& e = **envelope;
    if constexpr (PieceWiseSink<Sink>) {
      if (e.prefix) {
        auto taken = sink.begin_pieces(e.payload, e.length);
        if (!taken) return std::unexpected(std::move(taken).error());
        offered_ = true;
        if (*taken) {
          passing_ = e.length - e.payload.size();
          held_.clear();
          offered_ = false;
        }
        continue;
      }
    }
    auto payload = payload_of(e);
    if (!payload) return std::unexpected(std::move(payload).error());
    if (e.flags & kFlagEndStream) {
      if (auto done = end_stream(*payload); !done) return std::unexpected(std::move(done).error());
      return true;
    }
    if (auto taken = sink(*payload); !taken) return std::unexpected(std::move(taken).error());
    if (e.held) {
      held_.clear();  // its capacity serves the next cut envelope
      offered_ = false;
    }
  }
}

}  // namespace qb::fs
