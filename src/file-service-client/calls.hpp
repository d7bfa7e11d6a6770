// The calls of the file service: one generic routine per call form (unary,
// client stream, server stream), driven by a method descriptor, and the nine
// named calls as thin instances of them.
//
// Every request message is encoded once into the exact body that every
// retry of the transport sends again; a message of 2 GiB or more is refused
// before anything is sent.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "file-service-client/client.hpp"
#include "file-service-client/connect_error.hpp"
#include "file-service-client/envelope.hpp"
#include "file-service-client/exchange.hpp"
#include "file-service-client/methods.hpp"
#include "file-service-proto/codec.hpp"
#include "platform/protowire/encode.hpp"

namespace qb::fs {

// Seams for tests: a smaller refusal size stands in for 2 GiB messages.
struct CallTuning {
  std::uint64_t max_encoded_size = pb::kMaxMessageLength - 1;
};

namespace detail {

// Appends a message's encoding (as an envelope when `envelope`), refusing
// one above the tuning's size before writing anything.
template <class M>
std::expected<void, ConnectCallError> append_message(std::string& out, const M& message,
                                                     bool envelope, const CallTuning& tuning) {
  pb::NestedSizeCache cache;
  std::uint32_t length = pb::encoded_len(message, cache);
  if (length > tuning.max_encoded_size)
    return std::unexpected(encode_refusal(pb::EncodeError{length}));
  if (envelope) append_envelope_header(out, 0, length);
  pb::encode_into(message, cache, length, out);
  return {};
}

template <class M>
std::expected<M, ConnectCallError> decode_response(std::string_view bytes,
                                                   const EffectiveCallOptions& options) {
  pb::DecodeLimits limits = kDecodeLimits;
  limits.element_memory = options.element_memory_limit;
  auto decoded = decode_message<M>(bytes, limits);
  if (!decoded) return std::unexpected(decode_failure(decoded.error()));
  return std::move(*decoded);
}

}  // namespace detail

// Unary: the encoded message is the whole body; the reply body is the
// encoded response.
template <class Req, class Resp>
std::expected<Resp, ConnectCallError> unary_call(
    const FilesServiceConnectClient& client,
    const MethodDescriptor<Req, Resp, CallForm::Unary>& method, const Req& request,
    const CallTuning& tuning = {}) {
  const EffectiveCallOptions options = client.effective();
  std::string body;
  if (auto ok = detail::append_message(body, request, false, tuning); !ok) {
    return std::unexpected(std::move(ok).error());
  }
  auto response =
      send_connect_request(client, options, method.procedure, kUnaryContentType, std::move(body));
  if (!response) return std::unexpected(std::move(response).error());
  auto reply = read_unary_body(std::move(*response), options.max_message_size);
  if (!reply) return std::unexpected(std::move(reply).error());
  auto decoded = detail::decode_response<Resp>(reply->bytes, options);
  if (!decoded) {
    decoded.error().response_headers = std::move(reply->headers);
    decoded.error().trailers = std::move(reply->trailers);
  }
  return decoded;
}

// The body of a client stream: one envelope per message, in order, in one
// buffer of exactly their size.
template <class Req>
std::expected<std::string, ConnectCallError> encode_client_stream(const std::vector<Req>& requests,
                                                                  const CallTuning& tuning = {}) {
  std::uint64_t total = 0;
  std::vector<std::uint32_t> sizes;
  sizes.reserve(requests.size());
  for (const Req& r : requests) {
    pb::NestedSizeCache cache;
    std::uint32_t n = pb::encoded_len(r, cache);
    if (n > tuning.max_encoded_size) return std::unexpected(encode_refusal(pb::EncodeError{n}));
    sizes.push_back(n);
    total += kEnvelopeHeader + n;
  }
  std::string body;
  body.reserve(total);
  for (const Req& r : requests) {
    pb::NestedSizeCache cache;
    std::uint32_t n = pb::encoded_len(r, cache);
    append_envelope_header(body, 0, n);
    pb::encode_into(r, cache, n, body);
  }
  return body;
}

// Client stream: the requests as envelopes, the reply read whole and parsed.
template <class Req, class Resp>
std::expected<Resp, ConnectCallError> client_stream_call(
    const FilesServiceConnectClient& client,
    const MethodDescriptor<Req, Resp, CallForm::ClientStreaming>& method,
    const std::vector<Req>& requests, const CallTuning& tuning = {}) {
  const EffectiveCallOptions options = client.effective();
  auto body = encode_client_stream(requests, tuning);
  if (!body) return std::unexpected(std::move(body).error());
  auto response =
      send_connect_request(client, options, method.procedure, kStreamContentType, std::move(*body));
  if (!response) return std::unexpected(std::move(response).error());
  const auto encoding = visible_header(response->headers, "connect-content-encoding");
  auto bytes = read_body_limited(response->body, options.max_message_size + kEnvelopeSlack);
  if (!bytes) return std::unexpected(std::move(bytes).error());
  auto payload = parse_client_stream_body(*bytes, encoding, options.max_message_size, nullptr);
  if (!payload) return std::unexpected(std::move(payload).error());
  return detail::decode_response<Resp>(*payload, options);
}

// An open server stream: the response head has arrived, the body is unread.
template <class Item>
struct FilesResponseStream {
  std::uint16_t status = 0;
  http::Headers headers;
  http::Body body;
  std::optional<std::string> encoding;
  EffectiveCallOptions options;
};

template <class Req, class Item>
std::expected<FilesResponseStream<Item>, ConnectCallError> open_server_stream(
    const FilesServiceConnectClient& client,
    const MethodDescriptor<Req, Item, CallForm::ServerStreaming>& method, const Req& request,
    const CallTuning& tuning = {}) {
  const EffectiveCallOptions options = client.effective();
  std::string body;
  if (auto ok = detail::append_message(body, request, true, tuning); !ok) {
    return std::unexpected(std::move(ok).error());
  }
  auto response =
      send_connect_request(client, options, method.procedure, kStreamContentType, std::move(body));
  if (!response) return std::unexpected(std::move(response).error());
  FilesResponseStream<Item> out;
  out.status = response->status;
  out.encoding = visible_header(response->headers, "connect-content-encoding");
  out.headers = std::move(response->headers);
  out.body = std::move(response->body);
  out.options = options;
  return out;
}

// Reads frames from `next()` (a frame, nothing at the end, or a read
// failure's text; a frame stays valid until the next call) to the END_STREAM
// envelope; every item or nothing.
template <class Item, class Next>
std::expected<std::vector<Item>, ConnectCallError> collect_envelopes(
    const std::optional<std::string>& encoding, const EffectiveCallOptions& options, Next&& next) {
  ServerStreamReader reader(encoding, options.max_message_size);
  std::vector<Item> items;
  auto sink = [&](std::string_view payload) -> std::expected<void, ConnectCallError> {
    auto item = detail::decode_response<Item>(payload, options);
    if (!item) return std::unexpected(std::move(item).error());
    items.push_back(std::move(*item));
    return {};
  };
  for (;;) {
    std::expected<std::optional<std::string_view>, std::string> frame = next();
    if (!frame) {
      return std::unexpected(ConnectCallError(ConnectCode::Internal,
                                              "failed to read response body: " + frame.error()));
    }
    if (!*frame) return std::unexpected(reader.ended_early());
    auto done = reader.feed(**frame, sink);
    if (!done) return std::unexpected(std::move(done).error());
    if (*done) return items;
  }
}

// The largest frame handed to the stream reader. The transport hands over
// whatever has arrived, up to several MiB at once; read in pieces this size,
// a held partial envelope (at most the max message size plus its header)
// and the next piece always fit the reader's bound, so a well-formed stream
// never fails it, whatever the timing of the network.
inline constexpr std::size_t kStreamFrame = 65'536;
static_assert(kDefaultMaxMessageSize + kEnvelopeHeader - 1 + kStreamFrame <=
              kDefaultMaxMessageSize + kEnvelopeSlack);

template <class Item>
std::expected<std::vector<Item>, ConnectCallError> collect_server_stream(
    FilesResponseStream<Item> stream) {
  std::string chunk;
  std::size_t at = 0;
  return collect_envelopes<Item>(
      stream.encoding, stream.options,
      [&]() -> std::expected<std::optional<std::string_view>, std::string> {
        if (at == chunk.size()) {
          auto next = stream.body.next_chunk();
          if (!next) return std::unexpected(next.error().text());
          if (!*next) return std::nullopt;
          chunk = std::move(**next);
          at = 0;
        }
        std::string_view frame = std::string_view(chunk).substr(at, kStreamFrame);
        at += frame.size();
        return frame;
      });
}

// The nine calls.
inline std::expected<void, ConnectCallError> call_files_delete_file(
    const FilesServiceConnectClient& c, const DeleteFileRequest& r) {
  auto out = unary_call(c, methods::DeleteFile, r);
  if (!out) return std::unexpected(std::move(out).error());
  return {};
}
inline std::expected<DirectoryMetadata, ConnectCallError> call_files_create_directory(
    const FilesServiceConnectClient& c, const CreateDirectoryRequest& r) {
  return unary_call(c, methods::CreateDirectory, r);
}
inline std::expected<void, ConnectCallError> call_files_delete_directory(
    const FilesServiceConnectClient& c, const DeleteDirectoryRequest& r) {
  auto out = unary_call(c, methods::DeleteDirectory, r);
  if (!out) return std::unexpected(std::move(out).error());
  return {};
}
inline std::expected<FileMetadata, ConnectCallError> call_files_get_file_metadata(
    const FilesServiceConnectClient& c, const GetFileMetadataRequest& r) {
  return unary_call(c, methods::GetFileMetadata, r);
}
inline std::expected<DirectoryMetadata, ConnectCallError> call_files_get_directory_metadata(
    const FilesServiceConnectClient& c, const GetDirectoryMetadataRequest& r) {
  return unary_call(c, methods::GetDirectoryMetadata, r);
}
inline std::expected<ListDirectoryContentsResponse, ConnectCallError>
call_files_list_directory_contents(const FilesServiceConnectClient& c,
                                   const ListDirectoryContentsRequest& r) {
  return unary_call(c, methods::ListDirectoryContents, r);
}
inline std::expected<UploadFileResponse, ConnectCallError> call_files_upload_file(
    const FilesServiceConnectClient& c, const std::vector<UploadFileRequest>& requests) {
  return client_stream_call(c, methods::UploadFile, requests);
}
inline std::expected<FilesResponseStream<DownloadFileResponse>, ConnectCallError>
call_files_download_file(const FilesServiceConnectClient& c, const DownloadFileRequest& r) {
  return open_server_stream(c, methods::DownloadFile, r);
}
inline std::expected<FilesResponseStream<DirectoryEntry>, ConnectCallError>
call_files_list_directory_stream(const FilesServiceConnectClient& c,
                                 const ListDirectoryStreamRequest& r) {
  return open_server_stream(c, methods::ListDirectoryStream, r);
}
inline std::expected<std::vector<DownloadFileResponse>, ConnectCallError>
collect_files_download_file(FilesResponseStream<DownloadFileResponse> stream) {
  return collect_server_stream(std::move(stream));
}
inline std::expected<std::vector<DirectoryEntry>, ConnectCallError>
collect_files_list_directory_stream(FilesResponseStream<DirectoryEntry> stream) {
  return collect_server_stream(std::move(stream));
}

}  // namespace qb::fs
