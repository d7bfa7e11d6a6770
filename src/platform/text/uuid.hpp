// UUIDs as text. Parsing accepts 32 hexadecimal digits, the hyphenated form
// 8-4-4-4-12, either of them between "{" and "}" or after "urn:uuid:", with
// digits in either case. Writing gives the 36-character hyphenated form in
// lower case.
//
// Failure texts (positions count bytes of the whole input from 1):
//   "invalid character: found `{}` at {}"
//   "invalid group count: expected 5, found {}"
//   "invalid group length in group {}: expected {}, found {}"  (groups 0..4)
//   "invalid length: found {}"                                 (input length)
//   "failed to parse a UUID"                                   (input not UTF-8)
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/text/error.hpp"

namespace qb::text {

struct Uuid {
  std::array<std::uint8_t, 16> bytes{};
  friend bool operator==(const Uuid&, const Uuid&) = default;
};

std::expected<Uuid, Error> parse_uuid(std::string_view text);

std::string uuid_text(const Uuid& uuid);

}  // namespace qb::text
