// The client value: construction, effective call options and call URLs.
#include "file-service-client/client.hpp"

#include <algorithm>

namespace qb::fs {

// Linear search over the registered names; with the empty registry that default_connect_settings
// installs, every name gives false.
bool CompressionRegistry::knows(std::string_view name) const noexcept {
  return std::ranges::find(names, name) != names.end();
}

ConnectClientSettings default_connect_settings(url::Url base_uri) {
  // One registry, built on the first call and shared by every settings value this function
  // returns; it lists no encodings and has an empty offered text.
  static const auto empty_registry = std::make_shared<const CompressionRegistry>();
  return ConnectClientSettings{.base_uri = std::move(base_uri),
                               .compression_registry = empty_registry};
}

EffectiveCallOptions FilesServiceConnectClient::effective(const ConnectCallOptions& options) const {
  EffectiveCallOptions out;
  // Each limit is the call's value, else the client's default, else the built-in constant; e.g. no
  // call value and a client default of 1,048,576 gives 1,048,576.
  out.max_message_size = options.max_message_size.value_or(
      settings_.default_max_message_size.value_or(kDefaultMaxMessageSize));
  out.element_memory_limit = options.element_memory_limit.value_or(
      settings_.default_element_memory_limit.value_or(kDefaultElementMemoryLimit));
  // Client headers come first and the call's are appended after them, so a name given in both
  // appears twice, the client's first; nothing is replaced.
  out.headers = settings_.default_headers;
  out.headers.insert(out.headers.end(), options.headers.begin(), options.headers.end());
  // A call timeout wins; otherwise the client's is used, and that may be absent too.
  out.timeout = options.timeout ? options.timeout : settings_.default_timeout;
  out.compress = options.compression == ConnectCallOptions::Compression::FollowClient
                     ? settings_.compress_by_default
                     : options.compression == ConnectCallOptions::Compression::On;
  return out;
}

std::string FilesServiceConnectClient::call_url(std::string_view procedure) const {
  const url::Url& base = settings_.base_uri;
  // The code counts the path, then one separator character plus the query, then one plus the
  // fragment, and cuts that tail off href to keep scheme and authority; e.g. path "/api/" and
  // query "a=1" give a tail of 5 + 1 + 3 = 9, and procedure "/svc/Get" then yields the authority
  // part plus "/api/svc/Get".
  std::string_view href = base.href();
  std::string_view path = base.path();
  std::size_t tail = path.size();
  if (base.has_query()) tail += 1 + base.query().size();
  if (base.has_fragment()) tail += 1 + base.fragment().size();
  std::string out(href.substr(0, href.size() - tail));
  while (!path.empty() && path.back() == '/') path.remove_suffix(1);
  out += path;
  out += procedure;
  return out;
}

std::expected<FilesServiceConnectClient, http::ClientError> new_files_service_connect_client(
    url::Url base_uri) {
  // A failure to build the HTTP client is returned as is, and no client value is made.
  auto http = http::HttpClient::create();
  if (!http) return std::unexpected(std::move(http).error());
  return FilesServiceConnectClient(default_connect_settings(std::move(base_uri)), std::move(*http));
}

std::expected<FilesServiceConnectClient, http::ClientError>
new_files_service_connect_client_with_token(url::Url base_uri, std::string token) {
  auto http = http::HttpClient::with_bearer_token(std::move(token));
  if (!http) return std::unexpected(std::move(http).error());
  return FilesServiceConnectClient(default_connect_settings(std::move(base_uri)), std::move(*http));
}

}  // namespace qb::fs
