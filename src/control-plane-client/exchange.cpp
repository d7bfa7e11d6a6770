// The request path shared by every control-plane operation.
#include "control-plane-client/exchange.hpp"

#include "platform/url/path.hpp"

namespace qb::cpc {

std::expected<std::string, ControlPlaneClientError> fill_path(std::string_view path_template,
                                                              std::string_view name) {
  // Only the first "{}" is replaced; a template without one comes back as it is, and the name is
  // ignored.
  const auto at = path_template.find("{}");
  if (at == std::string_view::npos) return std::string(path_template);
  auto encoded = url::encode_resource_name(name);
  if (!encoded) {
    // A name the encoder refuses becomes an Http error of kind refused, before any URL is built or
    // any request is sent.
    return std::unexpected(ControlPlaneClientError::http(
        http::HttpError::refused(http::ClientError::builder(std::move(encoded.error().message)))));
  }
  std::string out(path_template.substr(0, at));
  // at + 2 skips both characters of "{}"; for example "v1/{}:cancel" with the name "calls/7" gives
  // "v1/calls/7:cancel".
  out.append(*encoded).append(path_template.substr(at + 2));
  return out;
}

std::expected<std::string, ControlPlaneClientError> run_exchange(const url::Url& base_url,
                                                                 const http::HttpClient& http,
                                                                 Exchange exchange,
                                                                 bool read_body) {
  auto url = url::join_url(base_url, exchange.path);
  if (!url) return std::unexpected(ControlPlaneClientError::malformed_url(url.error()));
  // Query pairs are appended in the vector's order, after the path has been joined to the base
  // URL.
  for (const auto& [key, value] : exchange.query) url::append_query_pair(*url, key, value);

  http::RequestBuilder builder(exchange.method, std::move(*url));
  if (exchange.body) {
    builder.header("content-type", "application/json");
    builder.body(std::move(*exchange.body));
  }
  auto response = http.execute(std::move(builder));
  if (!response) return std::unexpected(ControlPlaneClientError::http(std::move(response.error())));
  // When the body is not wanted, an empty text is returned and the body is never read.
  if (!read_body) return std::string();

  // The read is capped at kReplyBodyLimit and is given the length that the headers announce; a
  // failed read is a Request error, not an Http one.
  auto body =
      response->body.read_all(http::kReplyBodyLimit, http::announced_length(response->headers));
  if (!body) return std::unexpected(ControlPlaneClientError::request(std::move(body.error())));
  return std::move(*body);
}

}  // namespace qb::cpc
