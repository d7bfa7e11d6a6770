// The pooled request service: one exchange through the pooled client, or
// its refusal under a trust setting that cannot serve.
#include "http/service.hpp"

#include <curl/curl.h>

namespace qb::http {

const std::optional<std::string>& PooledRequestService::untrustworthy() const {
  // Judging cannot fail: what it finds wrong is its answer.
  struct Never {};
  auto judged = untrustworthy_.get_or_try_init(
      [&] { return std::expected<std::optional<std::string>, Never>(client_.trust().problem()); });
  return **judged;
}

std::expected<Response, HttpError> PooledRequestService::call(const Request& request) const {
  // Plain HTTP trusts no roots: only HTTPS is judged, and refused.
  if (request.url.scheme() == "https") {
    if (const auto& problem = untrustworthy()) {
      return std::unexpected(HttpError::exchange_failed(ClientError::other(
          ClientError::Kind::Request, request.url.href(), FailureClass::Other, *problem)));
    }
  }
  auto response = client_.send(request);
  if (response) return std::move(*response);
  ClientError& failure = response.error();
  // libcurl could not load the roots: the file went bad after the client
  // was made (or further on than the check reads).
  if (failure.curl_code() == CURLE_SSL_CACERT_BADFILE) {
    std::string told = client_.trust().load_failure(failure.detail());
    failure = std::move(failure).retold(FailureClass::Other, std::move(told));
  }
  return std::unexpected(HttpError::exchange_failed(std::move(failure)));
}

}  // namespace qb::http
