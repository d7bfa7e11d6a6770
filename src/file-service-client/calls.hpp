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

// Reads frames from `next(room)` (a frame of at most `room` bytes, nothing at
// the end, or a read failure's text; a frame stays valid until the next
// call) to the END_STREAM envelope, handing each decoded item to
// `on_item(Item&&)`; stops at the first failure.
template <class Item, class Next, class OnItem>
std::expected<void, ConnectCallError> read_envelopes(const std::optional<std::string>& encoding,
                                                     const EffectiveCallOptions& options,
                                                     Next&& next, OnItem&& on_item) {
  ServerStreamReader reader(encoding, options.max_message_size);
  auto sink = [&](std::string_view payload) -> std::expected<void, ConnectCallError> {
    auto item = detail::decode_response<Item>(payload, options);
    if (!item) return std::unexpected(std::move(item).error());
    return on_item(std::move(*item));
  };
  for (;;) {
    std::expected<std::optional<std::string_view>, std::string> frame = next(reader.room());
    if (!frame) {
      return std::unexpected(ConnectCallError(ConnectCode::Internal,
                                              "failed to read response body: " + frame.error()));
    }
    if (!*frame) return std::unexpected(reader.ended_early());
    auto done = reader.feed(**frame, sink);
    if (!done) return std::unexpected(std::move(done).error());
    if (*done) return {};
  }
}

// Every item of a stream, or nothing.
template <class Item, class Next>
std::expected<std::vector<Item>, ConnectCallError> collect_envelopes(
    const std::optional<std::string>& encoding, const EffectiveCallOptions& options, Next&& next) {
  std::vector<Item> items;
  auto done = read_envelopes<Item>(encoding, options, std::forward<Next>(next),
                                   [&](Item&& item) -> std::expected<void, ConnectCallError> {
                                     items.push_back(std::move(item));
                                     return {};
                                   });
  if (!done) return std::unexpected(std::move(done).error());
  return items;
}

// Reads a stream's body, handing its items to `on_item`. The transport hands
// over whatever has arrived, up to several MiB at once, into a buffer that
// the next read fills again; each piece is fed as the largest frames the
// reader's bound allows, so envelopes that lie whole inside a piece are
// decoded where they lie, and a well-formed stream never fails the bound,
// whatever the timing of the network.
template <class Item, class OnItem>
std::expected<void, ConnectCallError> read_server_stream(FilesResponseStream<Item>& stream,
                                                         OnItem&& on_item) {
  std::string chunk;
  std::size_t at = 0;
  return read_envelopes<Item>(
      stream.encoding, stream.options,
      [&](std::uint64_t room) -> std::expected<std::optional<std::string_view>, std::string> {
        if (at == chunk.size()) {
          auto more = stream.body.next_chunk_into(chunk);
          if (!more) return std::unexpected(more.error().text());
          if (!*more) return std::nullopt;
          at = 0;
        }
        std::string_view frame = std::string_view(chunk).substr(at, room);
        at += frame.size();
        return frame;
      },
      std::forward<OnItem>(on_item));
}

template <class Item>
std::expected<std::vector<Item>, ConnectCallError> collect_server_stream(
    FilesResponseStream<Item> stream) {
  std::vector<Item> items;
  auto done = read_server_stream(stream, [&](Item&& item) -> std::expected<void, ConnectCallError> {
    items.push_back(std::move(item));
    return {};
  });
  if (!done) return std::unexpected(std::move(done).error());
  return items;
}

// A download's chunks joined into the buffer `join` provides, in order:
// `join.reserve(n)` once with the body's length when the server gave one
// (the payload is never longer), then `join.append(bytes)` per message. An
// append that returns false (the buffer could not grow; the joiner knows
// why) stops the read with a resource_exhausted failure.
template <class Join>
std::expected<void, ConnectCallError> join_download(
    FilesResponseStream<DownloadFileResponse> stream, Join& join) {
  if (auto length = content_length(stream.headers)) join.reserve(*length);
  return read_server_stream(
      stream, [&](DownloadFileResponse&& item) -> std::expected<void, ConnectCallError> {
        if (join.append(item.chunk.data)) return {};
        return std::unexpected(
            ConnectCallError(ConnectCode::ResourceExhausted, "download buffer cannot grow"));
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
