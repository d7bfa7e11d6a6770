// The attempt loop.
#include "http/retry.hpp"

#include "http/error_body.hpp"
#include "http/log.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/text/duration.hpp"
#include "platform/text/float_text.hpp"

namespace qb::http {
namespace {

void emit_retry_event(std::string_view what, std::chrono::nanoseconds pause,
                      std::uint64_t retries, std::uint64_t max_retries,
                      const ClientError& error) {
  auto receiver = log::receiver();
  if (!receiver) return;
  std::string message = std::string(what) + " backing off for " +
                        text::float_plain_text(text::seconds_as_f32(pause)) +
                        " seconds, retry " + std::to_string(retries) + " of " +
                        std::to_string(max_retries) + ": " + error.text();
  receiver->receive(log::Event{log::Level::Info, kRetryLogTarget, message});
}

// An error reply's body: its text as an error keeps it (error_body.hpp),
// none when empty, and the whole body beside a text that was cut, for a
// reader of the service's error body.
struct ErrorReply {
  std::optional<std::string> text;
  std::shared_ptr<const std::string> whole;
};

std::expected<ErrorReply, ClientError> error_body(Response& response) {
  auto bytes = response.body.read_all(kReplyBodyLimit, announced_length(response.headers));
  if (!bytes) return std::unexpected(std::move(bytes).error());
  if (bytes->empty()) return ErrorReply{};
  if (bytes->size() <= kErrorBodyTextLimit) return ErrorReply{error_body_text(std::move(*bytes))};
  std::string text = error_body_text(std::string_view(*bytes));
  return ErrorReply{std::move(text), std::make_shared<const std::string>(std::move(*bytes))};
}

// What a call that a handler stopped during a pause fails with: the last
// attempt's failure (the binding raises the handler's exception in its
// place), or in a child that the handler forked, the fork's own.
ClientError stopped_failure(ClientError last) {
  if (!rt::interrupt_forked()) return last;
  return ClientError::other(ClientError::Kind::Request, last.url(), FailureClass::Other,
                            rt::kForkedText);
}

}  // namespace

std::expected<RetryableRequest, ClientError> RetryableRequest::create(
    RequestBuilder builder, const RetryConfig& config,
    std::shared_ptr<const RequestService> service, const RetryHooks* hooks) {
  auto request = std::move(builder).build();
  if (!request) return std::unexpected(std::move(request).error());
  return RetryableRequest(std::move(*request), config, std::move(service), hooks);
}

std::chrono::nanoseconds RetryableRequest::pause() {
  std::uint64_t word = hooks_ != nullptr && hooks_->random ? hooks_->random->next_u64()
                                                           : thread_random_u64();
  return backoff_.next(word);
}

std::expected<Response, RetryError> RetryableRequest::send() && {
  const Clock& clock = hooks_ != nullptr && hooks_->clock ? *hooks_->clock : steady_clock();
  const auto start = clock.now();
  auto elapsed = [&] { return std::max(clock.now() - start, std::chrono::nanoseconds::zero()); };
  auto exhausted = [&](std::uint64_t retries, ClientError source,
                       std::shared_ptr<const std::string> whole_reply = nullptr) {
    return RetryError(RetryError::RetriesExhausted{retries, max_retries_, elapsed(), retry_timeout_,
                                                   std::move(source)},
                      std::move(whole_reply));
  };
  const bool idempotent = request_.is_idempotent();

  for (std::uint64_t retries = 0;; ++retries) {
    auto outcome = service_->call(request_);
    if (outcome) {
      Response& response = *outcome;
      std::uint16_t status = response.status;
      if (status >= 200 && status <= 299) return std::move(response);
      if (status == 304) return std::unexpected(RetryError(RetryError::Client{304, std::nullopt}));
      if (status >= 300 && status <= 399) {
        if (find_header(response.headers, "Location") != nullptr) {
          return std::unexpected(RetryError(RetryError::Client{status, std::nullopt}));
        }
        return std::unexpected(RetryError(RetryError::BareRedirect{}));
      }
      if (status < 200 || status > 599) {
        return std::unexpected(RetryError(RetryError::Client{status, std::nullopt}));
      }
      bool give_up = retries == max_retries_ || elapsed() > retry_timeout_ || status < 500;
      if (give_up) {
        auto body = error_body(response);
        // A handler forked while the body was read: the child's call ends
        // with the fork's words, not a status it could not read the reply of.
        if (!body && rt::interrupt_forked()) {
          return std::unexpected(exhausted(retries, std::move(body).error()));
        }
        if (status >= 500) {
          // The last reply stays reachable (a service may explain itself in
          // it); a body that cannot be read leaves only the status.
          ErrorReply reply = body ? std::move(*body) : ErrorReply{};
          return std::unexpected(
              exhausted(retries, ClientError::status(response.url, status, std::move(reply.text)),
                        std::move(reply.whole)));
        }
        if (!body) return std::unexpected(exhausted(retries, std::move(body).error()));
        return std::unexpected(RetryError(RetryError::Client{status, std::move(body->text)},
                                          std::move(body->whole)));
      }
      ClientError status_error = ClientError::status(response.url, status);
      auto wait = pause();
      emit_retry_event("Encountered server error,", wait, retries + 1, max_retries_, status_error);
      // The response is dropped before the pause: its connection goes back
      // to the pool (or is closed) instead of idling with it.
      { Body dropped = std::move(response.body); }
      clock.sleep_for(wait);
      if (rt::interrupt_raised()) {
        return std::unexpected(exhausted(retries + 1, stopped_failure(std::move(status_error))));
      }
      continue;
    }

    const HttpError& error = outcome.error();
    const ClientError* failure = error.exchange_error();
    if (failure == nullptr) {
      return std::unexpected(
          RetryError(RetryError::Transport{std::make_shared<const HttpError>(error)}));
    }
    bool give_up = retries == max_retries_ ||
                   !is_retryable(failure->failure_class(), idempotent) ||
                   elapsed() > retry_timeout_;
    if (give_up) return std::unexpected(exhausted(retries, *failure));
    auto wait = pause();
    emit_retry_event("Encountered transport error", wait, retries + 1, max_retries_, *failure);
    clock.sleep_for(wait);
    if (rt::interrupt_raised()) {
      return std::unexpected(exhausted(retries + 1, stopped_failure(*failure)));
    }
  }
}

}  // namespace qb::http
