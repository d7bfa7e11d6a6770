// Finding the failing step of the URL Standard's basic URL parser (see
// failure.hpp). The state names in the comments are the standard's.
#include "platform/url/failure.hpp"

#include <ada.h>

#include <algorithm>
#include <array>
#include <string>

#include "platform/text/hex.hpp"
#include "platform/text/percent.hpp"
#include "platform/text/utf8.hpp"

namespace qb::url::detail {
namespace {

using Kind = UrlErrorKind;
using Verdict = std::optional<Kind>;

constexpr bool is_alpha(char c) noexcept { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_slash(char c) noexcept { return c == '/' || c == '\\'; }

bool is_special(std::string_view scheme) {
  constexpr std::array<std::string_view, 6> kSpecial = {"ftp",   "file", "http",
                                                        "https", "ws",   "wss"};
  return std::ranges::find(kSpecial, scheme) != kSpecial.end();
}

// The input as the parser reads it: leading and trailing C0 controls and
// spaces trimmed, every tab and newline removed.
std::string prepare(std::string_view input) {
  const auto is_c0_or_space = [](char c) { return static_cast<unsigned char>(c) <= 0x20; };
  while (!input.empty() && is_c0_or_space(input.front())) input.remove_prefix(1);
  while (!input.empty() && is_c0_or_space(input.back())) input.remove_suffix(1);
  std::string out;
  out.reserve(input.size());
  for (char c : input) {
    if (c != '\t' && c != '\n' && c != '\r') out += c;
  }
  return out;
}

// "ends in a number" of the standard: the last label (a single trailing dot
// aside) is all digits, or "0x"/"0X" followed by hexadecimal digits.
bool ends_in_a_number(std::string_view domain) {
  if (domain.ends_with('.') && domain.size() > 1) domain.remove_suffix(1);
  const auto dot = domain.rfind('.');
  const std::string_view last = dot == std::string_view::npos ? domain : domain.substr(dot + 1);
  if (last.empty()) return false;
  if (std::ranges::all_of(last, is_digit)) return true;
  if (last.size() >= 2 && last[0] == '0' && (last[1] | 0x20) == 'x') {
    return std::ranges::all_of(last.substr(2), [](char c) { return qb::text::hex_value(c) >= 0; });
  }
  return false;
}

Verdict port_failure(std::string_view port) {
  if (!std::ranges::all_of(port, is_digit)) return Kind::InvalidPort;
  const auto first = port.find_first_not_of('0');
  if (first != std::string_view::npos &&
      (port.size() - first > 5 || std::stoul(std::string(port.substr(first))) > 65535)) {
    return Kind::InvalidPort;
  }
  return std::nullopt;
}

// Authority state from `s[pos]`, then host state and port state.
Verdict authority_failure(std::string_view s, std::size_t pos, bool special) {
  std::size_t end = pos;
  while (end < s.size() && s[end] != '/' && s[end] != '?' && s[end] != '#' &&
         !(special && s[end] == '\\')) {
    ++end;
  }
  std::string_view host_and_port = s.substr(pos, end - pos);
  if (const auto at = host_and_port.rfind('@'); at != std::string_view::npos) {
    host_and_port.remove_prefix(at + 1);
    if (host_and_port.empty()) return Kind::EmptyHost;
  }
  bool in_brackets = false;
  std::size_t colon = std::string_view::npos;
  for (std::size_t i = 0; i < host_and_port.size() && colon == std::string_view::npos; ++i) {
    const char c = host_and_port[i];
    if (c == '[') in_brackets = true;
    if (c == ']') in_brackets = false;
    if (c == ':' && !in_brackets) colon = i;
  }
  const std::string_view host = host_and_port.substr(0, colon);
  if (host.empty()) {
    // An empty host is refused before a port and in every special URL;
    // a non-special URL may have one (foo:///x).
    if (colon != std::string_view::npos || special) return Kind::EmptyHost;
  } else if (auto failure = host_failure(host, special)) {
    return failure;
  }
  if (colon != std::string_view::npos) return port_failure(host_and_port.substr(colon + 1));
  return std::nullopt;
}

// Special authority ignore slashes state: any run of "/" and "\" leads to
// the authority.
Verdict after_slashes(std::string_view s, std::size_t pos, bool special) {
  while (pos < s.size() && is_slash(s[pos])) ++pos;
  return authority_failure(s, pos, special);
}

// File state and file slash state, then file host state: "file://X/" parses
// X as a host unless it is a Windows drive letter ("C:", "c|") or empty.
Verdict file_failure(std::string_view s, std::size_t pos) {
  if (pos >= s.size() || !is_slash(s[pos])) return std::nullopt;
  ++pos;
  if (pos >= s.size() || !is_slash(s[pos])) return std::nullopt;
  ++pos;
  std::size_t end = pos;
  while (end < s.size() && !is_slash(s[end]) && s[end] != '?' && s[end] != '#') ++end;
  const std::string_view host = s.substr(pos, end - pos);
  if (host.empty()) return std::nullopt;
  if (host.size() == 2 && is_alpha(host[0]) && (host[1] == ':' || host[1] == '|')) {
    return std::nullopt;
  }
  return host_failure(host, true);
}

// Relative state and relative slash state of a reference without a scheme
// (or with the base's special scheme): only "//" (and "\\", "/\"... in a
// special URL) leads to an authority; everything else takes the base's.
Verdict relative_failure(std::string_view s, std::size_t pos, bool special) {
  if (pos >= s.size() || !(s[pos] == '/' || (special && s[pos] == '\\'))) return std::nullopt;
  ++pos;
  if (pos < s.size() && special && is_slash(s[pos])) return after_slashes(s, pos + 1, special);
  if (pos < s.size() && s[pos] == '/') return authority_failure(s, pos + 1, special);
  return std::nullopt;
}

}  // namespace

Verdict host_failure(std::string_view host, bool special) {
  // A bracketed host is an IPv6 address or nothing.
  if (host.starts_with('[') && !host.ends_with(']')) return Kind::InvalidIpv6Address;
  if (host.starts_with('[') || !special) {
    // The host alone, in a URL of the same kind: it holds none of the
    // characters that end a host (a ":" only inside the brackets), so the
    // parser judges just the host. An opaque host fails only on a
    // forbidden host code point.
    if (ada::can_parse(std::string(special ? "http://" : "foo://") + std::string(host) + "/")) {
      return std::nullopt;
    }
    return host.starts_with('[') ? Kind::InvalidIpv6Address : Kind::InvalidDomainCharacter;
  }
  // Domain: percent-decode, UTF-8 decode with replacement, domain to ASCII
  // (whose empty result also counts as a failure), forbidden domain code
  // points, then the IPv4 parser for a domain that ends in a number.
  const std::string domain = qb::text::decode_utf8_lossy(qb::text::percent_decode(host));
  const std::string ascii = ada::idna::to_ascii(domain);
  if (ascii.empty()) return Kind::IdnaError;
  if (ada::idna::contains_forbidden_domain_code_point(ascii)) return Kind::InvalidDomainCharacter;
  if (ends_in_a_number(ascii) && !ada::can_parse("http://" + ascii + "/")) {
    return Kind::InvalidIpv4Address;
  }
  return std::nullopt;
}

Verdict find_failure(std::string_view input, const BaseInfo* base) {
  const std::string s = prepare(input);

  // Scheme start state and scheme state: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ) ":".
  std::size_t colon = 0;
  if (!s.empty() && is_alpha(s[0])) {
    colon = 1;
    while (colon < s.size() && (is_alpha(s[colon]) || is_digit(s[colon]) || s[colon] == '+' ||
                                s[colon] == '-' || s[colon] == '.')) {
      ++colon;
    }
    if (colon == s.size() || s[colon] != ':') colon = 0;
  }

  if (colon == 0) {
    // No scheme state.
    if (base == nullptr) return Kind::RelativeUrlWithoutBase;
    if (base->has_opaque_path) {
      if (s.starts_with('#')) return std::nullopt;
      return Kind::RelativeUrlWithCannotBeABaseBase;
    }
    if (base->scheme == "file") return file_failure(s, 0);
    return relative_failure(s, 0, is_special(base->scheme));
  }

  std::string scheme = s.substr(0, colon);
  std::ranges::transform(scheme, scheme.begin(),
                         [](char c) { return static_cast<char>(c | 0x20); });
  const std::size_t rest = colon + 1;
  if (scheme == "file") return file_failure(s, rest);
  if (is_special(scheme)) {
    // Special relative or authority state: the base's own scheme without
    // "//" is a relative reference.
    if (base != nullptr && base->scheme == scheme &&
        !std::string_view(s).substr(rest).starts_with("//")) {
      return relative_failure(s, rest, true);
    }
    // Special authority slashes state.
    return after_slashes(s, rest, true);
  }
  // Path or authority state: "scheme://" has an authority, anything else a
  // path (hierarchical or opaque), which never fails.
  if (std::string_view(s).substr(rest).starts_with("//"))
    return authority_failure(s, rest + 2, false);
  return std::nullopt;
}

}  // namespace qb::url::detail
