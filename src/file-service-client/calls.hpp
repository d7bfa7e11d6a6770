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
#include "file-service-client/lone_chunk.hpp"
#include "file-service-client/methods.hpp"
#include "file-service-proto/codec.hpp"
#include "platform/memory/budget.hpp"
#include "platform/protowire/encode.hpp"
#include "platform/runtime/interrupt.hpp"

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

// `memory`: the budget of the reply the message belongs to (a stream
// collected whole); none: the message's own.
template <class M>
std::expected<M, ConnectCallError> decode_response(std::string_view bytes,
                                                   const EffectiveCallOptions& options,
                                                   mem::Budget* memory = nullptr) {
  pb::DecodeLimits limits = kDecodeLimits;
  limits.element_memory = options.element_memory_limit;
  limits.memory = memory;
  auto decoded = decode_message<M>(bytes, limits);
  if (!decoded) return std::unexpected(decode_failure(decoded.error()));
  return std::move(*decoded);
}

// Keeps one more item of a stream collected whole, its slot charged to the
// stream's budget with everything its messages decoded to. The list grows
// while the call waits on the network, and mapping the pages of a large new
// block takes long (a second for a gigabyte on a virtual machine): the
// call's interrupter is polled between slices of them, and a raised handler
// ends the stream there.
template <class Item>
std::expected<void, ConnectCallError> keep_item(std::vector<Item>& items, Item&& item,
                                                mem::Budget& memory) {
  bool raised = false;
  if (!mem::reserve_one_more(items, memory, [&] { return !(raised = rt::poll_if_due()); })) {
    if (raised) {
      return std::unexpected(ConnectCallError(ConnectCode::Canceled, rt::stopped_text()));
    }
    return std::unexpected(decode_failure(pb::DecodeError{pb::DecodeErrorKind::ReplyMemoryLimit}));
  }
  items.push_back(std::move(item));
  return {};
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

// Feeds frames from `next(room)` (a frame of at most `room` bytes, nothing at
// the end, or a read failure's text; a frame stays valid until the next
// call) to `reader` and `sink` up to the END_STREAM envelope; stops at the
// first failure.
template <class Next, class Sink>
std::expected<void, ConnectCallError> feed_frames(ServerStreamReader& reader, Next&& next,
                                                  Sink&& sink) {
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

// A sink that decodes each payload as an `Item` and hands it to
// `on_item(Item&&)`; `memory` as for decode_response.
template <class Item, class OnItem>
auto decoding_sink(const EffectiveCallOptions& options, OnItem& on_item,
                   mem::Budget* memory = nullptr) {
  return [&options, &on_item,
          memory](std::string_view payload) -> std::expected<void, ConnectCallError> {
    auto item = detail::decode_response<Item>(payload, options, memory);
    if (!item) return std::unexpected(std::move(item).error());
    return on_item(std::move(*item));
  };
}

// Reads frames from `next(room)` (as feed_frames does) to the END_STREAM
// envelope, handing each decoded item to `on_item(Item&&)`.
template <class Item, class Next, class OnItem>
std::expected<void, ConnectCallError> read_envelopes(const std::optional<std::string>& encoding,
                                                     const EffectiveCallOptions& options,
                                                     Next&& next, OnItem&& on_item,
                                                     mem::Budget* memory = nullptr) {
  ServerStreamReader reader(encoding, options.max_message_size);
  return feed_frames(reader, std::forward<Next>(next),
                     decoding_sink<Item>(options, on_item, memory));
}

// Every item of a stream, or nothing. The items and everything they hold
// share one memory budget (another limit than the reply's is for tests: the
// error's text names the reply's).
template <class Item, class Next>
std::expected<std::vector<Item>, ConnectCallError> collect_envelopes(
    const std::optional<std::string>& encoding, const EffectiveCallOptions& options, Next&& next,
    std::size_t memory_limit = mem::kDecodedReplyLimit) {
  std::vector<Item> items;
  mem::Budget memory(memory_limit);
  auto done = read_envelopes<Item>(
      encoding, options, std::forward<Next>(next),
      [&](Item&& item) { return detail::keep_item(items, std::move(item), memory); }, &memory);
  if (!done) return std::unexpected(std::move(done).error());
  return items;
}

// Reads a stream's body into `sink`, payload by payload (or piece by piece,
// for a sink that takes them so). The transport hands over the body as it
// arrives, often as views of its own buffer; each piece is fed as the
// largest frames the reader's bound allows, so envelopes that lie whole
// inside a piece are taken where they lie, and a well-formed stream never
// fails the bound, whatever the timing of the network.
template <class Item, class Sink>
std::expected<void, ConnectCallError> feed_server_stream(FilesResponseStream<Item>& stream,
                                                         Sink&& sink) {
  ServerStreamReader reader(stream.encoding, stream.options.max_message_size);
  std::optional<ConnectCallError> failed;
  bool ended = false;
  auto take = [&](std::string_view piece) {
    while (!piece.empty()) {
      const std::string_view frame = piece.substr(0, reader.room());
      piece.remove_prefix(frame.size());
      auto done = reader.feed(frame, sink);
      if (!done) {
        failed = std::move(done).error();
        return false;
      }
      if (*done) {
        ended = true;  // what follows END_STREAM is never looked at
        return false;
      }
    }
    return true;
  };
  auto read = stream.body.read_pieces(http::PieceSink(take));
  if (failed) return std::unexpected(std::move(*failed));
  if (ended) return {};
  if (!read) {
    return std::unexpected(ConnectCallError(
        ConnectCode::Internal, "failed to read response body: " + read.error().text()));
  }
  return std::unexpected(reader.ended_early());
}

// Reads a stream's body, handing its items to `on_item`; `memory` as for
// decode_response.
template <class Item, class OnItem>
std::expected<void, ConnectCallError> read_server_stream(FilesResponseStream<Item>& stream,
                                                         OnItem&& on_item,
                                                         mem::Budget* memory = nullptr) {
  return feed_server_stream(stream, decoding_sink<Item>(stream.options, on_item, memory));
}

// Every item of a stream, or nothing, under one memory budget as above.
template <class Item>
std::expected<std::vector<Item>, ConnectCallError> collect_server_stream(
    FilesResponseStream<Item> stream) {
  std::vector<Item> items;
  mem::Budget memory;
  auto done = read_server_stream(
      stream, [&](Item&& item) { return detail::keep_item(items, std::move(item), memory); },
      &memory);
  if (!done) return std::unexpected(std::move(done).error());
  return items;
}

// A download's chunks joined into the buffer `join` provides, in order:
// `join.reserve(n)` once with the body's length when the server gave one
// (the payload is never longer), then `join.append(bytes)` as the bytes
// come. A message that holds its chunk and nothing else (what servers send)
// is read where it lies, and one cut by the network is passed on piece by
// piece, so each byte is copied once, into the joined buffer; any other
// message goes through the decoder. An append that returns false (the
// buffer could not grow; the joiner knows why) stops the read with a
// resource_exhausted failure.
template <class Join>
class DownloadSink {
 public:
  DownloadSink(Join& join, const EffectiveCallOptions& options)
      : join_(join), options_(options) {}

  std::expected<void, ConnectCallError> operator()(std::string_view payload) {
    if (auto lone = lone_chunk(payload)) return append(*lone);
    auto item = detail::decode_response<DownloadFileResponse>(payload, options_);
    if (!item) return std::unexpected(std::move(item).error());
    return append(item->chunk.data);
  }

  std::expected<bool, ConnectCallError> begin_pieces(std::string_view prefix,
                                                     std::uint64_t length) {
    auto lone = lone_chunk_head(prefix, length);
    if (!lone) return false;
    if (auto ok = append(*lone); !ok) return std::unexpected(std::move(ok).error());
    return true;
  }

  std::expected<void, ConnectCallError> piece(std::string_view bytes) { return append(bytes); }

 private:
  std::expected<void, ConnectCallError> append(std::string_view bytes) {
    if (join_.append(bytes)) return {};
    return std::unexpected(
        ConnectCallError(ConnectCode::ResourceExhausted, "download buffer cannot grow"));
  }

  Join& join_;
  const EffectiveCallOptions& options_;
};

template <class Join>
std::expected<void, ConnectCallError> join_download(
    FilesResponseStream<DownloadFileResponse> stream, Join& join) {
  if (auto length = content_length(stream.headers)) join.reserve(*length);
  return feed_server_stream(stream, DownloadSink<Join>(join, stream.options));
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
