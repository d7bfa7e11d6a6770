// The pooled request service: one exchange through the pooled client, or
// its refusal under a trust setting that cannot serve.
#include "http/service.hpp"

#include <curl/curl.h>

#include "platform/runtime/interrupt.hpp"

namespace qb::http {

std::optional<ClientError> PooledRequestService::trust_refusal(const Request& request) const {
  // Judging cannot fail: what it finds wrong is its answer.
  struct Never {};
  const TrustSetting& trust = client_.trust();
  const TrustSetting::Judgement& judged = **judgement_.get_or_try_init(
      [&] { return std::expected<TrustSetting::Judgement, Never>(trust.judge()); });
  auto refuse = [&](std::string why) {
    return ClientError::other(ClientError::Kind::Request, request.url.href(), FailureClass::Other,
                              std::move(why));
  };
  if (judged.problem) return refuse(*judged.problem);
  // Once the pool serves the roots, a call costs one load, not a lookup.
  if (!judged.streamed || client_.serves_roots()) return std::nullopt;
  auto roots = trust.streamed_roots(client_.settings().stall_limit);
  if (!roots) {
    return refuse(roots.error().interrupted ? rt::stopped_text()
                                            : std::move(roots.error().problem));
  }
  client_.serve_roots(**roots);
  return std::nullopt;
}

std::expected<Response, HttpError> PooledRequestService::call(const Request& request) const {
  // Plain HTTP trusts no roots: only HTTPS is judged, and refused.
  if (request.url.scheme() == "https") {
    if (auto refusal = trust_refusal(request)) {
      return std::unexpected(HttpError::exchange_failed(std::move(*refusal)));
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
