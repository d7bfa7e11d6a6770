// UTF-8 decoding by the Unicode "maximal subpart" practice: an invalid
// sequence is the longest prefix of a well-formed sequence that is cut short
// (or a single byte that starts none). Lossy decoding replaces each such
// subpart by U+FFFD; validation reports where the first one starts and how
// long it is, or that the text ends in the middle of a sequence.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

namespace qb::text {

inline constexpr char32_t kReplacementCharacter = U'\uFFFD';

// One step of decoding at a position. When `valid`, `code_point` is the
// scalar value and `length` its byte count (1..4); otherwise `length` is the
// byte count of the maximal invalid subpart (1..3) and `incomplete` says that
// the bytes ran out before the sequence could be judged.
struct Utf8Step {
  char32_t code_point = 0;
  std::uint8_t length = 0;
  bool valid = false;
  bool incomplete = false;
};

// Requires pos < bytes.size().
Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos) noexcept;

// Where and how a byte sequence fails to be UTF-8. Text:
// "invalid utf-8 sequence of {error_len} bytes from index {valid_up_to}", or
// "incomplete utf-8 byte sequence from index {valid_up_to}" when the bytes
// end inside a sequence that was well-formed so far.
struct Utf8Error {
  std::size_t valid_up_to = 0;
  std::optional<std::uint8_t> error_len;

  std::string text() const;
  friend bool operator==(const Utf8Error&, const Utf8Error&) = default;
};

std::expected<void, Utf8Error> validate_utf8(std::string_view bytes) noexcept;

// Whether the bytes are UTF-8, without saying where they fail (the fast
// part of validate_utf8).
bool is_utf8(std::string_view bytes) noexcept;

namespace detail {
// validate_utf8 a byte at a time: validate_utf8 gives it the bytes that fail
// its fast check, for where and how. Tests hold the two against each other.
std::expected<void, Utf8Error> validate_utf8_reference(std::string_view bytes) noexcept;
}  // namespace detail

// Valid text comes back unchanged; each maximal invalid subpart becomes one
// U+FFFD.
std::string decode_utf8_lossy(std::string_view bytes);

// The lossy decoding of the longest start of `bytes` that is whole decoding
// steps and at most `max_bytes` long: a sequence (or invalid subpart) that
// would run past the limit is left out whole rather than split into
// replacement characters. `taken` is how many bytes were decoded.
struct LossyPrefix {
  std::string text;
  std::size_t taken = 0;
};
LossyPrefix decode_utf8_lossy_prefix(std::string_view bytes, std::size_t max_bytes);

// Appends the UTF-8 form of a scalar value (U+FFFD for a surrogate or a
// value above U+10FFFF).
void append_utf8(std::string& out, char32_t code_point);

// The same into `out`, which has room for four bytes; returns how many it
// wrote.
std::size_t encode_utf8(char32_t code_point, char* out) noexcept;

}  // namespace qb::text
