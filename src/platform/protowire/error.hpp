// Failures of the binary codec, each with the text that reaches users.
//
// Decoding fails with one DecodeError (the first problem met); encoding only
// refuses a message of 2 GiB or more.
#pragma once

#include <cstdint>
#include <string>

namespace qb::pb {

enum class DecodeErrorKind : std::uint8_t {
  UnexpectedEnd,        // "unexpected end of buffer"
  VarintTooLong,        // "varint exceeded maximum length of 10 bytes"
  InvalidWireType,      // "invalid wire type: {wire}"
  InvalidFieldNumber,   // "invalid field number"
  MessageTooLarge,      // a nested length of 2 GiB or more
  WireTypeMismatch,     // "wire type mismatch on field {field}: expected {expected}, got {wire}"
  InvalidUtf8,          // "invalid UTF-8 in string field"
  RecursionLimit,       // "recursion limit exceeded"
  InvalidEndGroup,      // "invalid end-group tag: field number {field}"
  UnknownFieldLimit,    // "unknown field limit exceeded"
  ElementMemoryLimit,   // "element memory limit exceeded"
  ReplyMemoryLimit,     // the decoded reply's memory budget is spent (memory/budget.hpp)
};

struct DecodeError {
  DecodeErrorKind kind = DecodeErrorKind::UnexpectedEnd;
  std::uint32_t field = 0;     // the field number, where the kind names one
  std::uint32_t expected = 0;  // the declared wire type (mismatch)
  std::uint32_t wire = 0;      // the wire type met

  std::string text() const;
  friend bool operator==(const DecodeError&, const DecodeError&) = default;
};

// The refusal of a message whose encoding would take 2 GiB or more.
struct EncodeError {
  std::uint64_t length = 0;  // the encoded length, saturated at 4294967295

  std::string text() const;
  friend bool operator==(const EncodeError&, const EncodeError&) = default;
};

// 2^31: the largest message (and nested message) length is one less.
inline constexpr std::uint64_t kMaxMessageLength = std::uint64_t{1} << 31;

}  // namespace qb::pb
