// Reading a download's message where it lies: the usual DownloadFileResponse
// holds its chunk field and nothing else, so its chunk is the message's
// bytes after one tag and one length. Seeing that takes a few bytes of the
// message, not a decode, and the chunk can then be taken as a view (or
// passed on piece by piece as the network delivers it) instead of being
// copied into a decoded message first. Any other shape is left to the
// decoder, which judges it exactly as it judges every message.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb::fs {

// The chunk's bytes within `head`, the first bytes of an encoded
// DownloadFileResponse of `length` bytes, when the message is one chunk
// field and nothing else; nothing otherwise (or when `head` is too short to
// tell).
std::optional<std::string_view> lone_chunk_head(std::string_view head, std::uint64_t length);

// The chunk of a whole encoded message that is one chunk field and nothing else.
inline std::optional<std::string_view> lone_chunk(std::string_view message) {
  return lone_chunk_head(message, message.size());
}

}  // namespace qb::fs
