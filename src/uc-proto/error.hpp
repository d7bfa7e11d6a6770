// The error of the record layer: what the URL reference parser and the
// credential vending checks report, and a reply that cannot be read.
#pragma once

#include <string>
#include <variant>

#include "platform/json/error.hpp"
#include "platform/text/error.hpp"
#include "platform/url/url_error.hpp"

namespace qb::uc {

struct UcProtoError {
  struct NotFound {};
  struct AlreadyExists {};
  struct InvalidTableLocation { std::string message; };
  struct InvalidArgument { std::string message; };
  struct Unauthenticated { std::string message; };
  struct InvalidIdentifier { text::Error error; };  // a malformed UUID
  struct Generic { std::string message; };
  struct SerDe { json::Error error; };
  struct InvalidUrl { url::UrlError error; };
  struct Conflict {};

  using Kind = std::variant<NotFound, AlreadyExists, InvalidTableLocation, InvalidArgument,
                            Unauthenticated, InvalidIdentifier, Generic, SerDe, InvalidUrl,
                            Conflict>;
  Kind kind;

  // The text users see ("Invalid Argument: ...").
  std::string text() const;
};

}  // namespace qb::uc
