// The URI check of a client's base URL: the serialization of an already
// parsed URL must also be a URI that an HTTP request line can carry
// (scheme "://" authority, then a path starting with "/", at most 65534
// bytes, only URI characters). Each refusal has one kind and one text.
//
// The mapping from input to kind (first failing rule wins):
//   ""                                  -> Empty
//   longer than 65534 bytes             -> TooLong
//   a byte outside the URI characters   -> InvalidUriChar    ("http://h/a|b")
//   no ":" before any "/", "?" or "#"   -> SchemeMissing     ("/x", "h/a:b")
//   ":" first (empty scheme)            -> InvalidFormat     ("://h/")
//   scheme longer than 64               -> SchemeTooLong
//   scheme not ALPHA *(ALPHA/DIGIT/+-.) -> InvalidScheme     ("1x://h/")
//   no "//" after the scheme's ":"      -> AuthorityMissing  ("mailto:a")
//   empty authority                     -> AuthorityMissing  ("file:///tmp")
//   more than one "@", stray brackets,
//   or an empty host before a port      -> InvalidAuthority  ("http://a@b@c/")
//   port not 0..65535 digits            -> InvalidPort       ("http://h:99999/")
//   nothing after the authority         -> PathMissing       ("foo://h")
//   "?" or "#" right after the authority -> PathNotSlash     ("foo://h?q")
// A base URL that went through the URL parser and got its trailing "/" can
// still fail with InvalidUriChar ("|", "^" and the like stay unescaped in a
// path), TooLong, SchemeTooLong and AuthorityMissing (mailto:, file:///).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb::py::fsmod {

enum class UriErrorKind : std::uint8_t {
  InvalidUriChar,
  InvalidScheme,
  InvalidAuthority,
  InvalidPort,
  InvalidFormat,
  SchemeMissing,
  AuthorityMissing,
  PathMissing,
  PathNotSlash,
  TooLong,
  Empty,
  SchemeTooLong,
};

std::string_view uri_error_text(UriErrorKind kind) noexcept;

// Nothing when `text` is acceptable, else the first failing rule's kind.
std::optional<UriErrorKind> check_uri(std::string_view text) noexcept;

}  // namespace qb::py::fsmod
