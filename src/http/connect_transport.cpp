// A Connect call's HTTP exchange: collect the body, build, sign, send with
// retries, classify.
#include "http/connect_transport.hpp"

namespace qb::http {

std::string ConnectTransportError::text() const {
  switch (kind_) {
    case Kind::Http: return http_->text();
    case Kind::Body: return "failed to read request body: " + other_->text();
    case Kind::Build: return "failed to build request: " + other_->text();
  }
  return {};
}

std::string ConnectTransportError::debug_text() const {
  switch (kind_) {
    case Kind::Http: return "Http(" + http_->debug_text() + ")";
    case Kind::Body: return "Body(" + other_->debug_text() + ")";
    case Kind::Build: return "Build(" + other_->debug_text() + ")";
  }
  return {};
}

const Error* ConnectTransportError::cause() const noexcept {
  return kind_ == Kind::Http ? http_->cause() : other_.get();
}

std::expected<Response, ConnectTransportError> ConnectHttpTransport::call(
    ConnectRequest request) const {
  std::string body;
  if (request.body) {
    for (;;) {
      auto frame = request.body->next_frame();
      if (!frame) return std::unexpected(ConnectTransportError::body(std::move(frame).error()));
      if (!*frame) break;
      // The usual body is one frame: take it whole rather than copy it.
      if (body.empty()) {
        body = std::move((*frame)->data);
      } else {
        body += (*frame)->data;
      }
    }
  }

  // A request that cannot be built (a URI that is no URL, a URL without a
  // host, a header value with a forbidden byte) ends here, unsent.
  RequestBuilder builder = http_.request(request.method, request.uri);
  for (Header& h : request.headers) builder.header(h.name, h.value, h.sensitive);
  builder.body(std::move(body));
  if (builder.has_error()) return std::unexpected(ConnectTransportError::build(*builder.error()));

  auto signed_builder = http_.signer()->sign(std::move(builder));
  if (!signed_builder) {
    return std::unexpected(ConnectTransportError::http(std::move(signed_builder).error()));
  }
  auto response = http_.send_signed(std::move(*signed_builder));
  if (!response) return std::unexpected(ConnectTransportError::http(std::move(response).error()));
  return std::move(*response);
}

}  // namespace qb::http
