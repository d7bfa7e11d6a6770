// UUID text (see uuid.hpp). Parsing takes the fast road for the accepted
// shapes; only a refused text is examined again, to say what is wrong with
// it.
#include "platform/text/uuid.hpp"

#include <format>
#include <optional>

#include "platform/text/hex.hpp"
#include "platform/text/utf8.hpp"

namespace qb::text {
namespace {

constexpr std::string_view kUrnPrefix = "urn:uuid:";
constexpr std::array<std::size_t, 5> kGroupLengths = {8, 4, 4, 4, 12};

// The digits of a simple (32) or hyphenated (36) body, or nothing.
std::optional<Uuid> parse_body(std::string_view body) {
  const bool hyphenated = body.size() == 36;
  if (!hyphenated && body.size() != 32) return std::nullopt;
  Uuid uuid;
  std::size_t pos = 0;
  for (std::size_t i = 0; i < 16; ++i) {
    if (hyphenated && (pos == 8 || pos == 13 || pos == 18 || pos == 23)) {
      if (body[pos] != '-') return std::nullopt;
      ++pos;
    }
    const int hi = hex_value(body[pos]);
    const int lo = hex_value(body[pos + 1]);
    if (hi < 0 || lo < 0) return std::nullopt;
    uuid.bytes[i] = static_cast<std::uint8_t>(hi * 16 + lo);
    pos += 2;
  }
  return uuid;
}

struct Framed {
  std::string_view body;
  std::size_t offset;  // bytes before the body
};

Framed unframe(std::string_view text) {
  if (text.size() >= 2 && text.front() == '{' && text.back() == '}') {
    return {text.substr(1, text.size() - 2), 1};
  }
  if (text.starts_with(kUrnPrefix)) return {text.substr(kUrnPrefix.size()), kUrnPrefix.size()};
  return {text, 0};
}

Error fail(std::string message) { return Error{std::move(message)}; }

// Why a text that parse_body refused is not a UUID: the first character that
// is neither a digit nor a hyphen; else a run of digits without hyphens of
// the wrong length; else a wrong number of groups; else the first group of
// the wrong length.
Error diagnose(std::string_view text, const Framed& framed) {
  if (!validate_utf8(text)) return fail("failed to parse a UUID");
  std::array<std::size_t, 5> group_sizes{};
  std::size_t groups = 1;
  std::size_t pos = 0;
  while (pos < framed.body.size()) {
    const char c = framed.body[pos];
    if (c == '-') {
      ++groups;
    } else if (hex_value(c) < 0) {
      const Utf8Step step = decode_utf8_step(framed.body, pos);
      return fail(std::format("invalid character: found `{}` at {}",
                              framed.body.substr(pos, step.length), framed.offset + pos + 1));
    } else if (groups <= group_sizes.size()) {
      ++group_sizes[groups - 1];
    }
    ++pos;
  }
  if (groups == 1) return fail(std::format("invalid length: found {}", text.size()));
  if (groups != 5) return fail(std::format("invalid group count: expected 5, found {}", groups));
  for (std::size_t g = 0; g < 5; ++g) {
    if (group_sizes[g] != kGroupLengths[g]) {
      return fail(std::format("invalid group length in group {}: expected {}, found {}", g,
                              kGroupLengths[g], group_sizes[g]));
    }
  }
  // Five groups of the right lengths always parse.
  return fail("failed to parse a UUID");
}

}  // namespace

std::expected<Uuid, Error> parse_uuid(std::string_view text) {
  const Framed framed = unframe(text);
  if (auto uuid = parse_body(framed.body)) return *uuid;
  return std::unexpected(diagnose(text, framed));
}

std::string uuid_text(const Uuid& uuid) {
  std::string out;
  out.reserve(36);
  for (std::size_t i = 0; i < 16; ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) out += '-';
    out += kLowerHexDigits[uuid.bytes[i] >> 4];
    out += kLowerHexDigits[uuid.bytes[i] & 0xF];
  }
  return out;
}

}  // namespace qb::text
