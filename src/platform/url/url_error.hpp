// Why a URL could not be parsed, joined or changed. The parser underneath
// (ada) reports only that it failed; the reason is derived from the input
// afterwards (failure.cpp), so each failure carries one of these texts
// (url_error.cpp holds them).
#pragma once

#include <cstdint>
#include <string_view>

namespace qb::url {

enum class UrlErrorKind : std::uint8_t {
  EmptyHost,                         // "empty host"
  IdnaError,                         // "invalid international domain name"
  InvalidPort,                       // "invalid port number"
  InvalidIpv4Address,                // "invalid IPv4 address"
  InvalidIpv6Address,                // "invalid IPv6 address"
  InvalidDomainCharacter,            // "invalid domain character"
  RelativeUrlWithoutBase,            // "relative URL without a base"
  RelativeUrlWithCannotBeABaseBase,  // "relative URL with a cannot-be-a-base base"
  SetHostOnCannotBeABaseUrl,         // "a cannot-be-a-base URL doesn’t have a host to set"
  Overflow,                          // "URLs more than 4 GB are not supported"
};

struct UrlError {
  UrlErrorKind kind;

  // The message, as users see it.
  std::string_view text() const noexcept;
  // The kind's name ("EmptyHost"), for the debug forms of errors that hold one.
  std::string_view debug_name() const noexcept;

  friend bool operator==(const UrlError&, const UrlError&) = default;
};

}  // namespace qb::url
