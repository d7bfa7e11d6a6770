// The non-generic steps of the request road.
#include "uc-client/road.hpp"

#include "platform/url/path.hpp"

namespace qb::uc::road {

std::string_view method_name(Method method) noexcept {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
  }
  return "GET";
}

UcClientError refused(std::string detail) {
  return {UcClientError::ClientError{
      http::HttpError::refused(http::ClientError::builder(std::move(detail)))}};
}

std::expected<void, UcClientError> append_path_text(std::string& out, std::string_view argument) {
  auto segment = url::encode_path_segment(argument);
  if (!segment) return std::unexpected(refused(segment.error().text()));
  out += *segment;
  return {};
}

std::expected<http::Response, UcClientError> send(const UcRestClient& client,
                                                  http::RequestBuilder builder, SendMode mode) {
  if (mode == SendMode::Unmapped) {
    auto response = client.http.execute_unmapped(std::move(builder));
    if (!response) return std::unexpected(uc_error_from_retry_error(std::move(response).error()));
    return std::move(*response);
  }
  auto response = client.http.execute(std::move(builder));
  if (!response) return std::unexpected(uc_error_from_http_error(std::move(response).error()));
  return std::move(*response);
}

std::expected<std::string, UcClientError> read_body(http::Response& response) {
  auto body =
      response.body.read_all(http::kReplyBodyLimit, http::announced_length(response.headers));
  if (!body) return std::unexpected(UcClientError{UcClientError::RequestError{body.error()}});
  return std::move(*body);
}

}  // namespace qb::uc::road

namespace qb::uc {

// Only a row whose path slots and fields disagree calls it, and since it is
// not constexpr such a row does not compile; there is nothing to do here.
void path_slots_do_not_match_path_fields() {}

}  // namespace qb::uc
