// Request signers: turn an outgoing request builder into a signed one.
// `NoopSigner` passes it on; `BearerTokenSigner` appends `Authorization`
// with "Bearer " and the token (after any value the request already has).
// A token that cannot be a header value leaves the builder in the error
// state, so the request is refused before anything is sent.
#pragma once

#include <expected>
#include <string>

#include "http/http_error.hpp"
#include "http/request.hpp"

namespace qb::http {

class RequestSigner {
 public:
  virtual ~RequestSigner() = default;
  virtual std::string debug_text() const = 0;
  virtual std::expected<RequestBuilder, HttpError> sign(RequestBuilder builder) const = 0;
};

class NoopSigner final : public RequestSigner {
 public:
  std::string debug_text() const override { return "NoopSigner"; }
  std::expected<RequestBuilder, HttpError> sign(RequestBuilder builder) const override {
    return builder;
  }
};

class BearerTokenSigner final : public RequestSigner {
 public:
  explicit BearerTokenSigner(std::string token) : token_(std::move(token)) {}
  // The token is never shown: debug text may end up in logs.
  std::string debug_text() const override {
    return "BearerTokenSigner { token: \"[REDACTED]\" }";
  }
  std::expected<RequestBuilder, HttpError> sign(RequestBuilder builder) const override {
    return std::move(builder.header("Authorization", "Bearer " + token_, /*sensitive=*/true));
  }

 private:
  std::string token_;
};

}  // namespace qb::http
