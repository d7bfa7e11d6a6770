// The HTTP transport under the Connect protocol layer of the file service:
// a Connect call arrives as a plain HTTP request (its body a stream of
// frames) and leaves through the same signer, retry loop and classification
// as every REST request. The request body is collected whole first, since
// every attempt sends it again; a 2xx response comes back with its body
// unread, for the Connect layer to read as a stream.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "http/client.hpp"

namespace qb::http {

// One frame of a request body: data, or trailers (which are dropped here).
struct ConnectFrame {
  std::string data;
  std::optional<Headers> trailers;
};

class ConnectRequestBody {
 public:
  virtual ~ConnectRequestBody() = default;
  // The next frame, nothing at the end, or the failure of reading.
  virtual std::expected<std::optional<ConnectFrame>, ErrorBox> next_frame() = 0;
};

// A request body already held in memory as frames.
class FramesBody final : public ConnectRequestBody {
 public:
  explicit FramesBody(std::vector<ConnectFrame> frames) : frames_(std::move(frames)) {}
  std::expected<std::optional<ConnectFrame>, ErrorBox> next_frame() override {
    if (next_ == frames_.size()) return std::nullopt;
    return std::move(frames_[next_++]);
  }

 private:
  std::vector<ConnectFrame> frames_;
  std::size_t next_ = 0;
};

struct ConnectRequest {
  std::string method;
  std::string uri;
  // Not carried over: the pooled client chooses the protocol version.
  std::string version;
  Headers headers;
  std::unique_ptr<ConnectRequestBody> body;  // null: empty
};

class ConnectTransportError final : public Error {
 public:
  enum class Kind : std::uint8_t { Http, Body, Build };

  static ConnectTransportError http(HttpError error) {
    return ConnectTransportError(std::move(error));
  }
  static ConnectTransportError body(ErrorBox error) {
    return ConnectTransportError(Kind::Body, std::move(error));
  }
  static ConnectTransportError build(ClientError error) {
    return ConnectTransportError(Kind::Build,
                                 std::make_shared<const ClientError>(std::move(error)));
  }

  Kind kind() const noexcept { return kind_; }
  const HttpError* http_error() const noexcept { return http_ ? &*http_ : nullptr; }

  std::string text() const override;
  std::string debug_text() const override;
  const Error* cause() const noexcept override;

 private:
  explicit ConnectTransportError(HttpError e) : kind_(Kind::Http), http_(std::move(e)) {}
  ConnectTransportError(Kind k, ErrorBox e) : kind_(k), other_(std::move(e)) {}

  Kind kind_;
  std::optional<HttpError> http_;
  ErrorBox other_;
};

class ConnectHttpTransport {
 public:
  explicit ConnectHttpTransport(HttpClient http) : http_(std::move(http)) {}

  const HttpClient& http() const noexcept { return http_; }

  // The response has a status of 200..299; its body is unread.
  std::expected<Response, ConnectTransportError> call(ConnectRequest request) const;

 private:
  HttpClient http_;
};

}  // namespace qb::http
