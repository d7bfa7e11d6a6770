// Texts of the client's errors, and the one table that maps libcurl's
// failures onto the classes the retry loop decides by.
#include "http/error.hpp"

#include <curl/curl.h>

#include <cerrno>

#include "platform/text/bounded.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/status.hpp"

namespace qb::http {

// Escapes the message for debug output, while text() returns it unchanged.
std::string MessageError::debug_text() const { return text::debug_string(message_); }

// Boxes the message as a shared immutable error, so it can serve as the cause of a builder error
// or as the source of an HttpError.
ErrorBox make_message_error(std::string message) {
  return std::make_shared<const MessageError>(std::move(message));
}

std::string_view failure_class_name(FailureClass c) noexcept {
  switch (c) {
    case FailureClass::Connect: return "Connect";
    case FailureClass::Body: return "Body";
    case FailureClass::Send: return "Send";
    case FailureClass::Timeout: return "Timeout";
    case FailureClass::Reset: return "Reset";
    case FailureClass::Aborted: return "Aborted";
    case FailureClass::BrokenPipe: return "BrokenPipe";
    case FailureClass::UnexpectedEof: return "UnexpectedEof";
    case FailureClass::Other: return "Other";
  }
  // Reached only for a value outside the enumerators, which is reported as the catch-all class.
  return "Other";
}

// Connecting, bodies and the request itself are worth repeating; a timeout
// only when repeating cannot do anything twice; our own cancellations and
// malformed input never.
bool is_retryable(FailureClass c, bool idempotent) noexcept {
  switch (c) {
    case FailureClass::Connect:
    case FailureClass::Body:
    case FailureClass::Send:
    case FailureClass::Reset:
    case FailureClass::Aborted:
    case FailureClass::BrokenPipe:
    case FailureClass::UnexpectedEof:
      return true;
    case FailureClass::Timeout:
      return idempotent;
    case FailureClass::Other:
      return false;
  }
  // Reached only for a value outside the enumerators; such a value is never retried.
  return false;
}

// Any code not listed below falls into the default branch as Other. For example, CURLE_RECV_ERROR
// with ECONNRESET gives Reset whatever `connected` is. With errno 0 it gives Send once connected
// and Connect before that.
FailureClass classify_curl_failure(int curl_code, int os_errno, bool connected) noexcept {
  switch (static_cast<CURLcode>(curl_code)) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_INTERFACE_FAILED:
    case CURLE_PROXY:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_ENGINE_INITFAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CLIENTCERT:
    case CURLE_USE_SSL_FAILED:
      return FailureClass::Connect;
    case CURLE_OPERATION_TIMEDOUT:
      // Before a connection stands, running out of time is failing to connect.
      return connected ? FailureClass::Timeout : FailureClass::Connect;
    // For send and receive errors the socket's errno refines the class. ETIMEDOUT follows the same
    // before-or-after-connecting rule as CURLE_OPERATION_TIMEDOUT.
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
      switch (os_errno) {
        case ECONNRESET: return FailureClass::Reset;
        case ECONNABORTED: return FailureClass::Aborted;
        case EPIPE: return FailureClass::BrokenPipe;
        case ETIMEDOUT: return connected ? FailureClass::Timeout : FailureClass::Connect;
        default: return connected ? FailureClass::Send : FailureClass::Connect;
      }
    // The peer closed before a whole response arrived. is_retryable repeats this class whatever
    // the idempotence.
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
      return FailureClass::UnexpectedEof;
    // Protocol and framing failures on a connection that already stands count as a failed send, so
    // they are retried like one.
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_HTTP3:
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_AGAIN:
      return FailureClass::Send;
    // Reading the request body or rewinding it for a resend failed; this class is retryable.
    case CURLE_READ_ERROR:
    case CURLE_SEND_FAIL_REWIND:
      return FailureClass::Body;
    case CURLE_SSL_CACERT_BADFILE:
      // The trusted roots could not be loaded: a local setting, which no
      // attempt repeated over the network can mend.
      return FailureClass::Other;
    default:
      // Our own aborts (write errors, callbacks), malformed input, missing
      // features, resource exhaustion: repeating cannot help.
      return FailureClass::Other;
  }
}

// Bounds the detail in place before storing it. The class stays Other and both codes stay 0, so
// debug_text shows no libcurl fields for a builder error.
ClientError ClientError::builder(std::string detail, ErrorBox cause) {
  ClientError e;
  e.kind_ = Kind::Builder;
  e.detail_ = std::move(detail);
  text::bound(e.detail_);
  e.cause_ = std::move(cause);
  return e;
}

// The same as a builder error, plus the flag that HttpError::refused reads to choose InvalidHeader
// over InvalidRequest.
ClientError ClientError::invalid_header_value(std::string_view name) {
  ClientError e = builder("invalid value for header " + std::string(name));
  e.invalid_header_ = true;
  return e;
}

// The failure class is derived once, here, from the libcurl code, the errno and the connection
// state. The raw codes are kept only for debug_text and curl_code().
ClientError ClientError::transfer(Kind kind, std::string_view url, int curl_code, int os_errno,
                                  bool connected, std::string detail) {
  ClientError e;
  e.kind_ = kind;
  e.class_ = classify_curl_failure(curl_code, os_errno, connected);
  e.curl_code_ = curl_code;
  e.os_errno_ = os_errno;
  e.url_ = text::bounded(url);
  e.detail_ = std::move(detail);
  text::bound(e.detail_);
  return e;
}

// The class stays Other. The body is stored as given and is not cut here.
ClientError ClientError::status(std::string_view url, std::uint16_t status,
                                std::optional<std::string> body) {
  ClientError e;
  e.kind_ = Kind::Status;
  e.status_ = status;
  e.body_ = std::move(body);
  e.url_ = text::bounded(url);
  return e;
}

// For failures whose class the caller already knows; both codes stay 0.
ClientError ClientError::other(Kind kind, std::string_view url, FailureClass c,
                               std::string detail) {
  ClientError e;
  e.kind_ = kind;
  e.class_ = c;
  e.url_ = text::bounded(url);
  e.detail_ = std::move(detail);
  text::bound(e.detail_);
  return e;
}

// The copy is built with an empty URL and then given the old URL by move, so the old URL is not
// bounded a second time. The kind is kept, and the codes reset to 0.
ClientError ClientError::retold(FailureClass c, std::string detail) && {
  ClientError e = other(kind_, {}, c, std::move(detail));
  e.url_ = std::move(url_);
  return e;
}

std::string ClientError::text() const {
  switch (kind_) {
    case Kind::Builder: {
      std::string t = "builder error: " + detail_;
      // A builder error appends its cause's text after a colon, so a chain reads outermost first.
      if (cause_) t += ": " + cause_->text();
      return t;
    }
    case Kind::Request:
      return "request to " + url_ + " failed: " + detail_;
    case Kind::Body:
      return "reading the body from " + url_ + " failed: " + detail_;
    case Kind::Status: {
      // Statuses from 500 upward are called server errors and all others client errors, so 503
      // reads "server" and 404 reads "client".
      std::string_view side = *status_ >= 500 ? "server" : "client";
      return "HTTP status " + std::string(side) + " error (" + text::status_text(*status_) +
             ") for url (" + url_ + ")";
    }
  }
  // Reached only for a kind outside the enumerators.
  return detail_;
}

std::string ClientError::debug_text() const {
  // Indexed by the Kind value, so this order must match the enum's.
  static constexpr std::string_view kKinds[] = {"Builder", "Request", "Body", "Status"};
  std::string t = "ClientError { kind: ";
  t += kKinds[static_cast<int>(kind_)];
  if (status_) t += ", status: " + std::to_string(*status_);
  if (body_) t += ", body: " + text::debug_string(*body_);
  // Class and codes appear only for the two kinds that come from a transfer.
  if (kind_ == Kind::Request || kind_ == Kind::Body) {
    t += ", class: ";
    t += failure_class_name(class_);
    t += ", curl_code: " + std::to_string(curl_code_);
    t += ", os_errno: " + std::to_string(os_errno_);
  }
  if (!url_.empty()) t += ", url: " + text::debug_string(url_);
  if (!detail_.empty()) t += ", detail: " + text::debug_string(detail_);
  if (cause_) t += ", source: " + cause_->debug_text();
  return t + " }";
}

}  // namespace qb::http
