// The send step: sign, send with retries, classify.
#include "http/client.hpp"

namespace qb::http {
namespace {

// Creates the pool first and returns its error if that fails; the request service is built from
// that pool, and the client gets default retries and no hooks.
std::expected<HttpClient, ClientError> assemble(std::shared_ptr<const RequestSigner> signer,
                                                PoolSettings settings) {
  auto pool = PooledClient::create(settings);
  if (!pool) return std::unexpected(std::move(pool).error());
  auto service = std::make_shared<const PooledRequestService>(*pool);
  return HttpClient(std::move(signer), std::move(service), std::move(*pool), RetryConfig{});
}

}  // namespace

std::string UnmappedSendError::text() const {
  return std::visit([](const auto& e) { return e.text(); }, value_);
}

std::string UnmappedSendError::debug_text() const {
  // The variant has only two alternatives, so when no signer error is held the retry error is
  // present and can be dereferenced.
  if (auto* s = signer_error()) return "Signer(" + s->debug_text() + ")";
  return "Retry(" + retry_error()->debug_text() + ")";
}

const Error* UnmappedSendError::cause() const noexcept {
  // Returns the held error itself rather than that error's own cause.
  return std::visit([](const auto& e) -> const Error* { return &e; }, value_);
}

std::expected<HttpClient, ClientError> HttpClient::create(PoolSettings settings) {
  return assemble(std::make_shared<const NoopSigner>(), settings);
}

std::expected<HttpClient, ClientError> HttpClient::with_bearer_token(std::string token,
                                                                     PoolSettings settings) {
  return assemble(std::make_shared<const BearerTokenSigner>(std::move(token)), settings);
}

std::expected<HttpClient, ClientError> new_http_client_with_bearer_token(std::string token) {
  return HttpClient::with_bearer_token(std::move(token));
}

std::expected<Response, UnmappedSendError> HttpClient::run(RequestBuilder builder) const {
  // The order is sign, then build the retryable request, then send; each step stops at its first
  // failure.
  auto signed_builder = signer_->sign(std::move(builder));
  if (!signed_builder) return std::unexpected(UnmappedSendError(std::move(signed_builder).error()));
  auto request =
      RetryableRequest::create(std::move(*signed_builder), retry_, service_, hooks_.get());
  if (!request) {
    // A request refused before sending is wrapped as an HttpError, so it reports the Signer kind,
    // not Retry.
    return std::unexpected(UnmappedSendError(HttpError::refused(std::move(request).error())));
  }
  auto response = std::move(*request).send();
  if (!response) return std::unexpected(UnmappedSendError(std::move(response).error()));
  return std::move(*response);
}

std::expected<Response, HttpError> HttpClient::execute(RequestBuilder builder) const {
  auto response = run(std::move(builder));
  if (response) return std::move(*response);
  UnmappedSendError& error = response.error();
  // Only a retry-loop failure is classified by status; a signer or refusal error is already an
  // HttpError and passes through unchanged.
  if (RetryError* retry = error.retry_error()) {
    return std::unexpected(classify_request_error_by_status(std::move(*retry)));
  }
  return std::unexpected(*error.signer_error());
}

std::expected<Response, HttpError> HttpClient::send_signed(RequestBuilder signed_builder) const {
  // Skips the signer: the caller has already signed, as the Connect transport does before calling
  // this.
  auto request =
      RetryableRequest::create(std::move(signed_builder), retry_, service_, hooks_.get());
  if (!request) return std::unexpected(HttpError::refused(std::move(request).error()));
  auto response = std::move(*request).send();
  if (!response) {
    return std::unexpected(classify_request_error_by_status(std::move(response).error()));
  }
  return std::move(*response);
}

std::expected<Response, UnmappedSendError> HttpClient::execute_unmapped(
    RequestBuilder builder) const {
  // The same path as execute, but the retry error is returned without classification.
  return run(std::move(builder));
}

}  // namespace qb::http
