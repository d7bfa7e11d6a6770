// Errors of the transport share one small interface: a text for users, a
// debug text in the usual struct form, and a cause for chains of causes.
//
// `ClientError` is the pooled HTTP client's own error (the libcurl layer): a
// request that could not be built, an exchange that failed, a body that
// could not be read, or a response whose status is an error. Every libcurl
// failure is mapped onto a `FailureClass` by one table (curl_failure.cpp);
// the retry loop decides from that class alone.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace qb::http {

class Error {
 public:
  virtual ~Error() = default;
  virtual std::string text() const = 0;
  virtual std::string debug_text() const = 0;
  virtual const Error* cause() const noexcept { return nullptr; }
};

// A shared, immutable error of any kind (the `source` of wrapping errors).
using ErrorBox = std::shared_ptr<const Error>;

// A plain message as an error (causes that are only a text, such as an
// operating-system error or a URL parser's reason).
class MessageError final : public Error {
 public:
  explicit MessageError(std::string message) : message_(std::move(message)) {}
  std::string text() const override { return message_; }
  std::string debug_text() const override;

 private:
  std::string message_;
};

ErrorBox make_message_error(std::string message);

// Where in an exchange a libcurl failure happened, as the retry rules see it.
enum class FailureClass : std::uint8_t {
  Connect,        // resolving, connecting, the TLS handshake
  Body,           // sending or receiving a body
  Send,           // writing the request or reading the head, not a timeout
  Timeout,        // the transfer's time limit passed
  Reset,          // the peer reset the connection
  Aborted,        // the connection was aborted
  BrokenPipe,     // writing to a connection the peer closed
  UnexpectedEof,  // the connection ended before the response did
  Other,          // our own cancellation, malformed input, out of memory, a broken
                  // local setting (the trusted roots)...
};

std::string_view failure_class_name(FailureClass c) noexcept;

// Whether a failure of this class is worth another attempt.
bool is_retryable(FailureClass c, bool idempotent) noexcept;

class ClientError final : public Error {
 public:
  enum class Kind : std::uint8_t {
    Builder,  // the request could not be built; nothing was sent
    Request,  // the exchange failed before the response head
    Body,     // reading the response body failed
    Status,   // the response has an error status (400..599)
  };

  // The URL of the request (which may hold a page token a server chose)
  // and the detail are kept as errors keep a server's texts: the first MiB
  // of each, the cut stated (platform/text/bounded.hpp).
  static ClientError builder(std::string detail, ErrorBox cause = nullptr);
  static ClientError invalid_header_value(std::string_view name);
  static ClientError transfer(Kind kind, std::string_view url, int curl_code, int os_errno,
                              bool connected, std::string detail);
  // `body`: the reply's body as the text an error keeps of it
  // (error_body.hpp), when it was read; it is not part of the error's text.
  static ClientError status(std::string_view url, std::uint16_t status,
                            std::optional<std::string> body = std::nullopt);
  static ClientError other(Kind kind, std::string_view url, FailureClass c, std::string detail);
  // The same failure of the same URL (kept as it was, not cut again) told
  // by `detail` and of class `c`; libcurl's codes are dropped.
  ClientError retold(FailureClass c, std::string detail) &&;

  Kind kind() const noexcept { return kind_; }
  FailureClass failure_class() const noexcept { return class_; }
  // The status of a status error.
  std::optional<std::uint16_t> status() const noexcept { return status_; }
  // The reply body of a status error, when it was read.
  const std::optional<std::string>& body() const noexcept { return body_; }
  // A header-value failure of the builder.
  bool is_invalid_header() const noexcept { return invalid_header_; }
  int curl_code() const noexcept { return curl_code_; }
  const std::string& url() const noexcept { return url_; }
  // What failed, in the transport's words (libcurl's for a transfer).
  const std::string& detail() const noexcept { return detail_; }

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override { return cause_.get(); }

 private:
  ClientError() = default;

  Kind kind_ = Kind::Request;
  FailureClass class_ = FailureClass::Other;
  bool invalid_header_ = false;
  int curl_code_ = 0;
  int os_errno_ = 0;
  std::optional<std::uint16_t> status_;
  std::optional<std::string> body_;
  std::string url_;
  std::string detail_;
  ErrorBox cause_;
};

// The class of a libcurl failure: `curl_code` is the CURLcode of the
// transfer, `os_errno` the last socket error it saw (0 when none), and
// `connected` whether a connection had been established when it failed.
FailureClass classify_curl_failure(int curl_code, int os_errno, bool connected) noexcept;

}  // namespace qb::http
