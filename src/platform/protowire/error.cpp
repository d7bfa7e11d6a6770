// The texts of the codec's failures.
#include "platform/protowire/error.hpp"

#include <format>

#include "platform/memory/budget.hpp"

namespace qb::pb {

// Picks the text by kind. Only InvalidWireType, WireTypeMismatch and InvalidEndGroup read the
// numeric members, so a failure of those kinds must fill `wire`, `expected` and `field`. Every
// other kind ignores them.
std::string DecodeError::text() const {
  switch (kind) {
    case DecodeErrorKind::UnexpectedEnd: return "unexpected end of buffer";
    case DecodeErrorKind::VarintTooLong: return "varint exceeded maximum length of 10 bytes";
    // `wire` holds the wire type met, so a tag refused by read_tag for wire type 6 reads "invalid
    // wire type: 6".
    case DecodeErrorKind::InvalidWireType: return std::format("invalid wire type: {}", wire);
    case DecodeErrorKind::InvalidFieldNumber: return "invalid field number";
    case DecodeErrorKind::MessageTooLarge:
      return "message length exceeds the 2 GiB size limit of Protocol Buffers";
    case DecodeErrorKind::WireTypeMismatch:
      return std::format("wire type mismatch on field {}: expected {}, got {}", field, expected,
                         wire);
    case DecodeErrorKind::InvalidUtf8: return "invalid UTF-8 in string field";
    case DecodeErrorKind::RecursionLimit: return "recursion limit exceeded";
    case DecodeErrorKind::InvalidEndGroup:
      return std::format("invalid end-group tag: field number {}", field);
    case DecodeErrorKind::UnknownFieldLimit: return "unknown field limit exceeded";
    case DecodeErrorKind::ElementMemoryLimit: return "element memory limit exceeded";
    // Uses the text defined with the memory budget.
    case DecodeErrorKind::ReplyMemoryLimit: return mem::kDecodedReplyLimitText;
  }
  // Reached only when `kind` holds a value outside the enumerators, since each enumerator returns
  // above.
  return "invalid Protocol Buffers message";
}

// `length` is saturated at 4294967295 by the size pass, so any larger message reports that number.
std::string EncodeError::text() const {
  return std::format("encoded message length {} exceeds the 2 GiB limit of Protocol Buffers",
                     length);
}

}  // namespace qb::pb
