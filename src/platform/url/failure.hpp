// Why the parser refused an input (internal to the URL layer).
//
// Under the URL Standard only a few steps of the basic URL parser can fail:
// a reference without a scheme and without a usable base, an authority whose
// host is missing, a host the host parser refuses (IPv6, opaque host, IDNA,
// forbidden domain code points, IPv4) and a port that is not a number up to
// 65535. Everything else (paths, queries, fragments, credentials) is
// percent-encoded, never refused. So once ada has refused an input, this
// code walks the parser's states far enough to find the scheme, the base's
// role and the authority, and runs the host and port checks of the standard
// on the parts, in the parser's order: the first failing step gives the
// reason. The host checks use ada's own IDNA, forbidden-code-point and
// address parsing, so the verdict agrees with the parser that refused.
#pragma once

#include <optional>
#include <string_view>

#include "platform/url/url_error.hpp"

namespace qb::url::detail {

// What the parser knows of the base URL of a join.
struct BaseInfo {
  std::string_view scheme;
  bool has_opaque_path = false;
};

// The reason of a failed parse of `input` (against `base` when not null), or
// nothing when no step of the standard can be seen to fail.
std::optional<UrlErrorKind> find_failure(std::string_view input, const BaseInfo* base);

// The host parser's reason for refusing `host` (special: the scheme is one of
// the special schemes, whose hosts are domains or addresses; otherwise the
// host is opaque), or nothing when it accepts it.
std::optional<UrlErrorKind> host_failure(std::string_view host, bool special);

}  // namespace qb::url::detail
