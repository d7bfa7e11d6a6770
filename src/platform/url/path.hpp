// Confining request arguments to their place in a request path.
//
// Clients format paths such as "catalogs/{}" and join them to the base URL;
// the URL parser then gives meaning to "/", "\", "?", "#" and dot segments
// inside an argument, so a name could reach another resource. These helpers
// encode an argument first. They change nothing the parser would not have
// percent-encoded itself, so every ordinary name sends the same bytes.
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/text/error.hpp"

namespace qb::url {

// One path segment from one argument (Unity Catalog names): "/", "\", "?",
// "#", "%", C0 controls and space become %XX (upper-case hexadecimal), so a
// name is always a name, never pre-encoded text ("50%" goes out as "50%25");
// everything else stays, for the join to encode as usual. An argument that
// is a dot segment ("." or "..", also written with %2e in either case) is
// refused: "path argument `{}` is a dot segment", with the argument.
std::expected<std::string, qb::text::Error> encode_path_segment(std::string_view argument);

// A resource name that is a path by design ("workspaces/w/runs/r", for the
// control plane): "/" stays a separator, while "?", "#" and space become %XX,
// so the name cannot start a query or a fragment. Refused: a name holding a
// dot segment, also once its percent-escapes are decoded (as a server that
// decodes before routing reads it), and a name holding a control character
// (the parser would silently drop a tab or newline): "resource name {} holds
// a dot segment" / "... holds a control character", with the name quoted.
std::expected<std::string, qb::text::Error> encode_resource_name(std::string_view name);

}  // namespace qb::url
