// RetryError: how a retried request ended when no success response came
// back, and classify_request_error_by_status, which turns it into an
// HttpError by the status it carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "http/error.hpp"
#include "http/http_error.hpp"

namespace qb::http {

class RetryError final : public Error {
 public:
  struct BareRedirect {};
  struct Client {
    std::uint16_t status;
    std::optional<std::string> body;
  };
  struct RetriesExhausted {
    std::uint64_t retries;
    std::uint64_t max_retries;
    std::chrono::nanoseconds elapsed;
    std::chrono::nanoseconds retry_timeout;
    ClientError source;
  };
  struct Transport {
    std::shared_ptr<const HttpError> source;
  };
  using Value = std::variant<BareRedirect, Client, RetriesExhausted, Transport>;

  RetryError(Value value) : value_(std::move(value)) {}  // NOLINT: variants convert

  const Value& value() const noexcept { return value_; }
  template <class V>
  const V* get_if() const noexcept {
    return std::get_if<V>(&value_);
  }
  // The status of `Client`, or of `RetriesExhausted` whose source is a status
  // error (the last reply of a run of 5xx); none otherwise.
  std::optional<std::uint16_t> status() const noexcept;
  // The body of that reply, as text (invalid UTF-8 replaced): the body of
  // `Client`, or the last reply's of `RetriesExhausted`; none when there was
  // no reply, the body was empty or could not be read.
  const std::optional<std::string>& reply_body() const noexcept;

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override;

 private:
  Value value_;
};

HttpError classify_request_error_by_status(RetryError error);

}  // namespace qb::http
