// The three binary payloads (Call, Execution, ExecutionValue) under the
// control plane's decoding rules and limits. A failed decode returns only
// the error (the PayloadDecodeError, whose text() the module reports).
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <type_traits>

#include "control-plane-proto/call.hpp"
#include "control-plane-proto/execution.hpp"
#include "control-plane-proto/execution_value.hpp"
#include "platform/protowire/decode.hpp"
#include "platform/protowire/encode.hpp"
#include "platform/protowire/error.hpp"

namespace qb::cp {

using PayloadDecodeError = pb::DecodeError;

template <class R>
concept Payload = std::is_same_v<R, Call> || std::is_same_v<R, Execution> ||
                  std::is_same_v<R, ExecutionValue>;

template <Payload R>
std::expected<std::string, pb::EncodeError> encode_payload(const R& record) {
  return pb::encode(record);
}

template <Payload R>
std::expected<R, PayloadDecodeError> decode_payload(std::string_view bytes) {
  return pb::decode<R>(bytes, pb::DecodeLimits{}, pb::kControlPlaneRules);
}

}  // namespace qb::cp
