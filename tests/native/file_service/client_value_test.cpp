// The client value and the pieces every call form shares: call URLs,
// effective options, codes and call-error texts, the conversion of transport
// failures, and the server-stream reader's buffer bound fed frame by frame
// (frames of a size no socket read delivers).
#include <gtest/gtest.h>

#include <thread>

#include "file-service-client/calls.hpp"
#include "fs_peers.hpp"
#include "http/connect_transport.hpp"
#include "platform/runtime/interrupt.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using namespace qb::fs;

TEST(FsClientValue, CallUrls) {
  const struct {
    const char* base;
    const char* url;
  } cases[] = {
      {"http://h:1/api/", "http://h:1/api/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"http://h:1/api///", "http://h:1/api/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"http://h:1/api/?x=1",
       "http://h:1/api/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"http://h:1", "http://h:1/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"http://h:1//", "http://h:1/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"https://u@h/a/b", "https://u@h/a/b/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
      {"http://h/a#frag", "http://h/a/quillbrook.filesystem.v1.FilesService/GetFileMetadata"},
  };
  for (const auto& c : cases) {
    auto client = new_files_service_connect_client(url::parse_url(c.base).value()).value();
    EXPECT_EQ(client.call_url(methods::GetFileMetadata.procedure), c.url) << c.base;
  }
  EXPECT_EQ(methods::ListDirectoryContents.procedure,
            "/quillbrook.filesystem.v1.FilesService/ListDirectoryContents");
  EXPECT_EQ(methods::UploadFile.form, CallForm::ClientStreaming);
  EXPECT_EQ(methods::ListDirectoryStream.form, CallForm::ServerStreaming);
}

TEST(FsClientValue, SettingsAndCopies) {
  auto client =
      new_files_service_connect_client_with_token(url::parse_url("http://h/").value(), "").value();
  const auto& s = client.settings();
  EXPECT_FALSE(s.default_max_message_size);
  EXPECT_FALSE(s.default_element_memory_limit);
  EXPECT_TRUE(s.default_headers.empty());
  EXPECT_FALSE(s.send_compression);
  EXPECT_FALSE(s.default_timeout);
  EXPECT_EQ(s.compression_threshold, 1024u);
  EXPECT_TRUE(s.compress_by_default);
  EXPECT_TRUE(s.compression_registry->names.empty());
  EXPECT_EQ(s.codec, ConnectCodec::BinaryProto);
  EXPECT_EQ(s.protocol, ConnectProtocol::Connect);
  auto eff = client.effective();
  EXPECT_EQ(eff.max_message_size, 4'194'304u);
  EXPECT_EQ(eff.element_memory_limit, 33'554'432u);
  EXPECT_TRUE(eff.headers.empty());
  EXPECT_FALSE(eff.timeout);

  std::optional<FilesServiceConnectClient> original = client;
  FilesServiceConnectClient copy = clone_files_service_connect_client(*original);
  EXPECT_TRUE(copy.http().client().same_pool(original->http().client()));
  original.reset();  // the copy keeps what it shares
  EXPECT_EQ(copy.call_url("/x"), "http://h/x");
}

TEST(FsClientValue, CodesAndErrorTexts) {
  for (int n = 1; n <= 16; ++n) {
    auto code = static_cast<ConnectCode>(n);
    EXPECT_EQ(connect_code_from_name(connect_code_name(code)), code);
  }
  EXPECT_EQ(connect_code_name(ConnectCode::FailedPrecondition), "failed_precondition");
  EXPECT_FALSE(connect_code_from_name("NOT_FOUND"));
  EXPECT_EQ(ConnectCallError(ConnectCode::Unavailable, std::nullopt).text(), "unavailable");
  EXPECT_EQ(ConnectCallError(ConnectCode::Unavailable, "request failed: x").text(),
            "unavailable: request failed: x");
  EXPECT_EQ(ConnectCallError(ConnectCode::NotFound, "").text(), "not_found: ");

  // A transport failure: "unavailable", unless a call error is in its chain.
  auto body_failure = http::ConnectTransportError::body(http::make_message_error("boom"));
  auto plain =
      call_error_from_transport(std::make_shared<const http::ConnectTransportError>(body_failure));
  EXPECT_EQ(plain.text(), "unavailable: request failed: failed to read request body: boom");
  EXPECT_NE(plain.source, nullptr);
  auto inner = std::make_shared<const ConnectCallError>(ConnectCode::Aborted, "inner");
  auto wrapped = call_error_from_transport(std::make_shared<const http::ConnectTransportError>(
      http::ConnectTransportError::body(inner)));
  EXPECT_EQ(wrapped.text(), "aborted: inner");
}

std::string env(std::string_view payload, std::uint8_t flags = 0) {
  std::string out;
  append_envelope_header(out, flags, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}

// Feeds `frames` to a download collector; "ok N" or the error's text.
std::string collect(std::vector<std::string> frames,
                    std::size_t memory_limit = qb::mem::kDecodedReplyLimit) {
  std::size_t next = 0;
  auto out = collect_envelopes<DownloadFileResponse>(
      std::nullopt, EffectiveCallOptions{},
      [&](std::uint64_t) -> std::expected<std::optional<std::string_view>, std::string> {
        if (next == frames.size()) return std::nullopt;
        return std::string_view(frames[next++]);
      },
      memory_limit);
  return out ? "ok " + std::to_string(out->size()) : out.error().text();
}

// The messages of a stream collected whole share one memory budget: each
// fits it alone, two together do not.
TEST(FsStreamReader, CollectedMessagesShareOneMemoryBudget) {
  std::string fields;
  for (int i = 0; i < 5'000; ++i) fields += std::string("\x78\x00", 2);  // unknown field 15
  const std::string message = env(fields);
  const std::string end = env("{}", kFlagEndStream);
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  EXPECT_EQ(collect({message, end}, kMiB), "ok 1");
  EXPECT_EQ(collect({message, message, end}, kMiB),
            "resource_exhausted: failed to decode response: the decoded reply would take more "
            "than its memory limit of 1 GiB");
  EXPECT_EQ(collect({message, message, end}), "ok 2");
}

// Raises at its first poll.
class RaiseAtOnce final : public rt::Interrupter {
 public:
  bool poll() override {
    ++polls;
    return true;
  }
  int polls = 0;
};

// A stream collected whole grows its list while the call waits on the
// network; mapping a large new block for it takes long, so the call answers
// its interrupter there.
TEST(FsStreamReader, ACollectedStreamAnswersItsInterrupterWhileItsListGrows) {
  // 52,428 empty messages: the list passes the size whose blocks are mapped
  // ahead of the move, a slice at a time.
  std::vector<std::string> frames(4, std::string(65'535, '\0'));
  frames.push_back(env("{}", kFlagEndStream));
  EXPECT_EQ(collect(frames), "ok 52428");
  RaiseAtOnce raising;
  rt::InterruptScope scope(&raising);
  std::this_thread::sleep_until(rt::poll_due());
  EXPECT_EQ(collect(frames), "canceled: interrupted by a signal");
  EXPECT_EQ(raising.polls, 1);
}

TEST(FsStreamReader, ReceiveBufferBound) {
  const std::string max_payload = "\x0a" + std::string("\xfb\xff\xff\x01", 4) +
                                  std::string(4'194'299, 'x');  // exactly 4194304 bytes
  ASSERT_EQ(max_payload.size(), 4'194'304u);
  const std::string big = env(max_payload);
  const std::string end = env("{}", kFlagEndStream);

  // A whole largest envelope in one frame, then the end.
  EXPECT_EQ(collect({big, end}), "ok 1");
  // One frame of exactly 4259850 bytes is taken; one byte more is not.
  const std::string filler = env(std::string("\x0a\xfc\xff\x03", 4) + std::string(65'532, 'f'));
  const std::string exact = big + filler;
  ASSERT_EQ(exact.size(), 4'259'850u);
  EXPECT_EQ(collect({exact, end}), "ok 2");
  EXPECT_EQ(collect({exact + "x"}), "resource_exhausted: response buffer exceeds limit 4259850");
  // A held partial envelope counts: 4194300 bytes waiting plus a frame that
  // would pass the bound.
  EXPECT_EQ(collect({big.substr(0, 4'194'300), std::string(65'551, 'y')}),
            "resource_exhausted: response buffer exceeds limit 4259850");
  EXPECT_EQ(collect({big.substr(0, 4'194'300), big.substr(4'194'300), end}), "ok 1");

  // The length is judged as soon as the five header bytes are in.
  std::string header;
  append_envelope_header(header, 0, 4'194'305);
  EXPECT_EQ(collect({header.substr(0, 3), header.substr(3)}),
            "resource_exhausted: message size 4194305 exceeds limit 4194304");
  EXPECT_EQ(collect({}), "internal: Connect streaming response ended without END_STREAM envelope");
}

// The transport hands over whatever has arrived (several MiB when the reader
// is slower than the network): a well-formed stream of largest messages
// must still be read, however the bytes are grouped.
TEST(FsStreamReader, TransportChunksOfAnySize) {
  const std::string max_payload =
      "\x0a" + std::string("\xfb\xff\xff\x01", 4) + std::string(4'194'299, 'x');
  const std::string body =
      env(max_payload) + env(max_payload) + env(max_payload) + env("{}", kFlagEndStream);
  FilesResponseStream<DownloadFileResponse> stream;
  stream.body = http::Body::from_bytes(body);  // one chunk of 12 MiB
  auto items = collect_server_stream(std::move(stream));
  ASSERT_TRUE(items) << items.error().text();
  EXPECT_EQ(items->size(), 3u);
}

TEST(FsStreamReader, ClientStreamBodyParser) {
  auto parse = [](std::string body, std::optional<std::string> encoding = std::nullopt) {
    auto out = parse_client_stream_body(body, encoding, kDefaultMaxMessageSize, nullptr);
    return out ? "ok " + wt::hex(*out) : out.error().text();
  };
  const std::string end = env("{}", kFlagEndStream);
  EXPECT_EQ(parse(env("\x01") + end), "ok 01");
  EXPECT_EQ(parse("\x02"), "unimplemented: client streaming response contains no data messages");
  EXPECT_EQ(parse(env("") + end + env("", 0x7c)), "ok ");
  http::Headers trailers;
  auto with_meta = parse_client_stream_body(
      env("") + env(R"({"metadata": {"x-a": ["1", "2"]}})", kFlagEndStream), std::nullopt,
      kDefaultMaxMessageSize, &trailers);
  ASSERT_TRUE(with_meta);
  ASSERT_EQ(trailers.size(), 2u);
  EXPECT_EQ(trailers[1].name, "x-a");
  EXPECT_EQ(trailers[1].value, "2");
}

}  // namespace
