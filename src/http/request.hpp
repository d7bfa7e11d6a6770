// Requests: a builder that collects method, URL, headers and body and checks
// each as it is added, and the built request that the request service sends.
//
// A builder whose step failed keeps the first error in place of the request
// (later steps are ignored); such a builder can be signed but never sent, so
// a header value with a forbidden byte or a URL without a host never reaches
// the network. The body is an immutable shared buffer, so every attempt of a
// retried request sends the same bytes without copying them.
#pragma once

#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/error.hpp"
#include "platform/url/url.hpp"

namespace qb::http {

struct Header {
  std::string name;
  std::string value;
  // Secret values (credentials) are never shown in debug text.
  bool sensitive = false;
};

using Headers = std::vector<Header>;

// The first value of a header, by case-insensitive name.
const Header* find_header(const Headers& headers, std::string_view name) noexcept;

// Header values: tab, 0x20..0x7E and 0x80..0xFF.
bool is_valid_header_value(std::string_view value) noexcept;
// Header names: a non-empty token.
bool is_valid_header_name(std::string_view name) noexcept;

struct Request {
  std::string method;
  url::Url url;
  Headers headers;
  std::shared_ptr<const std::string> body;  // null: no body

  // GET, HEAD, OPTIONS and TRACE can be repeated without doing anything twice.
  bool is_idempotent() const noexcept;
};

class RequestBuilder {
 public:
  // Starts a request; an invalid method or a URL that is not an absolute
  // http(s) URL with a host leaves the builder in the error state. The URL's
  // user name and password are dropped: they are never sent.
  RequestBuilder(std::string_view method, std::string_view url);
  RequestBuilder(std::string_view method, url::Url url);
  explicit RequestBuilder(ClientError error) : error_(std::move(error)) {}

  // Appends a header; an earlier value of the same name stays.
  RequestBuilder& header(std::string_view name, std::string_view value, bool sensitive = false);
  RequestBuilder& body(std::string bytes);
  RequestBuilder& body(std::shared_ptr<const std::string> bytes);

  bool has_error() const noexcept { return error_.has_value(); }
  const std::optional<ClientError>& error() const noexcept { return error_; }
  // The request under construction (valid only without an error).
  const Request& request() const noexcept { return *request_; }

  // The request, or the error of the step that failed.
  std::expected<Request, ClientError> build() &&;

 private:
  std::optional<Request> request_;
  std::optional<ClientError> error_;
};

}  // namespace qb::http
