// UTF-8 decoding by the table of well-formed byte sequences of the Unicode
// Standard (chapter 3): the second byte's range depends on the first byte,
// which is what rules out overlong forms, surrogates and values past U+10FFFF.
#include "platform/text/utf8.hpp"

#include <algorithm>
#include <format>

#include <simdutf.h>

namespace qb::text {
namespace {

// Holds the total length of the sequence the byte starts and the allowed range of the second byte.
// Bytes after the second are always 0x80..0xBF.
struct Lead {
  std::uint8_t length;  // 0: not a lead byte
  std::uint8_t second_lo, second_hi;
};

constexpr Lead lead_of(std::uint8_t b) noexcept {
  if (b < 0x80) return {1, 0, 0};
  // The bytes 0x80..0xBF are continuation bytes. 0xC0 and 0xC1 could only start overlong two-byte
  // forms.
  if (b < 0xC2) return {0, 0, 0};
  if (b < 0xE0) return {2, 0x80, 0xBF};
  // The special second-byte ranges are E0 from A0 (no overlong three-byte forms), ED up to 9F (no
  // surrogates), F0 from 90 (no overlong four-byte forms) and F4 up to 8F (nothing past U+10FFFF).
  // Bytes F5 and above start nothing.
  if (b == 0xE0) return {3, 0xA0, 0xBF};
  if (b == 0xED) return {3, 0x80, 0x9F};
  if (b < 0xF0) return {3, 0x80, 0xBF};
  if (b == 0xF0) return {4, 0x90, 0xBF};
  if (b < 0xF4) return {4, 0x80, 0xBF};
  if (b == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

}  // namespace

Utf8Step decode_utf8_step(std::string_view bytes, std::size_t pos) noexcept {
  const auto b0 = static_cast<std::uint8_t>(bytes[pos]);
  const Lead lead = lead_of(b0);
  if (lead.length == 1) return {b0, 1, true, false};
  // A byte that starts nothing is a one-byte invalid subpart, never incomplete.
  if (lead.length == 0) return {0, 1, false, false};

  // The mask keeps the lead byte's payload bits: 0x1F, 0x0F or 0x07 for lengths 2, 3 and 4. For E2
  // 82 AC: 0xE2&0x0F = 2, then (2<<6)|0x02 = 0x82, then (0x82<<6)|0x2C = 0x20AC.
  char32_t cp = b0 & (0xFF >> (lead.length + 1));
  for (std::uint8_t i = 1; i < lead.length; ++i) {
    // When the bytes run out after i bytes of a sequence that is well-formed so far, the result is
    // an incomplete subpart of length i.
    if (pos + i >= bytes.size()) return {0, i, false, true};
    const auto b = static_cast<std::uint8_t>(bytes[pos + i]);
    const std::uint8_t lo = i == 1 ? lead.second_lo : 0x80;
    const std::uint8_t hi = i == 1 ? lead.second_hi : 0xBF;
    // An out-of-range byte ends the subpart just before itself. For E0 80, 0x80 is below A0, so
    // the subpart has length 1.
    if (b < lo || b > hi) return {0, i, false, false};
    cp = (cp << 6) | (b & 0x3F);
  }
  return {cp, lead.length, true, false};
}

std::string Utf8Error::text() const {
  if (error_len) {
    return std::format("invalid utf-8 sequence of {} bytes from index {}", *error_len, valid_up_to);
  }
  return std::format("incomplete utf-8 byte sequence from index {}", valid_up_to);
}

bool is_utf8(std::string_view bytes) noexcept {
  return simdutf::validate_utf8(bytes.data(), bytes.size());
}

std::expected<void, Utf8Error> validate_utf8(std::string_view bytes) noexcept {
  // The fast check covers the whole input. Only input that fails it is scanned again, byte by
  // byte, to find where and how it fails.
  if (is_utf8(bytes)) return {};
  return detail::validate_utf8_reference(bytes);
}

std::expected<void, Utf8Error> detail::validate_utf8_reference(std::string_view bytes) noexcept {
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    if (static_cast<std::uint8_t>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Step step = decode_utf8_step(bytes, pos);
    if (!step.valid) {
      Utf8Error error{.valid_up_to = pos};
      // An incomplete step leaves error_len empty, which selects the "incomplete" text.
      if (!step.incomplete) error.error_len = step.length;
      return std::unexpected(error);
    }
    pos += step.length;
  }
  return {};
}

std::string decode_utf8_lossy(std::string_view bytes) {
  return decode_utf8_lossy_prefix(bytes, bytes.size()).text;
}

LossyPrefix decode_utf8_lossy_prefix(std::string_view bytes, std::size_t max_bytes) {
  const std::size_t end = std::min(bytes.size(), max_bytes);
  LossyPrefix out;
  out.text.reserve(end);
  std::size_t pos = 0;
  while (pos < end) {
    const Utf8Step step = decode_utf8_step(bytes, pos);
    // Steps are decoded against all of `bytes`, so a step that crosses `end` is recognized whole.
    // For "a" E2 82 AC with limit 3, the step at 1 has length 3 > 2, so the result is "a" with
    // taken 1.
    if (step.length > end - pos) break;
    if (step.valid) {
      // Valid sequences are copied from the input as they are.
      out.text.append(bytes.substr(pos, step.length));
    } else {
      append_utf8(out.text, kReplacementCharacter);
    }
    pos += step.length;
  }
  out.taken = pos;
  return out;
}

std::size_t encode_utf8(char32_t cp, char* out) noexcept {
  // Surrogates and values above U+10FFFF are replaced, so the output is always well-formed UTF-8.
  if ((cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) cp = kReplacementCharacter;
  if (cp < 0x80) {
    out[0] = static_cast<char>(cp);
    return 1;
  }
  if (cp < 0x800) {
    out[0] = static_cast<char>(0xC0 | (cp >> 6));
    out[1] = static_cast<char>(0x80 | (cp & 0x3F));
    return 2;
  }
  if (cp < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (cp >> 12));
    out[1] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (cp & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (cp >> 18));
  out[1] = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (cp & 0x3F));
  return 4;
}

void append_utf8(std::string& out, char32_t cp) {
  char bytes[4];
  // Only the count that encode_utf8 returns is appended from the local buffer.
  out.append(bytes, encode_utf8(cp, bytes));
}

}  // namespace qb::text
