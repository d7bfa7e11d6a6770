// HttpError: the error the transport hands to the service clients. The
// request service fails with `ExchangeFailed` (consumed by the retry loop);
// everything that leaves the send step is classified by HTTP status, with the
// retry loop's error as its source. A request that was refused before
// sending (a header value with a forbidden byte, a URL without a host) is
// `InvalidHeader` or `InvalidRequest`, with the builder's error as source.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "http/error.hpp"

namespace qb::http {

class RetryError;

class HttpError final : public Error {
 public:
  enum class Kind : std::uint8_t {
    ExchangeFailed,
    Generic,
    NotFound,
    AlreadyExists,
    Precondition,
    NotModified,
    PermissionDenied,
    Unauthenticated,
    InvalidHeader,
    InvalidRequest,
  };

  static HttpError exchange_failed(ClientError error);
  static HttpError with_source(Kind kind, ErrorBox source);
  // The error for a builder that cannot be sent.
  static HttpError refused(ClientError builder_error);

  Kind kind() const noexcept { return kind_; }
  // The pooled client's error of `ExchangeFailed`.
  const ClientError* exchange_error() const noexcept {
    return exchange_ ? &*exchange_ : nullptr;
  }
  const ErrorBox& source() const noexcept { return source_; }
  // The retry loop's error when it is the source.
  const RetryError* retry_error() const noexcept;

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override;

 private:
  HttpError() = default;
  Kind kind_ = Kind::Generic;
  std::optional<ClientError> exchange_;
  ErrorBox source_;
};

}  // namespace qb::http
