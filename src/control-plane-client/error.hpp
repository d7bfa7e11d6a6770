// ControlPlaneClientError: the one error of the control-plane client. Its
// text is all that users see (the Python module raises it as the message of
// its exception), so each kind composes its text from the error it holds:
//
//   Http                "HTTP client error: {}"      the transport's HttpError
//   Request             "request failed: {}"         reading a 2xx body failed
//   MalformedResponse   "malformed response: {}"     the body is not the record
//   MalformedUrl        "malformed URL: {}"          the path does not join
//   InvalidWorkspaceId  "workspace response is missing a valid UUID: {}"
//   InvalidRequestBody  "invalid request body: {}"   a body member cannot be
//                       written as JSON (a non-finite number, a timestamp out
//                       of range); such a request is never sent
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "http/error.hpp"
#include "http/http_error.hpp"
#include "platform/json/error.hpp"
#include "platform/url/url_error.hpp"

namespace qb::cpc {

class ControlPlaneClientError final : public http::Error {
 public:
  // In the order of the alternatives held.
  enum class Kind : std::uint8_t {
    Http,
    Request,
    MalformedResponse,
    MalformedUrl,
    InvalidWorkspaceId,
    InvalidRequestBody,
  };

  static ControlPlaneClientError http(http::HttpError error) {
    return ControlPlaneClientError(std::in_place_index<0>, std::move(error));
  }
  static ControlPlaneClientError request(http::ClientError error) {
    return ControlPlaneClientError(std::in_place_index<1>, std::move(error));
  }
  static ControlPlaneClientError malformed_response(json::Error error) {
    return ControlPlaneClientError(std::in_place_index<2>, std::move(error));
  }
  static ControlPlaneClientError malformed_url(url::UrlError error) {
    return ControlPlaneClientError(std::in_place_index<3>, error);
  }
  static ControlPlaneClientError invalid_workspace_id(std::string detail) {
    return ControlPlaneClientError(std::in_place_index<4>, std::move(detail));
  }
  static ControlPlaneClientError invalid_request_body(json::Error error) {
    return ControlPlaneClientError(std::in_place_index<5>, std::move(error));
  }

  Kind kind() const noexcept { return static_cast<Kind>(value_.index()); }
  // The transport's error of an Http error.
  const http::HttpError* http_error() const noexcept { return std::get_if<0>(&value_); }

  std::string text() const override;
  std::string debug_text() const override;
  const http::Error* cause() const noexcept override;

 private:
  using Value = std::variant<http::HttpError, http::ClientError, json::Error, url::UrlError,
                             std::string, json::Error>;

  template <std::size_t I, class T>
  ControlPlaneClientError(std::in_place_index_t<I> index, T&& value)
      : value_(index, std::forward<T>(value)) {}

  Value value_;
};

}  // namespace qb::cpc
