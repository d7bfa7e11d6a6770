// The file service's binary codec: the generic wire runtime with this
// service's decoding rules and limits, so that every caller decodes a
// file-service message the same way.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "file-service-proto/messages.hpp"
#include "platform/protowire/decode.hpp"
#include "platform/protowire/encode.hpp"
#include "platform/protowire/limits.hpp"
#include "platform/record/debug_text.hpp"

namespace qb::fs {

// The limits every file-service call decodes its responses with.
inline constexpr pb::DecodeLimits kDecodeLimits{
    .depth = 100, .unknown_fields = 1'000'000, .element_memory = 33'554'432};

template <class M>
std::expected<std::string, pb::EncodeError> encode_message(const M& message) {
  return pb::encode(message);
}

// Decodes one message; a failed decode hands on nothing of it. A body of
// 2 GiB or more is refused before it is looked at.
template <class M>
std::expected<M, pb::DecodeError> decode_message(std::string_view bytes,
                                                 pb::DecodeLimits limits = kDecodeLimits) {
  if (bytes.size() >= pb::kMaxMessageLength) {
    return std::unexpected(pb::DecodeError{pb::DecodeErrorKind::MessageTooLarge});
  }
  return pb::decode<M>(bytes, limits, pb::kFileServiceRules);
}

template <class M>
std::string debug_text(const M& message) {
  return rec::debug_text(message);
}

}  // namespace qb::fs
