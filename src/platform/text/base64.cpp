// base64 (see base64.hpp).
#include "platform/text/base64.hpp"

#include <array>
#include <cstdint>
#include <format>

namespace qb::text {
namespace {

constexpr std::string_view kStandard =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr std::string_view kUrlSafe =
    "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

using DecodeTable = std::array<std::int8_t, 256>;  // -1: not in the alphabet

constexpr DecodeTable decode_table(std::string_view alphabet) {
  DecodeTable table{};
  table.fill(-1);
  for (std::size_t i = 0; i < alphabet.size(); ++i) {
    table[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}

constexpr DecodeTable kStandardTable = decode_table(kStandard);
constexpr DecodeTable kUrlSafeTable = decode_table(kUrlSafe);

std::expected<std::string, Error> decode_with(std::string_view text, const DecodeTable& table) {
  const std::size_t data_end = std::min(text.find('='), text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i]);
    if (i < data_end ? table[byte] < 0 : byte != '=') {
      return std::unexpected(Error{std::format("Invalid symbol {}, offset {}.", byte, i)});
    }
  }
  const std::size_t tail = data_end % 4;
  if (tail == 1)
    return std::unexpected(Error{std::format("Invalid input length: {}", text.size())});
  const std::size_t padding = text.size() - data_end;
  if (padding != 0 && (tail == 0 || padding != 4 - tail)) {
    return std::unexpected(Error{"Invalid padding"});
  }

  std::string out;
  out.reserve(data_end / 4 * 3 + 2);
  std::uint32_t acc = 0;
  int bits = 0;
  for (std::size_t i = 0; i < data_end; ++i) {
    acc = (acc << 6) | static_cast<std::uint32_t>(table[static_cast<unsigned char>(text[i])]);
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>((acc >> bits) & 0xFF));
    }
  }
  // The bits left over (2 or 4) are the unused low bits of the last
  // character: ignored.
  return out;
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  std::size_t i = 0;
  auto at = [&](std::size_t k) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[k]));
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const std::uint32_t v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out += kStandard[(v >> shift) & 0x3F];
  }
  const std::size_t rest = bytes.size() - i;
  if (rest != 0) {
    const std::uint32_t v = at(i) << 16 | (rest == 2 ? at(i + 1) << 8 : 0);
    out += kStandard[(v >> 18) & 0x3F];
    out += kStandard[(v >> 12) & 0x3F];
    out += rest == 2 ? kStandard[(v >> 6) & 0x3F] : '=';
    out += '=';
  }
  return out;
}

std::expected<std::string, Error> base64_decode(std::string_view text) {
  auto standard = decode_with(text, kStandardTable);
  if (standard) return standard;
  if (auto url_safe = decode_with(text, kUrlSafeTable)) return url_safe;
  return standard;
}

}  // namespace qb::text
