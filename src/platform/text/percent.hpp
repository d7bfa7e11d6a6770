// Percent-decoding of the URL Standard: "%" and two hexadecimal digits (either
// case) become the byte they name; a "%" not followed by two hexadecimal
// digits stays as it is, and so does every other byte ("+" included). The
// result is bytes, which need not be UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qb::text {

std::string percent_decode(std::string_view text);

}  // namespace qb::text
