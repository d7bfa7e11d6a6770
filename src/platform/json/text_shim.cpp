// Interim stand-ins for text primitives; see text_shim.hpp.
#include "platform/json/text_shim.hpp"

#include <array>
#include <cstdint>
#include <format>

#include "platform/json/shortest.hpp"

namespace qb::json::detail {

namespace {

constexpr char kStandard[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// The URL-safe alphabet differs from the standard one only in its last two symbols.
constexpr char kUrlSafe[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Every byte outside the alphabet maps to -1, including '=', which neither alphabet contains.
constexpr std::array<std::int8_t, 256> table_of(const char* alphabet) {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  for (int i = 0; i < 64; ++i) t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}

std::expected<std::string, std::string> decode_with(std::string_view text,
                                                    const std::array<std::int8_t, 256>& table) {
  std::size_t len = text.size();
  std::size_t padding = 0;
  // Strips at most two trailing '=' characters; any further '=' stays in the text and fails the
  // symbol check as "Invalid padding".
  while (padding < 2 && len > 0 && text[len - 1] == '=') {
    --len;
    ++padding;
  }
  for (std::size_t i = 0; i < len; ++i) {
    auto c = static_cast<unsigned char>(text[i]);
    if (table[c] < 0) {
      if (c == '=') return std::unexpected(std::string("Invalid padding"));
      return std::unexpected(std::format("Invalid symbol {}, offset {}.", c, i));
    }
  }
  // A remainder of one symbol carries only six bits, less than a byte.
  if (len % 4 == 1) return std::unexpected(std::format("Invalid input length: {}", text.size()));
  // Padding is optional, but when present the padded length must be a multiple of four.
  if (padding > 0 && (len + padding) % 4 != 0) return std::unexpected(std::string("Invalid padding"));
  std::string out;
  out.reserve(len / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  // Each symbol adds six bits and a byte leaves as soon as eight are held; older bits only shift
  // out of acc, and the two or four left at the end are dropped.
  for (std::size_t i = 0; i < len; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out += static_cast<char>((acc >> bits) & 0xFF);
    }
  }
  return out;
}

}  // namespace

void encode_base64(std::string& out, std::string_view data) {
  std::size_t i = 0;
  auto byte = [&](std::size_t k) { return static_cast<std::uint32_t>(static_cast<unsigned char>(data[k])); };
  for (; i + 3 <= data.size(); i += 3) {
    std::uint32_t v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    out += kStandard[v >> 18];
    out += kStandard[(v >> 12) & 63];
    out += kStandard[(v >> 6) & 63];
    out += kStandard[v & 63];
  }
  // A one-byte tail writes two symbols and "==", a two-byte tail three symbols and "=", so four
  // bytes encode to eight symbols.
  if (std::size_t rest = data.size() - i; rest > 0) {
    std::uint32_t v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0);
    out += kStandard[v >> 18];
    out += kStandard[(v >> 12) & 63];
    out += rest == 2 ? kStandard[(v >> 6) & 63] : '=';
    out += '=';
  }
}

std::expected<std::string, std::string> decode_base64(std::string_view text) {
  static constexpr auto standard = table_of(kStandard);
  static constexpr auto url_safe = table_of(kUrlSafe);
  auto first = decode_with(text, standard);
  if (first) return first;
  if (auto second = decode_with(text, url_safe)) return second;
  // When both alphabets fail, the standard attempt's error is the one returned.
  return first;
}

void append_debug_quoted(std::string& out, std::string_view text) {
  out += '"';
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\0': out += "\\0"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += std::format("\\u{{{:x}}}", c);
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}

void append_float_display(std::string& out, double value) {
  ShortestDecimal d = shortest_decimal(value);
  if (d.negative) out += '-';
  // A negative exponent puts zeros after the point: 0.05 has digits "5" and exponent -2, printing
  // "0." then one zero then "5".
  if (d.exponent < 0) {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out.append(d.digits, static_cast<std::size_t>(d.count));
    return;
  }
  int integer_digits = d.exponent + 1;
  // Pads with zeros past the significant digits: 1500 has digits "15" and exponent 3, printing
  // "1500" and then ".0"; 12.5 prints "12" then ".5".
  for (int i = 0; i < integer_digits; ++i) out += i < d.count ? d.digits[i] : '0';
  if (d.count > integer_digits) {
    out += '.';
    out.append(d.digits + integer_digits, static_cast<std::size_t>(d.count - integer_digits));
  } else {
    out += ".0";
  }
}

}  // namespace qb::json::detail
