// Checking request parts as they are added.
#include "http/request.hpp"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>

#include "platform/text/debug_escape.hpp"
#include "platform/url/userinfo.hpp"

namespace qb::http {
namespace {

// Lengths are compared first, then each byte lower-cased as unsigned char; e.g. "Content-Length"
// matches "content-length", but "Content-Len" fails on size alone.
bool ascii_iequal(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// RFC 9110 token characters (methods and header names).
bool is_token(std::string_view s) noexcept {
  // An empty method or header name is refused here, since all_of alone would accept it.
  if (s.empty()) return false;
  return std::all_of(s.begin(), s.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    if (std::isalnum(c)) return true;
    // Letters, digits and these delimiters pass; e.g. "X-Id" is a token, but "X Id" and "X:Id"
    // fail on the space and the colon.
    return std::string_view("!#$%&'*+-.^_`|~").find(ch) != std::string_view::npos;
  });
}

// The URL as it is sent: an absolute http(s) URL with a host, without the
// user name and password it may carry (they are never sent, nor shown).
std::expected<url::Url, ClientError> check_url(url::Url url) {
  // The user name and password are stripped before any check, so the href quoted in the errors
  // below never shows them.
  url::Url checked = url::without_userinfo(std::move(url));
  if (checked.scheme() != "http" && checked.scheme() != "https") {
    return std::unexpected(
        ClientError::builder("URL scheme is not http or https: " + std::string(checked.href())));
  }
  if (checked.host().empty()) {
    return std::unexpected(ClientError::builder("URL has no host: " + std::string(checked.href())));
  }
  return checked;
}

std::expected<url::Url, ClientError> parse_and_check_url(std::string_view input) {
  auto parsed = url::parse_url(input);
  if (!parsed) {
    // The quoted input has its userinfo removed and is escaped by debug_string; the parser's own
    // text rides along as the cause.
    return std::unexpected(ClientError::builder(
        "invalid URL " + text::debug_string(url::without_userinfo(input)),
        make_message_error(std::string(parsed.error().text()))));
  }
  return check_url(std::move(*parsed));
}

// Starts a request: the method is judged first, then the URL that
// `checked_url()` gives; the first failure is the builder's error.
template <class CheckedUrl>
void start(std::string_view method, CheckedUrl&& checked_url, std::optional<Request>& request,
           std::optional<ClientError>& error) {
  // The method is judged before the URL is looked at, so a request bad in both reports the method.
  if (!is_token(method)) {
    error = ClientError::builder("invalid HTTP method " + text::debug_string(method));
    return;
  }
  auto checked = checked_url();
  if (!checked) {
    error = std::move(checked).error();
    return;
  }
  // A new request starts with no headers and a null body (no body).
  request.emplace(Request{std::string(method), std::move(*checked), {}, nullptr});
}

}  // namespace

// A linear scan that returns the first match, so a later header of the same name is never found;
// null when there is none.
const Header* find_header(const Headers& headers, std::string_view name) noexcept {
  for (const Header& h : headers) {
    if (ascii_iequal(h.name, name)) return &h;
  }
  return nullptr;
}

bool is_valid_header_value(std::string_view value) noexcept {
  return std::all_of(value.begin(), value.end(), [](char ch) {
    auto c = static_cast<unsigned char>(ch);
    // Tab passes, other control bytes and DEL do not; e.g. "a\r\nb" fails on 0x0D, while bytes
    // 0x80..0xFF pass.
    return c == '\t' || (c >= 0x20 && c != 0x7F);
  });
}

bool is_valid_header_name(std::string_view name) noexcept { return is_token(name); }

bool method_may_carry_body(std::string_view method) noexcept {
  // The comparison is case-sensitive: only upper-case "GET" and "HEAD" are refused a body.
  return method != "GET" && method != "HEAD";
}

std::string body_refusal(std::string_view method) {
  return "a " + std::string(method) + " request cannot carry a body";
}

// Exact upper-case names only, as method_may_carry_body also compares them.
bool Request::is_idempotent() const noexcept {
  return method == "GET" || method == "HEAD" || method == "OPTIONS" || method == "TRACE";
}

RequestBuilder::RequestBuilder(std::string_view method, std::string_view url) {
  // The URL is parsed only once the method has passed, and the lambda borrows `url`, which stays
  // alive for this call to start().
  start(method, [&] { return parse_and_check_url(url); }, request_, error_);
}

RequestBuilder::RequestBuilder(std::string_view method, url::Url url) {
  start(method, [&] { return check_url(std::move(url)); }, request_, error_);
}

RequestBuilder& RequestBuilder::header(std::string_view name, std::string_view value,
                                       bool sensitive) {
  // After the first error every later step does nothing, so that error is the one kept.
  if (error_) return *this;
  if (!is_valid_header_name(name)) {
    error_ = ClientError::builder("invalid header name " + text::debug_string(name));
  } else if (!is_valid_header_value(value)) {
    error_ = ClientError::invalid_header_value(name);
  } else {
    request_->headers.push_back(Header{std::string(name), std::string(value), sensitive});
  }
  // On failure the partly built request is dropped and only the error remains.
  if (error_) request_.reset();
  return *this;
}

RequestBuilder& RequestBuilder::body(std::string bytes) {
  return body(std::make_shared<const std::string>(std::move(bytes)));
}

RequestBuilder& RequestBuilder::body(std::shared_ptr<const std::string> bytes) {
  if (error_) return *this;
  // request_ is present here because the builder holds no error.
  if (!method_may_carry_body(request_->method)) {
    error_ = ClientError::builder(body_refusal(request_->method));
    request_.reset();
    return *this;
  }
  request_->body = std::move(bytes);
  return *this;
}

std::expected<Request, ClientError> RequestBuilder::build() && {
  // An error always wins; otherwise the request is moved out, leaving the builder spent.
  if (error_) return std::unexpected(std::move(*error_));
  return std::move(*request_);
}

}  // namespace qb::http
