// base64 (see base64.hpp).
#include "platform/text/base64.hpp"

#include <array>
#include <cstdint>
#include <format>

#include <simdutf.h>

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

// The bytes a text of `data` alphabet characters (padding left out) decodes
// to; a remainder of one character decodes to nothing (and is refused).
constexpr std::size_t decoded_size(std::size_t data) {
  return data / 4 * 3 + (data % 4 == 0 ? 0 : data % 4 - 1);
}

struct Fast {
  bool decoded;
  simdutf::result result;  // simdutf's own verdict
};

// simdutf's decoding into `out`, taken only where it agrees with our rules.
// It accepts what we accept (one alphabet, padding optional, at most two
// "=" and only to complete the last group, unused low bits ignored) but
// also skips ASCII white space anywhere, padding included. A text that it
// decodes without skipping anything writes exactly decoded_size of its
// length less its trailing "="; one character skipped leaves fewer
// characters of data and so fewer bytes, unless that length leaves a
// remainder of one, which we refuse anyway. So success with the exact size
// is our success, and anything else goes to the reference decoder.
Fast decode_fast(std::string_view text, simdutf::base64_options alphabet, std::string& out) {
  std::size_t padding = 0;
  while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=') {
    ++padding;
  }
  const std::size_t data = text.size() - padding;
  simdutf::result result{};
  out.resize_and_overwrite(
      simdutf::maximal_binary_length_from_base64(text.data(), text.size()),
      [&](char* buffer, std::size_t) {
        result = simdutf::base64_to_binary(text.data(), text.size(), buffer, alphabet,
                                           simdutf::loose);
        return result.error == simdutf::SUCCESS ? result.count : 0;
      });
  const bool decoded = result.error == simdutf::SUCCESS && data % 4 != 1 &&
                       result.count == decoded_size(data);
  return {decoded, result};
}

}  // namespace

std::string base64_encode(std::string_view bytes) {
  const std::size_t size = simdutf::base64_length_from_binary(bytes.size(), simdutf::base64_default);
  std::string out;
  out.resize_and_overwrite(size, [&](char* buffer, std::size_t) {
    return simdutf::binary_to_base64(bytes.data(), bytes.size(), buffer, simdutf::base64_default);
  });
  return out;
}

std::expected<std::string, Error> base64_decode(std::string_view text) {
  std::string out;
  const Fast standard = decode_fast(text, simdutf::base64_default, out);
  if (standard.decoded) return out;
  // URL-safe text fails the standard alphabet at its first '-' or '_': only
  // then is the other alphabet worth a pass. Every other failure is judged,
  // and worded, by the reference decoder.
  if (standard.result.error == simdutf::INVALID_BASE64_CHARACTER &&
      standard.result.count < text.size() &&
      (text[standard.result.count] == '-' || text[standard.result.count] == '_') &&
      decode_fast(text, simdutf::base64_url, out).decoded) {
    return out;
  }
  return detail::base64_decode_reference(text);
}

std::expected<std::string, Error> detail::base64_decode_reference(std::string_view text) {
  auto standard = decode_with(text, kStandardTable);
  if (standard) return standard;
  if (auto url_safe = decode_with(text, kUrlSafeTable)) return url_safe;
  return standard;
}

}  // namespace qb::text
