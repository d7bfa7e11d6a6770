// Which relative references resolve against a base by plain appending.
//
// Resolving "catalogs/main" against "https://h/api/" with the full URL
// parser costs thousands of instructions per request, while the result is
// just the base path followed by the reference. join_url takes that short
// road only for a reference shaped so that the parser would do nothing else.
#pragma once

#include <string_view>

namespace qb::url::detail {

// Whether the URL parser, resolving `reference` against an http(s) base
// whose path ends in "/" (no query, no fragment), would give the base path
// followed by `reference` unchanged: a non-empty path of ASCII letters,
// digits, "/" and punctuation the path state neither encodes nor gives a
// meaning to, with "%XX" escapes of two hexadecimal digits; no segment "."
// or "..", no encoded dot, and nothing that starts a scheme, query or
// fragment or stands for a separator (":", "?", "#", "\"). A reference that
// is not plain is still joined, by the parser.
bool is_plain_reference(std::string_view reference) noexcept;

}  // namespace qb::url::detail
