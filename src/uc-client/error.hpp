// The errors of the Unity Catalog client: `UcClientError` (what every
// operation ends in when it fails), `UcApiError` (the kinds of the service's
// error replies), and the conversions from the transport's failures.
//
// Texts are what users see (the Python exceptions use them as messages);
// `debug_text` gives the struct form, `debug_text(true)` its pretty form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "http/client.hpp"
#include "http/error.hpp"
#include "http/http_error.hpp"
#include "http/retry_error.hpp"
#include "platform/json/error.hpp"
#include "platform/url/url_error.hpp"
#include "uc-proto/error.hpp"

namespace qb::uc {

struct UcApiError {
  struct InvalidParameter {
    std::string message;
  };
  struct Unauthenticated {
    std::string message;
  };
  struct PermissionDenied {
    std::string message;
  };
  struct NotFound {
    std::string message;
  };
  struct AlreadyExists {
    std::string message;
  };
  struct RequestLimitExceeded {
    std::string message;
  };
  struct InternalError {
    std::string message;
  };
  struct TemporarilyUnavailable {
    std::string message;
  };
  struct Other {
    std::uint16_t status = 0;
    std::string error_code;
    std::string message;
  };

  using Kind =
      std::variant<InvalidParameter, Unauthenticated, PermissionDenied, NotFound, AlreadyExists,
                   RequestLimitExceeded, InternalError, TemporarilyUnavailable, Other>;
  Kind kind;

  std::string text() const;
  std::string debug_text(bool pretty = false) const;
};

struct UcClientError {
  struct Common {
    UcProtoError source;
  };
  struct ClientError {
    http::HttpError source;
  };
  struct MalformedResponse {
    json::Error source;
  };
  struct MalformedUrl {
    url::UrlError source;
  };
  struct RequestError {
    http::ClientError error;
  };
  struct Api {
    UcApiError error;
  };
  struct Generic {
    std::string message;
  };

  using Kind = std::variant<Common, ClientError, MalformedResponse, MalformedUrl, RequestError, Api,
                            Generic>;
  Kind kind;

  std::string text() const;
  std::string debug_text(bool pretty = false) const;

  template <class V>
  const V* get_if() const noexcept {
    return std::get_if<V>(&kind);
  }
};

// The debug form of the record layer's error (its text is its own).
std::string debug_text(const UcProtoError& error, bool pretty = false);

// The kind named by the service's error code (compared exactly); any other
// code gives `Other` with the status.
UcApiError uc_api_error_from_code(std::uint16_t status, std::string code, std::string message);

// Reads a service error body ({"error_code": .., "message": ..}, "errorCode"
// accepted for the code, or the array [code, message]). Never fails: a body
// that cannot be read becomes `Other` with an empty code and the body, as
// lossy UTF-8, as its message.
UcClientError parse_api_error_body(std::uint16_t status, std::optional<std::string_view> body);

// A failure of the classifying send step: a run of server errors that used
// up the retries is read by its last reply's error body when it has one; the
// four kinds with a meaning for the catalog become API errors carrying the
// transport's text; every other one stays a client error.
UcClientError uc_error_from_http_error(http::HttpError error);

// A failure of the unclassified send step (credential requests): a refused
// reply, or the last reply of a run of server errors, is read by its error
// body; one without a status is classified like any other.
UcClientError uc_error_from_retry_error(http::UnmappedSendError error);

}  // namespace qb::uc
