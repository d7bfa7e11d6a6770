// Texts of ControlPlaneClientError: one row per kind.
#include "control-plane-client/error.hpp"

#include <string_view>

#include "platform/text/debug_escape.hpp"

namespace qb::cpc {
namespace {

// name feeds debug_text and prefix feeds text.
struct KindInfo {
  std::string_view name;
  std::string_view prefix;
};

// In the order of ControlPlaneClientError::Kind.
constexpr KindInfo kKinds[] = {
    {"Http", "HTTP client error: "},
    {"Request", "request failed: "},
    {"MalformedResponse", "malformed response: "},
    {"MalformedUrl", "malformed URL: "},
    {"InvalidWorkspaceId", "workspace response is missing a valid UUID: "},
    {"InvalidRequestBody", "invalid request body: "},
};

}  // namespace

std::string ControlPlaneClientError::text() const {
  // kKinds is indexed by the variant's index, so its rows, the Kind enumerators and the
  // alternatives of Value must stay in the same order.
  std::string out(kKinds[value_.index()].prefix);
  switch (kind()) {
    case Kind::Http:
      return out + std::get<0>(value_).text();
    case Kind::Request:
      return out + std::get<1>(value_).text();
    case Kind::MalformedResponse:
      return out + std::get<2>(value_).text();
    case Kind::MalformedUrl:
      return out.append(std::get<3>(value_).text());
    case Kind::InvalidWorkspaceId:
      return out + std::get<4>(value_);
    case Kind::InvalidRequestBody:
      return out + std::get<5>(value_).text();
  }
  // Reached only when kind() matches none of the enumerators; the prefix alone is returned then.
  return out;
}

std::string ControlPlaneClientError::debug_text() const {
  std::string out(kKinds[value_.index()].name);
  out += '(';
  switch (kind()) {
    case Kind::Http:
      out += std::get<0>(value_).debug_text();
      break;
    case Kind::Request:
      out += std::get<1>(value_).debug_text();
      break;
    case Kind::MalformedUrl:
      out += std::get<3>(value_).debug_name();
      break;
    // MalformedResponse, InvalidWorkspaceId and InvalidRequestBody take their detail from text()
    // with the prefix cut off, escaped by debug_string, so the result has the form Name(escaped
    // detail).
    default: {
      // The other kinds hold only a text.
      std::string detail = text().substr(kKinds[value_.index()].prefix.size());
      out += text::debug_string(detail);
    }
  }
  out += ')';
  return out;
}

// Only the Http and Request kinds hold an http::Error to chain to; every other kind yields
// nullptr.
const http::Error* ControlPlaneClientError::cause() const noexcept {
  if (const auto* e = std::get_if<0>(&value_)) return e;
  if (const auto* e = std::get_if<1>(&value_)) return e;
  return nullptr;
}

}  // namespace qb::cpc
