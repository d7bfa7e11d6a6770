// Envelope framing and the checks of enveloped responses.
#include "file-service-client/envelope.hpp"

#include <algorithm>

#include "file-service-client/end_stream.hpp"
#include "platform/text/bounded.hpp"

namespace qb::fs {

namespace {

// Reads bytes 1 to 4 as a big-endian length, skipping the flags byte at 0; e.g. 00 00 01 00 gives
// 256. The caller must hold at least bytes 0 through 4.
std::uint32_t read_length(std::string_view at) {
  auto b = [&](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(at[i]));
  };
  return b(1) << 24 | b(2) << 16 | b(3) << 8 | b(4);
}

ConnectCallError too_large(std::uint64_t length, std::uint64_t limit) {
  return ConnectCallError(
      ConnectCode::ResourceExhausted,
      "message size " + std::to_string(length) + " exceeds limit " + std::to_string(limit));
}

ConnectCallError internal(std::string message) {
  return ConnectCallError(ConnectCode::Internal, std::move(message));
}

// A compressed payload through the response encoding: only "identity" is
// known, since no encoding is registered.
std::expected<std::string_view, ConnectCallError> decompress(
    std::string_view payload, const std::optional<std::string>& encoding,
    std::string_view missing_text) {
  // A missing content-encoding fails with the caller's text, and any encoding other than
  // "identity" fails as well; identity returns the payload unchanged.
  if (!encoding) return std::unexpected(internal(std::string(missing_text)));
  if (*encoding != "identity") {
    return std::unexpected(
        internal("unsupported compression encoding: " + text::bounded(*encoding)));
  }
  return payload;
}

std::expected<EndStream, ConnectCallError> read_end_stream(std::string_view payload) {
  // Only a malformed payload fails here; a well-formed END_STREAM that carries an error succeeds
  // and is left to the caller.
  auto end = parse_end_stream(payload);
  if (!end)
    return std::unexpected(
        internal("protocol error: malformed Connect END_STREAM JSON: " + end.error()));
  return std::move(*end);
}

}  // namespace

void append_envelope_header(std::string& out, std::uint8_t flags, std::uint32_t length) {
  // Writes the flags byte, then the length big-endian, the inverse of read_length; e.g. length 300
  // becomes 00 00 01 2C.
  const char header[kEnvelopeHeader] = {static_cast<char>(flags), static_cast<char>(length >> 24),
                                        static_cast<char>(length >> 16),
                                        static_cast<char>(length >> 8), static_cast<char>(length)};
  out.append(header, kEnvelopeHeader);
}

std::optional<std::string> visible_header(const http::Headers& headers, std::string_view name) {
  const http::Header* h = http::find_header(headers, name);
  if (h == nullptr) return std::nullopt;
  // Only tab and bytes 0x20 to 0x7E pass; a value with any other byte, such as a UTF-8 letter,
  // counts as absent.
  for (unsigned char c : h->value) {
    if (c != '\t' && (c < 0x20 || c > 0x7E)) return std::nullopt;
  }
  return h->value;
}

void ServerStreamReader::hold(std::string_view& frame, std::size_t want) {
  // Takes at most want bytes from the front of frame, so a short frame is drained entirely and
  // frame advances by what was taken.
  const std::size_t n = std::min(want, frame.size());
  held_.append(frame.data(), n);
  frame.remove_prefix(n);
}

std::expected<std::optional<ServerStreamReader::Envelope>, ConnectCallError>
ServerStreamReader::next_envelope(std::string_view& frame, bool offer_pieces) {
  // When nothing is buffered and a whole envelope is in this frame, the payload is a view into
  // frame itself with no copy, valid only while the frame's bytes live.
  if (held_.empty()) {
    if (frame.empty()) return std::nullopt;
    if (frame.size() >= kEnvelopeHeader) {
      const std::uint32_t length = read_length(frame);
      // The length is checked before waiting for the payload, so an oversized envelope fails as
      // soon as its header is seen.
      if (length > max_message_) return std::unexpected(too_large(length, max_message_));
      if (frame.size() - kEnvelopeHeader >= length) {
        Envelope e{static_cast<std::uint8_t>(frame[0]), frame.substr(kEnvelopeHeader, length),
                   false};
        frame.remove_prefix(kEnvelopeHeader + length);
        return e;
      }
    }
  }
  // An envelope cut by a frame's end: its header first (the length is judged
  // as soon as it is in), then its payload into a buffer of its size.
  if (held_.size() < kEnvelopeHeader) {
    // Takes only the missing header bytes and returns nothing until all of them are in, across as
    // many frames as needed.
    hold(frame, kEnvelopeHeader - held_.size());
    if (held_.size() < kEnvelopeHeader) return std::nullopt;
    const std::uint32_t length = read_length(held_);
    if (length > max_message_) return std::unexpected(too_large(length, max_message_));
  }
  // Computed on each call, because a later call arrives with the header already held and skips the
  // block above.
  const std::size_t whole = kEnvelopeHeader + read_length(held_);
  // An uncompressed envelope with flags 0 whose payload is longer than kPiecePrefix, while
  // offered_ is unset, is returned early with its first kPiecePrefix payload bytes, the two true
  // fields and its full payload length.
  if (offer_pieces && !offered_ && held_[0] == 0 && whole > kEnvelopeHeader + kPiecePrefix) {
    hold(frame, kEnvelopeHeader + kPiecePrefix - held_.size());
    if (held_.size() < kEnvelopeHeader + kPiecePrefix) return std::nullopt;
    return Envelope{0, std::string_view(held_).substr(kEnvelopeHeader), true, true,
                    whole - kEnvelopeHeader};
  }
  // Reserves the full size once, so the appends across frames do not reallocate.
  held_.reserve(whole);
  hold(frame, whole - held_.size());
  if (held_.size() < whole) return std::nullopt;
  // The payload views held_, so it is valid only until held_ changes; held_ is not cleared here.
  return Envelope{static_cast<std::uint8_t>(held_[0]),
                  std::string_view(held_).substr(kEnvelopeHeader), true};
}

std::expected<std::string_view, ConnectCallError> ServerStreamReader::payload_of(
    const Envelope& e) const {
  if (!(e.flags & kFlagCompressed)) return e.payload;
  return decompress(e.payload, encoding_,
                    "received compressed message without content-encoding header");
}

std::expected<void, ConnectCallError> ServerStreamReader::end_stream(std::string_view payload) {
  auto end = read_end_stream(payload);
  if (!end) return std::unexpected(std::move(end).error());
  // Trailers are stored even when the END_STREAM carries an error, before that error is returned.
  trailers_ = std::move(end->trailers);
  if (end->error) return std::unexpected(std::move(*end->error));
  return {};
}

ConnectCallError ServerStreamReader::ended_early() const {
  return internal("Connect streaming response ended without END_STREAM envelope");
}

std::expected<std::string, ConnectCallError> parse_client_stream_body(
    std::string_view body, const std::optional<std::string>& encoding, std::uint64_t max_message,
    http::Headers* trailers) {
  std::optional<std::string_view> data;
  bool ended = false;
  // Reads the envelopes in order; a valid body is exactly one data envelope and then an
  // END_STREAM. Fewer than the header's bytes at the end stop the loop quietly.
  while (body.size() >= kEnvelopeHeader) {
    const auto flags = static_cast<std::uint8_t>(body[0]);
    std::uint32_t length = read_length(body);
    // The length is checked before the payload is known to be present, so an oversized header
    // fails even in a truncated body.
    if (length > max_message) return std::unexpected(too_large(length, max_message));
    if (body.size() - kEnvelopeHeader < length) break;  // a partial envelope is ignored
    std::string_view payload = body.substr(kEnvelopeHeader, length);
    body.remove_prefix(kEnvelopeHeader + length);
    if (flags & kFlagEndStream) {
      if (flags & kFlagCompressed) {
        auto plain =
            decompress(payload, encoding, "received compressed END_STREAM without encoding header");
        if (!plain) return std::unexpected(std::move(plain).error());
        payload = *plain;
      }
      auto end = read_end_stream(payload);
      if (!end) return std::unexpected(std::move(end).error());
      // Trailers are written before the error check, so the caller gets them on failure too; bytes
      // after the END_STREAM are never read.
      if (trailers != nullptr) *trailers = end->trailers;
      if (end->error) return std::unexpected(std::move(*end->error));
      ended = true;
      break;
    }
    // A second data envelope fails at once, even if an END_STREAM follows.
    if (data) {
      return std::unexpected(ConnectCallError(
          ConnectCode::Unimplemented, "client streaming response contains multiple data messages"));
    }
    if (flags & kFlagCompressed) {
      auto plain =
          decompress(payload, encoding, "received compressed message without encoding header");
      if (!plain) return std::unexpected(std::move(plain).error());
      payload = *plain;
    }
    data = payload;
  }
  // An END_STREAM with no data before it reports no data messages; one data envelope without an
  // END_STREAM gives the internal error below.
  if (!data) {
    return std::unexpected(ConnectCallError(ConnectCode::Unimplemented,
                                            "client streaming response contains no data messages"));
  }
  if (!ended)
    return std::unexpected(
        internal("Connect streaming response ended without END_STREAM envelope"));
  // Copies the payload out, since data is a view into body.
  return std::string(*data);
}

}  // namespace qb::fs
