// HttpClient: the value through which every request leaves the process. It
// holds the signer, the request service and the pooled client (shared by
// every copy) and the retry settings (copied), so a copy costs three
// reference counts. `execute` signs, sends with retries and classifies a
// failure by status; `execute_unmapped` leaves the retry error unclassified.
#pragma once

#include <expected>
#include <memory>
#include <string>
#include <variant>

#include "http/hooks.hpp"
#include "http/http_error.hpp"
#include "http/pooled_client.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/retry.hpp"
#include "http/retry_error.hpp"
#include "http/service.hpp"
#include "http/signer.hpp"

namespace qb::http {

// The failure of `execute_unmapped`: the step before sending failed (the
// signer's error, or the request was refused as unsendable), or the retry
// loop's error, not classified.
class UnmappedSendError final : public Error {
 public:
  enum class Kind : std::uint8_t { Signer, Retry };

  explicit UnmappedSendError(HttpError signer) : value_(std::move(signer)) {}
  explicit UnmappedSendError(RetryError retry) : value_(std::move(retry)) {}

  Kind kind() const noexcept { return value_.index() == 0 ? Kind::Signer : Kind::Retry; }
  const HttpError* signer_error() const noexcept { return std::get_if<HttpError>(&value_); }
  const RetryError* retry_error() const noexcept { return std::get_if<RetryError>(&value_); }
  RetryError* retry_error() noexcept { return std::get_if<RetryError>(&value_); }

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override;

 private:
  std::variant<HttpError, RetryError> value_;
};

class HttpClient {
 public:
  // No signer (requests go out without Authorization), default retries.
  static std::expected<HttpClient, ClientError> create(PoolSettings settings = {});
  // Every request carries Authorization: Bearer <token>.
  static std::expected<HttpClient, ClientError> with_bearer_token(std::string token,
                                                                  PoolSettings settings = {});

  // Assembles a client from its parts (native tests inject a request service,
  // a short RetryConfig, a clock and a random source).
  HttpClient(std::shared_ptr<const RequestSigner> signer,
             std::shared_ptr<const RequestService> service, PooledClient client,
             RetryConfig retry, std::shared_ptr<const RetryHooks> hooks = nullptr)
      : signer_(std::move(signer)),
        service_(std::move(service)),
        client_(std::move(client)),
        retry_(retry),
        hooks_(std::move(hooks)) {}

  const std::shared_ptr<const RequestSigner>& signer() const noexcept { return signer_; }
  const std::shared_ptr<const RequestService>& service() const noexcept { return service_; }
  const PooledClient& client() const noexcept { return client_; }
  const RetryConfig& retry() const noexcept { return retry_; }

  // Starts a request on the pooled client.
  RequestBuilder request(std::string_view method, std::string_view url) const {
    return client_.request(method, url);
  }
  // The same for a URL already parsed (not parsed again).
  RequestBuilder request(std::string_view method, url::Url url) const {
    return client_.request(method, std::move(url));
  }

  std::expected<Response, HttpError> execute(RequestBuilder builder) const;
  std::expected<Response, UnmappedSendError> execute_unmapped(RequestBuilder builder) const;

  // Sends a signed builder with retries (the Connect transport's step).
  std::expected<Response, HttpError> send_signed(RequestBuilder signed_builder) const;

 private:
  std::expected<Response, UnmappedSendError> run(RequestBuilder builder) const;

  std::shared_ptr<const RequestSigner> signer_;
  std::shared_ptr<const RequestService> service_;
  PooledClient client_;
  RetryConfig retry_;
  std::shared_ptr<const RetryHooks> hooks_;
};

std::expected<HttpClient, ClientError> new_http_client_with_bearer_token(std::string token);

}  // namespace qb::http
