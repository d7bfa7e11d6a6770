// base64 (RFC 4648) for bytes in JSON.
//
// Writing: the standard alphabet (A-Z a-z 0-9 + /) with "=" padding to a
// multiple of four characters.
//
// Reading: the standard alphabet first and, if that fails, the URL-safe one
// (- and _ in place of + and /). Padding may be present or left out; the
// unused low bits of the last character are ignored; any other character,
// whitespace included, is refused. When both alphabets fail, the error is
// the standard alphabet's:
//   "Invalid symbol {}, offset {}."  a byte (its value) outside the alphabet,
//                                    or "=" followed by something else
//   "Invalid input length: {}"       a last group of one character (the
//                                    input's length)
//   "Invalid padding"                "=" where no padding belongs, or the
//                                    wrong number of "="
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/text/error.hpp"

namespace qb::text {

std::string base64_encode(std::string_view bytes);

std::expected<std::string, Error> base64_decode(std::string_view text);

namespace detail {
// The byte-at-a-time decoder by the rules above: base64_decode gives it the
// texts its fast decoder refuses, for the verdict and the error's words.
// Tests hold the two against each other.
std::expected<std::string, Error> base64_decode_reference(std::string_view text);
}  // namespace detail

}  // namespace qb::text
