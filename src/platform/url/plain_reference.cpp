// Plain relative references (see plain_reference.hpp).
//
// Why each byte is safe to copy as it is, in the parser's path state:
// - letters, digits and - . _ ~ ! $ & ' ( ) * + , ; = @ are outside the path
//   percent-encode set (C0 controls, space, " # < > ? ^ ` { } and every byte
//   above 0x7E), and only "." has a meaning there, as a whole dot segment;
// - "/" ends a segment, as it does in the base path the reference extends;
// - "%" followed by two hexadecimal digits is kept as written (the parser
//   neither decodes nor re-cases escapes), except "%2e", which the parser
//   reads as a dot inside dot segments ("%2e", ".%2E", ...): refused wherever
//   it is, which is simpler than finding out whether its segment is one.
// Refused besides: a leading "/" (replaces the base path), ":" (a reference
// such as "a:b" is an absolute URL with scheme "a"), and every byte the
// parser strips, drops, encodes or reads as "/" ("\"), "?" or "#".
#include "platform/url/plain_reference.hpp"

#include <array>
#include <cstddef>
#include <string_view>

namespace qb::url::detail {
namespace {

constexpr std::array<bool, 256> kPlainBytes = [] {
  std::array<bool, 256> plain{};
  for (int c = 'a'; c <= 'z'; ++c) plain[c] = true;
  for (int c = 'A'; c <= 'Z'; ++c) plain[c] = true;
  for (int c = '0'; c <= '9'; ++c) plain[c] = true;
  for (const char c : std::string_view("-._~!$&'()*+,;=@")) {
    plain[static_cast<unsigned char>(c)] = true;
  }
  return plain;
}();

bool is_hex_digit(char c) noexcept {
  return (c >= '0' && c <= '9') || ((c | 0x20) >= 'a' && (c | 0x20) <= 'f');
}

bool is_dot_segment(std::string_view segment) noexcept {
  return segment == "." || segment == "..";
}

// "%XX" at the start of `rest`, with two hexadecimal digits, and not an
// encoded dot.
bool is_plain_escape(std::string_view rest) noexcept {
  return rest.size() >= 3 && is_hex_digit(rest[1]) && is_hex_digit(rest[2]) &&
         !(rest[1] == '2' && (rest[2] | 0x20) == 'e');
}

}  // namespace

bool is_plain_reference(std::string_view reference) noexcept {
  if (reference.empty() || reference.front() == '/') return false;
  std::size_t segment_start = 0;
  for (std::size_t i = 0; i < reference.size(); ++i) {
    const char c = reference[i];
    if (c == '/') {
      if (is_dot_segment(reference.substr(segment_start, i - segment_start))) return false;
      segment_start = i + 1;
    } else if (c == '%') {
      if (!is_plain_escape(reference.substr(i))) return false;
      i += 2;
    } else if (!kPlainBytes[static_cast<unsigned char>(c)]) {
      return false;
    }
  }
  return !is_dot_segment(reference.substr(segment_start));
}

}  // namespace qb::url::detail
