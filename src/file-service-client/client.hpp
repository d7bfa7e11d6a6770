// FilesServiceConnectClient: the settings of the Connect layer, the
// service's base URI and the shared HTTP client through which every call
// travels. Immutable once built; each call works on a copy, which shares the
// HTTP client's signer, request service and connection pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/client.hpp"
#include "http/connect_transport.hpp"
#include "http/request.hpp"
#include "platform/url/url.hpp"

namespace qb::fs {

enum class ConnectCodec : std::uint8_t { BinaryProto, Json };
enum class ConnectProtocol : std::uint8_t { Connect, Grpc, GrpcWeb };

// The response encodings a client can read, and the list it offers. This
// client registers none, so a compressed response cannot be read.
struct CompressionRegistry {
  std::vector<std::string> names;
  std::string offered;  // the accept-encoding text; empty: the header is not sent
  bool knows(std::string_view name) const noexcept;
};

struct ConnectTimeout {
  std::uint64_t seconds = 0;
  std::uint32_t nanos = 0;
};

struct ConnectClientSettings {
  std::optional<std::uint64_t> default_max_message_size;
  std::optional<std::uint64_t> default_element_memory_limit;
  http::Headers default_headers;
  std::optional<std::string> send_compression;
  std::optional<ConnectTimeout> default_timeout;
  std::uint64_t compression_threshold = 1024;
  bool compress_by_default = true;
  url::Url base_uri;
  std::shared_ptr<const CompressionRegistry> compression_registry;
  ConnectCodec codec = ConnectCodec::BinaryProto;
  ConnectProtocol protocol = ConnectProtocol::Connect;
};

inline constexpr std::uint64_t kDefaultMaxMessageSize = 4'194'304;
inline constexpr std::uint64_t kDefaultElementMemoryLimit = 33'554'432;

// The options of one call; every call of this system passes the defaults.
struct ConnectCallOptions {
  enum class Compression : std::uint8_t { Off, On, FollowClient };
  std::optional<std::uint64_t> max_message_size;
  std::optional<std::uint64_t> element_memory_limit;
  http::Headers headers;
  std::optional<ConnectTimeout> timeout;
  Compression compression = Compression::FollowClient;
};

// What a call actually uses, from its options and the client's settings.
struct EffectiveCallOptions {
  std::uint64_t max_message_size = kDefaultMaxMessageSize;
  std::uint64_t element_memory_limit = kDefaultElementMemoryLimit;
  http::Headers headers;
  std::optional<ConnectTimeout> timeout;
  bool compress = true;
};

class FilesServiceConnectClient {
 public:
  FilesServiceConnectClient(ConnectClientSettings settings, http::HttpClient http)
      : settings_(std::move(settings)), http_(std::move(http)) {}

  const ConnectClientSettings& settings() const noexcept { return settings_; }
  const http::HttpClient& http() const noexcept { return http_; }

  EffectiveCallOptions effective(const ConnectCallOptions& options = {}) const;
  // The URL of a call: the base URI's scheme and authority, its path without
  // trailing slashes, then the procedure path; the base query is dropped.
  std::string call_url(std::string_view procedure) const;

 private:
  ConnectClientSettings settings_;
  http::HttpClient http_;
};

// The settings both constructors use, around a base URI.
ConnectClientSettings default_connect_settings(url::Url base_uri);

// Without a token: requests carry no Authorization header.
std::expected<FilesServiceConnectClient, http::ClientError> new_files_service_connect_client(
    url::Url base_uri);
// Every request carries "Authorization: Bearer <token>"; any text is taken.
std::expected<FilesServiceConnectClient, http::ClientError>
new_files_service_connect_client_with_token(url::Url base_uri, std::string token);

inline FilesServiceConnectClient clone_files_service_connect_client(
    const FilesServiceConnectClient& client) {
  return client;
}

}  // namespace qb::fs
