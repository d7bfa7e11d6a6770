// Request heads, transport failures and the unary reply checks.
#include "file-service-client/exchange.hpp"

#include <memory>

#include "file-service-client/envelope.hpp"
#include "http/connect_transport.hpp"
#include "platform/text/bounded.hpp"

namespace qb::fs {

// Builds the POST head from the fixed content-type and protocol-version entries, then appends the
// call's own headers after them. A caller header with the same name therefore goes out as an extra
// entry and does not replace a fixed one.
std::expected<http::Response, ConnectCallError> send_connect_request(
    const FilesServiceConnectClient& client, const EffectiveCallOptions& options,
    std::string_view procedure, std::string_view content_type, std::string body) {
  http::ConnectRequest request;
  request.method = "POST";
  request.uri = client.call_url(procedure);
  request.headers.push_back({"content-type", std::string(content_type)});
  request.headers.push_back({"connect-protocol-version", "1"});
  // No timeout, and nothing compressed or offered for compression: the
  // client has no send encoding and registers no response encoding.
  request.headers.insert(request.headers.end(), options.headers.begin(), options.headers.end());
  // The whole encoded body goes out as a single frame.
  std::vector<http::ConnectFrame> frames;
  frames.push_back(http::ConnectFrame{std::move(body), std::nullopt});
  request.body = std::make_unique<http::FramesBody>(std::move(frames));

  http::ConnectHttpTransport transport(client.http());
  auto response = transport.call(std::move(request));
  if (!response) {
    // The transport's failure is moved into a shared const object before call_error_from_transport
    // turns it into the call's error.
    return std::unexpected(call_error_from_transport(
        std::make_shared<const http::ConnectTransportError>(std::move(response).error())));
  }
  return std::move(*response);
}

// Pulls chunks until next_chunk yields an empty optional, which ends the body. The size check runs
// before each append, so a body of exactly `limit` bytes passes: with limit 10, chunks of 6 and 4
// pass, while 6 and 5 fail at 11. A read failure becomes Internal with the reader's text.
std::expected<std::string, ConnectCallError> read_body_limited(http::Body& body,
                                                               std::uint64_t limit) {
  std::string out;
  for (;;) {
    auto chunk = body.next_chunk();
    if (!chunk) {
      return std::unexpected(ConnectCallError(
          ConnectCode::Internal, "failed to read response body: " + chunk.error().text()));
    }
    if (!*chunk) return out;
    if (out.size() + (*chunk)->size() > limit) {
      return std::unexpected(
          ConnectCallError(ConnectCode::ResourceExhausted,
                           "response body size exceeds limit " + std::to_string(limit)));
    }
    // The first chunk is moved in whole, and later ones are appended.
    if (out.empty()) {
      out = std::move(**chunk);
    } else {
      out += **chunk;
    }
  }
}

namespace {

// The unary form carries trailers as headers prefixed "trailer-".
void split_unary_headers(http::Headers all, http::Headers& headers, http::Headers& trailers) {
  // Compares the first eight bytes of each name with only A to Z folded to lower case. So
  // "Trailer-Etag" becomes the trailer "Etag", and the rest of the name keeps its case. Names
  // shorter than the prefix stay headers, and each list keeps the order of arrival.
  constexpr std::string_view kPrefix = "trailer-";
  for (auto& h : all) {
    bool trailer = h.name.size() >= kPrefix.size();
    for (std::size_t i = 0; trailer && i < kPrefix.size(); ++i) {
      char c = h.name[i];
      trailer = (c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) == kPrefix[i];
    }
    if (trailer) {
      h.name.erase(0, kPrefix.size());
      trailers.push_back(std::move(h));
    } else {
      headers.push_back(std::move(h));
    }
  }
}

// A missing content-type is accepted. A present one passes when it begins with the unary type,
// parameters included. A value with a byte that is neither a tab nor visible ASCII reads as empty
// and fails with Unknown; a JSON type fails with Internal.
std::optional<ConnectCallError> check_content_type(const http::Headers& headers) {
  if (http::find_header(headers, "content-type") == nullptr) return std::nullopt;
  std::string type = visible_header(headers, "content-type").value_or("");
  if (type.starts_with(kUnaryContentType)) return std::nullopt;
  return ConnectCallError(
      type.starts_with("application/json") ? ConnectCode::Internal : ConnectCode::Unknown,
      "unexpected content-type: " + text::bounded(type));
}

}  // namespace

// The checks run in order: content-type, then the whole body under max_message, then the encoding.
// So an oversized body is reported before an unsupported encoding is. A missing content-encoding
// counts as identity.
std::expected<UnaryBody, ConnectCallError> read_unary_body(http::Response response,
                                                           std::uint64_t max_message) {
  UnaryBody out;
  split_unary_headers(std::move(response.headers), out.headers, out.trailers);
  // Each failure moves the split head into the error, which leaves `out` without headers once
  // `fail` has run.
  auto fail = [&](ConnectCallError e) {
    e.response_headers = std::move(out.headers);
    e.trailers = std::move(out.trailers);
    return std::unexpected(std::move(e));
  };
  if (auto bad = check_content_type(out.headers)) return fail(std::move(*bad));
  std::optional<std::string> encoding = visible_header(out.headers, "content-encoding");
  auto bytes = read_body_limited(response.body, max_message);
  if (!bytes) return fail(std::move(bytes).error());
  if (encoding && *encoding != "identity") {
    return fail(ConnectCallError(ConnectCode::Internal,
                                 "unsupported compression encoding: " + text::bounded(*encoding)));
  }
  out.bytes = std::move(*bytes);
  return out;
}

std::optional<std::uint64_t> content_length(const http::Headers& headers) {
  const http::Header* h = http::find_header(headers, "content-length");
  // At most 18 digits keeps the value below 10^18, so the loop cannot overflow 64 bits. Leading
  // zeros are accepted ("007" gives 7). A sign, a space or an empty value gives nothing.
  if (h == nullptr || h->value.empty() || h->value.size() > 18) return std::nullopt;
  std::uint64_t n = 0;
  for (char c : h->value) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return n;
}

ConnectCallError decode_failure(const pb::DecodeError& error) {
  std::string message = "failed to decode response: " + error.text();
  switch (error.kind) {
    // Only this kind gets the hint; it then falls through to share ResourceExhausted with the
    // reply limit. Every other kind becomes Internal.
    case pb::DecodeErrorKind::ElementMemoryLimit:
      message +=
          " (if the server is trusted, raise the element memory limit of the call "
          "(ConnectCallOptions) or of the client (default_element_memory_limit))";
      [[fallthrough]];
    case pb::DecodeErrorKind::ReplyMemoryLimit:
      return ConnectCallError(ConnectCode::ResourceExhausted, std::move(message));
    default:
      return ConnectCallError(ConnectCode::Internal, std::move(message));
  }
}

// Every encode error maps to ResourceExhausted and carries only the error's own text.
ConnectCallError encode_refusal(const pb::EncodeError& error) {
  return ConnectCallError(ConnectCode::ResourceExhausted, error.text());
}

}  // namespace qb::fs
