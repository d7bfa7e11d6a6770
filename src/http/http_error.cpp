// Texts of HttpError and RetryError, and the classification by status.
#include "http/http_error.hpp"

#include "http/retry_error.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/duration.hpp"
#include "platform/text/status.hpp"

namespace qb::http {
namespace {

// `name` is used by debug_text and `prefix` by text.
struct KindInfo {
  const char* name;
  const char* prefix;
};

// One row per kind, in the order of HttpError::Kind.
constexpr KindInfo kKinds[] = {
    {"ExchangeFailed", "HTTP exchange failed: "},
    {"Generic", "Generic error: "},
    {"NotFound", "Object not found: "},
    {"AlreadyExists", "Object at location already exists: "},
    {"Precondition", "Request precondition failure: "},
    {"NotModified", "Object not modified: "},
    {"PermissionDenied", "The operation lacked the necessary privileges to complete: "},
    {"Unauthenticated", "The operation lacked valid authentication credentials: "},
    {"InvalidHeader", "Invalid HTTP header value: "},
    {"InvalidRequest", "Invalid HTTP request: "},
};

// Indexes kKinds by the enum value, so each new Kind needs a row here at the same position.
const KindInfo& info(HttpError::Kind k) { return kKinds[static_cast<int>(k)]; }

}  // namespace

// The client error is held inline and source_ stays null; text, debug_text and cause all check
// exchange_ first.
HttpError HttpError::exchange_failed(ClientError error) {
  HttpError e;
  e.kind_ = Kind::ExchangeFailed;
  e.exchange_ = std::move(error);
  return e;
}

// exchange_ stays empty, so text() and debug_text() dereference `source`, which must not be null.
HttpError HttpError::with_source(Kind kind, ErrorBox source) {
  HttpError e;
  e.kind_ = kind;
  e.source_ = std::move(source);
  return e;
}

HttpError HttpError::refused(ClientError builder_error) {
  // Only a builder error flagged by invalid_header_value becomes InvalidHeader; every other
  // refusal becomes InvalidRequest.
  Kind kind = builder_error.is_invalid_header() ? Kind::InvalidHeader : Kind::InvalidRequest;
  return with_source(kind, std::make_shared<const ClientError>(std::move(builder_error)));
}

const RetryError* HttpError::retry_error() const noexcept {
  // Null when the source is of another type, or when this is an ExchangeFailed error with no
  // source.
  return dynamic_cast<const RetryError*>(source_.get());
}

std::string HttpError::text() const {
  return std::string(info(kind_).prefix) + (exchange_ ? exchange_->text() : source_->text());
}

std::string HttpError::debug_text() const {
  if (exchange_) return std::string(info(kind_).name) + "(" + exchange_->debug_text() + ")";
  return std::string(info(kind_).name) + " { source: " + source_->debug_text() + " }";
}

const Error* HttpError::cause() const noexcept {
  // The inline client error when present, else the boxed source; either way the chain continues
  // through that error's own cause().
  return exchange_ ? static_cast<const Error*>(&*exchange_) : source_.get();
}

std::optional<std::uint16_t> RetryError::status() const noexcept {
  // A client error has its own status, and exhausted retries report the status of their last
  // client error. A transport failure or a bare redirect reports none.
  if (auto* c = get_if<Client>()) return c->status;
  if (auto* r = get_if<RetriesExhausted>()) return r->source.status();
  return std::nullopt;
}

const std::optional<std::string>& RetryError::reply_body() const noexcept {
  // A static empty optional, so that a reference can be returned when no variant carries a body.
  static const std::optional<std::string> kNone;
  if (auto* c = get_if<Client>()) return c->body;
  if (auto* r = get_if<RetriesExhausted>()) return r->source.body();
  return kNone;
}

std::optional<std::string_view> RetryError::reply_bytes() const noexcept {
  // The whole reply is preferred over the body text an error keeps, which may be cut or have
  // replaced bytes.
  if (whole_reply_) return *whole_reply_;
  const auto& body = reply_body();
  if (!body) return std::nullopt;
  return *body;
}

std::string RetryError::text() const {
  struct Visit {
    std::string operator()(const BareRedirect&) const {
      return "Received redirect without LOCATION, this normally indicates an incorrectly "
             "configured region";
    }
    std::string operator()(const Client& c) const {
      std::string out = "Client error with status " + text::status_text(c.status) + ": ";
      // A reply without a body reads "No Body".
      out += c.body ? std::string_view(*c.body) : std::string_view("No Body");
      return out;
    }
    std::string operator()(const RetriesExhausted& r) const {
      return "Error after " + std::to_string(r.retries) + " retries in " +
             text::duration_text(r.elapsed) + ", max_retries:" + std::to_string(r.max_retries) +
             ", retry_timeout:" + text::duration_text(r.retry_timeout) +
             ", source:" + r.source.text();
    }
    std::string operator()(const Transport& t) const {
      return "Transport error: " + t.source->text();
    }
  };
  return std::visit(Visit{}, value_);
}

std::string RetryError::debug_text() const {
  struct Visit {
    std::string operator()(const BareRedirect&) const { return "BareRedirect"; }
    std::string operator()(const Client& c) const {
      return "Client { status: " + std::to_string(c.status) + ", body: " +
             (c.body ? "Some(" + text::debug_string(*c.body) + ")" : std::string("None")) + " }";
    }
    std::string operator()(const RetriesExhausted& r) const {
      return "RetriesExhausted { retries: " + std::to_string(r.retries) +
             ", max_retries: " + std::to_string(r.max_retries) +
             ", elapsed: " + text::duration_text(r.elapsed) +
             ", retry_timeout: " + text::duration_text(r.retry_timeout) +
             ", source: " + r.source.debug_text() + " }";
    }
    std::string operator()(const Transport& t) const {
      return "Transport { source: " + t.source->debug_text() + " }";
    }
  };
  return std::visit(Visit{}, value_);
}

const Error* RetryError::cause() const noexcept {
  // Only exhausted retries and transport failures have a cause; a bare redirect and a client error
  // end the chain.
  if (auto* r = get_if<RetriesExhausted>()) return &r->source;
  if (auto* t = get_if<Transport>()) return t->source.get();
  return nullptr;
}

// Maps the retry error's status onto a kind; any other status, or no status at all, stays Generic.
// For example 404 gives NotFound, while 500 or a transport failure gives Generic.
HttpError classify_request_error_by_status(RetryError error) {
  using K = HttpError::Kind;
  K kind = K::Generic;
  if (auto status = error.status()) {
    switch (*status) {
      case 304: kind = K::NotModified; break;
      case 401: kind = K::Unauthenticated; break;
      case 403: kind = K::PermissionDenied; break;
      case 404: kind = K::NotFound; break;
      case 409: kind = K::AlreadyExists; break;
      case 412: kind = K::Precondition; break;
      default: break;
    }
  }
  return HttpError::with_source(kind, std::make_shared<const RetryError>(std::move(error)));
}

}  // namespace qb::http
