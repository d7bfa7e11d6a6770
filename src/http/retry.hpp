// The retry loop: sends one request through a request service and repeats it
// after 5xx statuses and retryable client failures, pausing by `Backoff`,
// until success (2xx), a failure not worth repeating, or the end of the
// budget (`max_retries` retries, `retry_timeout` since the first attempt).
// It runs on the calling thread; its pauses are timed waits of the clock,
// which answer the thread's interrupter (platform/runtime/interrupt.hpp):
// once a signal handler raised, the loop ends with the last failure. When
// the retries run out on a 5xx, the error keeps that last reply's status
// and body (`RetryError::status`, `RetryError::reply_body`).
// Each retry emits an informational event with the target
// `quillbrook_http::retry` to the logging facade.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>

#include "http/backoff.hpp"
#include "http/hooks.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/retry_error.hpp"
#include "http/service.hpp"

namespace qb::http {

struct RetryConfig {
  std::uint64_t max_retries = 10;
  BackoffConfig backoff;
  std::chrono::nanoseconds retry_timeout = std::chrono::seconds(180);
};

inline constexpr std::string_view kRetryLogTarget = "quillbrook_http::retry";

class RetryableRequest {
 public:
  // Refuses a builder in the error state (nothing is sent).
  static std::expected<RetryableRequest, ClientError> create(
      RequestBuilder builder, const RetryConfig& config,
      std::shared_ptr<const RequestService> service, const RetryHooks* hooks = nullptr);

  // Runs the attempts; the response has a status of 200..299 and its body
  // is not read yet.
  std::expected<Response, RetryError> send() &&;

 private:
  RetryableRequest(Request request, const RetryConfig& config,
                   std::shared_ptr<const RequestService> service, const RetryHooks* hooks)
      : request_(std::move(request)),
        service_(std::move(service)),
        max_retries_(config.max_retries),
        retry_timeout_(config.retry_timeout),
        backoff_(config.backoff),
        hooks_(hooks) {}

  std::chrono::nanoseconds pause();

  Request request_;
  std::shared_ptr<const RequestService> service_;
  std::uint64_t max_retries_;
  std::chrono::nanoseconds retry_timeout_;
  Backoff backoff_;
  const RetryHooks* hooks_;
};

}  // namespace qb::http
