// RetryError: how a retried request ended when no success response came
// back, and classify_request_error_by_status, which turns it into an
// HttpError by the status it carries.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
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

  // `whole_reply`: the whole body of the reply whose text was cut to the
  // limit of error_body.hpp, when it was.
  RetryError(Value value,  // NOLINT: variants convert
             std::shared_ptr<const std::string> whole_reply = nullptr)
      : value_(std::move(value)), whole_reply_(std::move(whole_reply)) {}

  const Value& value() const noexcept { return value_; }
  template <class V>
  const V* get_if() const noexcept {
    return std::get_if<V>(&value_);
  }
  // The status of `Client`, or of `RetriesExhausted` whose source is a status
  // error (the last reply of a run of 5xx); none otherwise.
  std::optional<std::uint16_t> status() const noexcept;
  // The body of that reply, as the text an error keeps of it (invalid UTF-8
  // replaced, cut past a limit: error_body.hpp): the body of `Client`, or
  // the last reply's of `RetriesExhausted`; none when there was no reply,
  // the body was empty or could not be read.
  const std::optional<std::string>& reply_body() const noexcept;
  // What a reader of the service's error body parses: the whole body's
  // bytes when `reply_body` keeps only the start of it, else `reply_body`
  // itself; none without a body.
  std::optional<std::string_view> reply_bytes() const noexcept;
  // Whether `reply_bytes` is the whole body behind a cut `reply_body`.
  bool reply_was_cut() const noexcept { return whole_reply_ != nullptr; }

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override;

 private:
  Value value_;
  // Shared: copies of the error (classified, boxed) hold one body.
  std::shared_ptr<const std::string> whole_reply_;
};

HttpError classify_request_error_by_status(RetryError error);

}  // namespace qb::http
