/*
 * Checks a base URL's text against the URI rules listed in uri.hpp by walking it once from the
 * front: length and character set, then the scheme up to the first ":", then the authority after
 * "//", then the start of the path. Each helper returns the first failing kind or nothing, and
 * check_uri returns at the first failure, so the order of the checks decides which kind a text
 * gets.
 */
#include "file-service-client-py/uri.hpp"

#include <array>
#include <cstddef>

namespace qb::py::fsmod {
namespace {

// Inclusive limits: a text of exactly 65534 bytes or a scheme of exactly 64 passes.
constexpr std::size_t kMaxLength = 65534;
constexpr std::size_t kMaxSchemeLength = 64;

constexpr bool is_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
constexpr bool is_digit(char c) { return c >= '0' && c <= '9'; }

// RFC 3986's unreserved and reserved characters, and "%".
constexpr bool is_uri_char(char c) {
  if (is_alpha(c) || is_digit(c)) return true;
  // Bytes outside ASCII match neither the letter and digit tests nor this list, so any of them
  // ends the check with InvalidUriChar.
  for (char allowed : std::string_view("-._~:/?#[]@!$&'()*+,;=%")) {
    if (c == allowed) return true;
  }
  return false;
}

constexpr bool is_scheme_char(char c) {
  return is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.';
}

std::optional<UriErrorKind> check_scheme(std::string_view scheme) {
  // Reached for a text that starts with ":", e.g. "://h/".
  if (scheme.empty()) return UriErrorKind::InvalidFormat;
  if (scheme.size() > kMaxSchemeLength) return UriErrorKind::SchemeTooLong;
  if (!is_alpha(scheme.front())) return UriErrorKind::InvalidScheme;
  for (char c : scheme) {
    if (!is_scheme_char(c)) return UriErrorKind::InvalidScheme;
  }
  return std::nullopt;
}

std::optional<UriErrorKind> check_port(std::string_view port) {
  // Refusing more than five digits first keeps `value` at most 99999, so it cannot overflow;
  // "65536" passes the length test and fails the range test, and leading zeros pass ("00080" is
  // 80).
  if (port.empty() || port.size() > 5) return UriErrorKind::InvalidPort;
  unsigned value = 0;
  for (char c : port) {
    if (!is_digit(c)) return UriErrorKind::InvalidPort;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return UriErrorKind::InvalidPort;
  return std::nullopt;
}

std::optional<UriErrorKind> check_authority(std::string_view authority) {
  if (authority.empty()) return UriErrorKind::AuthorityMissing;
  // The last "@" ends the userinfo; a second "@" before it is refused, and the userinfo itself is
  // not checked further.
  std::size_t at = authority.rfind('@');
  if (at != std::string_view::npos) {
    if (authority.substr(0, at).find('@') != std::string_view::npos) {
      return UriErrorKind::InvalidAuthority;
    }
    authority.remove_prefix(at + 1);
  }
  std::string_view host = authority;
  std::string_view port;
  // A bracketed host keeps its brackets and only ":" port may follow "]": "[::1]:8080" gives host
  // "[::1]" and port "8080"; what lies between the brackets is not checked.
  if (!host.empty() && host.front() == '[') {
    std::size_t close = host.find(']');
    if (close == std::string_view::npos) return UriErrorKind::InvalidAuthority;
    std::string_view rest = host.substr(close + 1);
    host = host.substr(0, close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return UriErrorKind::InvalidAuthority;
      port = rest.substr(1);
      if (auto bad = check_port(port)) return bad;
    }
  } else {
    if (host.find_first_of("[]") != std::string_view::npos) return UriErrorKind::InvalidAuthority;
    // The last ":" starts the port: "h:80" gives host "h", ":80" gives an empty host
    // (InvalidAuthority), and "h:" gives an empty port (InvalidPort).
    if (std::size_t colon = host.rfind(':'); colon != std::string_view::npos) {
      port = host.substr(colon + 1);
      host = host.substr(0, colon);
      if (host.empty()) return UriErrorKind::InvalidAuthority;
      if (auto bad = check_port(port)) return bad;
    }
  }
  // Catches an authority that was only userinfo, e.g. "u@".
  if (host.empty()) return UriErrorKind::InvalidAuthority;
  return std::nullopt;
}

}  // namespace

std::string_view uri_error_text(UriErrorKind kind) noexcept {
  // Indexed by the enumerator's value, so this order must follow UriErrorKind's order.
  static constexpr std::array<std::string_view, 12> kTexts{
      "invalid uri character", "invalid scheme", "invalid authority",
      "invalid port",          "invalid format", "scheme missing",
      "authority missing",     "path missing",   "path does not start with slash",
      "uri too long",          "empty string",   "scheme too long",
  };
  return kTexts[static_cast<std::size_t>(kind)];
}

std::optional<UriErrorKind> check_uri(std::string_view text) noexcept {
  if (text.empty()) return UriErrorKind::Empty;
  if (text.size() > kMaxLength) return UriErrorKind::TooLong;
  for (char c : text) {
    if (!is_uri_char(c)) return UriErrorKind::InvalidUriChar;
  }
  std::size_t colon = text.find(':');
  // A "/", "?" or "#" before the first ":" means that colon is not a scheme's: "h/a:b" gives
  // SchemeMissing.
  if (colon == std::string_view::npos ||
      text.substr(0, colon).find_first_of("/?#") != std::string_view::npos) {
    return UriErrorKind::SchemeMissing;
  }
  if (auto bad = check_scheme(text.substr(0, colon))) return bad;
  std::string_view rest = text.substr(colon + 1);
  if (!rest.starts_with("//")) return UriErrorKind::AuthorityMissing;
  rest.remove_prefix(2);
  // With no "/", "?" or "#", `end` is npos and substr takes everything after "//" as the
  // authority.
  std::size_t end = rest.find_first_of("/?#");
  if (auto bad = check_authority(rest.substr(0, end))) return bad;
  if (end == std::string_view::npos) return UriErrorKind::PathMissing;
  // Here rest[end] is "/", "?" or "#"; only "/" may start the path.
  if (rest[end] != '/') return UriErrorKind::PathNotSlash;
  return std::nullopt;
}

}  // namespace qb::py::fsmod
