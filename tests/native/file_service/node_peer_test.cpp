// All nine calls against the Node Connect peer, over HTTP/1.1 and over
// HTTP/2 with TLS: results, the raw requests the peer saw, streamed errors
// and transport failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <thread>

#include "file-service-client/calls.hpp"
#include "fs_peers.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using namespace qb::fs;

// The parameter picks the transport: false runs each test over HTTP/1.1, true over HTTP/2 with
// TLS.
class NodePeerTest : public ::testing::TestWithParam<bool> {
 protected:
  // One peer process serves the whole suite and records every request it receives.
  static void SetUpTestSuite() { peer_ = new fstest::NodePeer(); }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  // Clearing before each test means only_request and requests() see only that test's traffic.
  void SetUp() override { peer_->clear(); }

  bool h2() const { return GetParam(); }
  // Joins the peer's base URL for the chosen transport with path. The peer's CA file is passed
  // only for HTTP/2, where TLS is used.
  FilesServiceConnectClient client(std::string_view path = "/",
                                   std::optional<std::string> token = std::nullopt) const {
    return fstest::make_client(peer_->base(h2()) + std::string(path),
                               h2() ? peer_->ca_file() : std::string(), std::move(token));
  }
  // Expects exactly one recorded request. With none recorded it returns an empty RawRequest, so
  // the test fails on the count instead of indexing an empty vector.
  fstest::RawRequest only_request() const {
    auto all = peer_->requests();
    EXPECT_EQ(all.size(), 1u);
    return all.empty() ? fstest::RawRequest{} : all[0];
  }

  // Created in SetUpTestSuite and deleted in TearDownTestSuite.
  static fstest::NodePeer* peer_;
};

fstest::NodePeer* NodePeerTest::peer_ = nullptr;

// The cast to unsigned char keeps std::tolower defined for bytes above 127.
std::string lower(std::string s) {
  std::ranges::transform(s, s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

// The headers a request carried that our layer chose, in order: what the
// transport itself adds on every request (host, length, accept, agent) and
// HTTP/2 pseudo headers are left out.
std::vector<std::pair<std::string, std::string>> our_headers(const fstest::RawRequest& r) {
  // Names are lower-cased so that HTTP/1.1 and HTTP/2 spellings compare alike; the order is kept.
  std::vector<std::pair<std::string, std::string>> out;
  for (auto& [name, value] : r.headers) {
    std::string n = lower(name);
    if (n.starts_with(":") || n == "host" || n == "content-length" || n == "accept" ||
        n == "user-agent" || n == "accept-encoding") {
      continue;
    }
    out.emplace_back(n, value);
  }
  return out;
}

// Frames one payload as a streamed message: a header with flags 0 and the 32-bit length, then the
// payload. A 3-byte payload gets "00 00 00 00 03" in front.
std::string envelope(std::string_view payload) {
  std::string out;
  append_envelope_header(out, 0, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}

TEST_P(NodePeerTest, UnaryCallsAndWhatThePeerReceived) {
  auto c = client();
  // A unary call posts the plain protobuf body 0a 01 61 with no frame header, under
  // application/proto.
  ASSERT_TRUE(call_files_delete_file(c, {.path = "a"}));
  auto req = only_request();
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.url, "/quillbrook.filesystem.v1.FilesService/DeleteFile");
  EXPECT_EQ(req.version, h2() ? "2.0" : "1.1");
  EXPECT_EQ(wt::hex(req.body), "0a 01 61");
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(our_headers(req),
            (H{{"content-type", "application/proto"}, {"connect-protocol-version", "1"}}));

  // Cleared again so that only_request sees just the next call.
  peer_->clear();
  // An empty path is not written, so the body is empty.
  ASSERT_TRUE(call_files_delete_directory(c, {.path = ""}));
  req = only_request();
  EXPECT_EQ(req.url, "/quillbrook.filesystem.v1.FilesService/DeleteDirectory");
  EXPECT_EQ(req.body, "");

  EXPECT_EQ(call_files_create_directory(c, {.path = "d"}).value(),
            (DirectoryMetadata{.path = "d", .last_modified = 42}));
  EXPECT_EQ(call_files_get_directory_metadata(c, {.path = "d"}).value(),
            (DirectoryMetadata{.path = "d", .last_modified = 43}));
  EXPECT_EQ(call_files_get_file_metadata(c, {.path = "f-sha"}).value(),
            (FileMetadata{.path = "f-sha",
                          .file_size = 5,
                          .last_modified = 1700000000000,
                          .content_type = "text/plain",
                          .etag = "etag-f-sha",
                          .content_sha256 = "abc"}));
  // For path "unknown" the peer answers with field 99, which FileMetadata does not declare. It is
  // kept as an unknown varint with value 5.
  auto with_unknown = call_files_get_file_metadata(c, {.path = "unknown"}).value();
  ASSERT_EQ(with_unknown.unknown.fields.size(), 1u);
  EXPECT_EQ(with_unknown.unknown.fields[0].number, 99u);
  EXPECT_EQ(with_unknown.unknown.fields[0].scalar, 5u);

  peer_->clear();
  // The empty page_token is present, so the body ends in 1a 00.
  auto page =
      call_files_list_directory_contents(c, {.path = "p", .max_results = 3, .page_token = ""})
          .value();
  EXPECT_EQ(wt::hex(only_request().body), "0a 01 70 10 03 1a 00");
  ASSERT_EQ(page.contents.size(), 3u);
  EXPECT_EQ(page.contents[1],
            (DirectoryEntry{.path = "p/e1", .is_directory = true, .file_size = 1}));
  EXPECT_EQ(page.next_page_token, std::optional<std::string>("+"));
}

// authorization is added only when a token is given, and it comes after the two headers every call
// carries.
TEST_P(NodePeerTest, AuthorizationOnlyWithAToken) {
  ASSERT_TRUE(call_files_delete_file(client("/", "tok"), {.path = "a"}));
  auto req = only_request();
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(our_headers(req), (H{{"content-type", "application/proto"},
                                 {"connect-protocol-version", "1"},
                                 {"authorization", "Bearer tok"}}));
}

// Client streaming uses application/connect+proto and frames each message. The etag the peer
// returns reports how many messages it got.
TEST_P(NodePeerTest, UploadOfZeroOneAndThreeMessages) {
  auto c = client();
  std::vector<UploadFileRequest> none;
  // Zero messages send an empty body.
  auto empty = call_files_upload_file(c, none).value();
  EXPECT_EQ(empty.etag, "n=0");
  auto req = only_request();
  EXPECT_EQ(req.body, "");
  EXPECT_EQ(req.url, "/quillbrook.filesystem.v1.FilesService/UploadFile");
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(our_headers(req),
            (H{{"content-type", "application/connect+proto"}, {"connect-protocol-version", "1"}}));

  peer_->clear();
  UploadFileRequest one{.path = "a"};
  EXPECT_EQ(
      call_files_upload_file(c, {one}).value(),
      (UploadFileResponse{
          .path = "a",
          .file_size = 0,
          .etag = "n=1",
          .content_sha256 = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"}));
  // One message gives a five-byte header with length 03, then 0a 01 61.
  EXPECT_EQ(wt::hex(only_request().body), "00 00 00 00 03 0a 01 61");

  peer_->clear();
  std::vector<UploadFileRequest> three = {
      {.path = "f", .content_type = "text/plain", .if_not_exists = true},
      {.chunk = {"ab"}},
      {.chunk = {"c"}, .content_sha256 = ""},
  };
  auto done = call_files_upload_file(c, three).value();
  EXPECT_EQ(done.path, "f");
  EXPECT_EQ(done.file_size, 3);
  EXPECT_EQ(done.etag, "n=3");
  EXPECT_EQ(done.content_sha256,
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");  // "abc"
  std::string expected;
  // The body is each message encoded and framed in order, with nothing between the frames.
  for (auto& m : three) expected += envelope(encode_message(m).value());
  EXPECT_EQ(only_request().body, expected);
}

TEST_P(NodePeerTest, ServerStreams) {
  auto c = client();
  // chunks/3/5 yields three chunks; the third holds bytes 0e to 12.
  auto download = call_files_download_file(c, {.path = "chunks/3/5", .offset = 0});
  ASSERT_TRUE(download) << download.error().text();
  auto chunks = collect_files_download_file(std::move(*download)).value();
  ASSERT_EQ(chunks.size(), 3u);
  EXPECT_EQ(wt::hex(chunks[2].chunk.data), "0e 0f 10 11 12");
  auto req = only_request();
  // The single request message is framed too. 0a 0a is field 1 with length 10 for "chunks/3/5",
  // and 10 00 is the present zero offset.
  EXPECT_EQ(req.body, envelope(wt::unhex("0a 0a") + "chunks/3/5" + wt::unhex("10 00")));
  using H = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(our_headers(req),
            (H{{"content-type", "application/connect+proto"}, {"connect-protocol-version", "1"}}));

  // entries/0 yields a stream with no items, which collects to an empty vector rather than an
  // error.
  auto none = collect_files_list_directory_stream(
      call_files_list_directory_stream(c, {.path = "entries/0"}).value());
  EXPECT_TRUE(none.value().empty());
  auto many =
      collect_files_list_directory_stream(
          call_files_list_directory_stream(c, {.path = "entries/50", .recursive = true}).value())
          .value();
  ASSERT_EQ(many.size(), 50u);
  EXPECT_EQ(many[49],
            (DirectoryEntry{
                .path = "e49", .is_directory = true, .file_size = 49, .last_modified = 1049}));
}

TEST_P(NodePeerTest, ErrorsThrownByTheServer) {
  auto c = client();
  // In a stream: the code and message of END_STREAM; the items are dropped.
  auto download = collect_files_download_file(
      call_files_download_file(c, {.path = "chunks/2/4/err/permission_denied/no way"}).value());
  ASSERT_FALSE(download);
  EXPECT_EQ(download.error().code, ConnectCode::PermissionDenied);
  EXPECT_EQ(download.error().text(), "permission_denied: no way");
  // With no message after the code, the error text is the code alone.
  auto list = collect_files_list_directory_stream(
      call_files_list_directory_stream(c, {.path = "entries/2/err/data_loss"}).value());
  ASSERT_FALSE(list);
  EXPECT_EQ(list.error().text(), "data_loss");

  // A client stream reports the peer's code and message the same way.
  auto upload = call_files_upload_file(c, {UploadFileRequest{.path = "err/not_found/gone"}});
  ASSERT_FALSE(upload);
  EXPECT_EQ(upload.error().text(), "not_found: gone");

  // A unary error is an HTTP error status: the transport's failure.
  auto unary = call_files_get_file_metadata(c, {.path = "err/already_exists/x"});
  ASSERT_FALSE(unary);
  // Whatever code the server sent, the failed unary call reports Unavailable, with the HTTP status
  // inside the text.
  EXPECT_EQ(unary.error().code, ConnectCode::Unavailable);
  EXPECT_TRUE(unary.error().text().starts_with(
      "unavailable: request failed: Object at location already exists: Client error with "
      "status 409 Conflict: "))
      << unary.error().text();
}

TEST_P(NodePeerTest, NotFoundIsUnavailableForEveryForm) {
  // The base path /nowhere/ is put in front of every method path, so each call gets a 404.
  auto c = client("/nowhere/");
  const std::string prefix =
      "unavailable: request failed: Object not found: Client error with status 404 Not Found: ";
  auto unary = call_files_delete_file(c, {.path = "a"});
  ASSERT_FALSE(unary);
  EXPECT_TRUE(unary.error().text().starts_with(prefix)) << unary.error().text();
  // For both streaming forms the failure comes from the call itself, before anything is collected.
  auto upload = call_files_upload_file(c, {});
  ASSERT_FALSE(upload);
  EXPECT_TRUE(upload.error().text().starts_with(prefix)) << upload.error().text();
  auto stream = call_files_download_file(c, {.path = "chunks/1/1"});
  ASSERT_FALSE(stream);
  EXPECT_TRUE(stream.error().text().starts_with(prefix)) << stream.error().text();
  // The peer still records the request, which shows where the prefix went.
  EXPECT_EQ(peer_->requests().at(0).url,
            "/nowhere/quillbrook.filesystem.v1.FilesService/DeleteFile");
}

TEST_P(NodePeerTest, OversizedMessageIsRefusedBeforeSending) {
  auto c = client();
  // tiny caps an encoded message at 4 bytes. {.path = "abcd"} encodes as 0a 04 plus four bytes, 6
  // in all, so it is refused.
  const CallTuning tiny{.max_encoded_size = 4};
  auto unary = unary_call(c, methods::GetFileMetadata, {.path = "abcd"}, tiny);
  ASSERT_FALSE(unary);
  EXPECT_EQ(unary.error().text(),
            "resource_exhausted: encoded message length 6 exceeds the 2 GiB limit of Protocol "
            "Buffers");
  // The second message encodes to 8 bytes (1a 06 plus six), over the cap, so the whole upload
  // fails even though the first message fits.
  std::vector<UploadFileRequest> upload = {{.path = "a"}, {.chunk = {"abcdef"}}};
  EXPECT_FALSE(client_stream_call(c, methods::UploadFile, upload, tiny));
  EXPECT_FALSE(open_server_stream(c, methods::DownloadFile, {.path = "abcd"}, tiny));
  // None of the three refused calls reached the peer.
  EXPECT_TRUE(peer_->requests().empty());
  // "ab" encodes to exactly 4 bytes and passes, so the cap includes its own value.
  EXPECT_TRUE(unary_call(c, methods::GetFileMetadata, {.path = "ab"}, tiny));  // 4 bytes pass
}

// The Node libraries' own client makes the same calls: the peer sees the
// same bodies and content types from both clients, and both read the same.
TEST_P(NodePeerTest, ReferenceClientSendsWhatWeSend) {
  // The reference client gets the descriptor set, the base URL, the HTTP version, the CA file (or
  // "-" without TLS) and the mode "check". It prints one JSON line summarising what it read.
  test::ChildProcess reference({"node", peer_->install_dir() + "/client.mjs",
                                peer_->install_dir() + "/files.binpb", peer_->base(h2()),
                                h2() ? "2" : "1.1", h2() ? peer_->ca_file() : "-", "check"});
  auto line = reference.read_line();
  ASSERT_TRUE(line);
  EXPECT_NE(line->find(R"("etag":"etag-f-sha")"), std::string::npos) << *line;
  EXPECT_NE(line->find(R"("downloadFile":[{"chunk":[0,1,2]},{"chunk":[7,8,9]}])"),
            std::string::npos);
  EXPECT_NE(line->find(R"("streamError":{"code":7,"message":"no"})"), std::string::npos);
  // Its requests are saved before clearing so that our own run can be compared request by request.
  auto theirs = peer_->requests();
  peer_->clear();

  // Our calls must follow the reference client's order, since the two request lists are compared
  // by index.
  auto c = client();
  ASSERT_TRUE(call_files_delete_file(c, {.path = "a"}));
  ASSERT_TRUE(call_files_delete_directory(c, {.path = "a"}));
  ASSERT_TRUE(call_files_create_directory(c, {.path = "d"}));
  ASSERT_TRUE(call_files_get_directory_metadata(c, {.path = "d"}));
  EXPECT_EQ(call_files_get_file_metadata(c, {.path = "f-sha"}).value().etag, "etag-f-sha");
  ASSERT_TRUE(call_files_list_directory_contents(c, {.path = "p", .max_results = 2}));
  EXPECT_EQ(collect_files_list_directory_stream(
                call_files_list_directory_stream(c, {.path = "entries/3"}).value())
                .value()
                .size(),
            3u);
  auto chunks =
      collect_files_download_file(call_files_download_file(c, {.path = "chunks/2/3"}).value())
          .value();
  ASSERT_EQ(chunks.size(), 2u);
  EXPECT_EQ(chunks[1].chunk.data, "\x07\x08\x09");
  EXPECT_EQ(call_files_upload_file(c, {{.path = "u"}, {.chunk = {"abc"}}}).value().etag, "n=2");
  auto failed = collect_files_download_file(
      call_files_download_file(c, {.path = "chunks/1/1/err/permission_denied/no"}).value());
  // 7 is the Connect code number for permission_denied, the same number the reference client
  // reports.
  EXPECT_EQ(static_cast<int>(failed.error().code), 7);
  auto ours = peer_->requests();

  ASSERT_EQ(ours.size(), theirs.size());
  // Each pair is compared only on URL, body bytes and content type; other headers may differ
  // between the two clients.
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].url, theirs[i].url);
    EXPECT_EQ(wt::hex(ours[i].body), wt::hex(theirs[i].body)) << ours[i].url;
    // Returns the first content-type value, whatever the name's casing, or an empty string if
    // there is none.
    auto type = [](const fstest::RawRequest& r) {
      for (auto& [n, v] : r.headers) {
        if (lower(n) == "content-type") return v;
      }
      return std::string();
    };
    EXPECT_EQ(type(ours[i]), type(theirs[i])) << ours[i].url;
  }
}

// Calls from several threads on copies of one client share its pool.
TEST_P(NodePeerTest, ConcurrentCallsOnCopiesOfOneClient) {
  const auto shared = client();
  // Eight threads each run five rounds of a unary call, a server stream and a client stream, so 40
  // good rounds are expected.
  constexpr int kThreads = 8;
  std::atomic<int> good{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      auto c = clone_files_service_connect_client(shared);
      for (int i = 0; i < 5; ++i) {
        // The peer echoes the part of a slow/20/ path after its 8-character prefix, so meta->path
        // must equal path.substr(8).
        std::string path = "slow/20/t" + std::to_string(t) + "-" + std::to_string(i);
        auto meta = call_files_get_file_metadata(c, {.path = path});
        auto items = collect_files_list_directory_stream(
            call_files_list_directory_stream(c, {.path = "entries/4"}).value());
        auto up = call_files_upload_file(c, {{.path = "u"}, {.chunk = {std::string(1000, 'x')}}});
        // A round counts only if all three calls succeed with the expected content.
        if (meta && meta->path == path.substr(8) && items && items->size() == 4 && up &&
            up->file_size == 1000) {
          ++good;
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(good.load(), kThreads * 5);
}

// Runs every test twice, named http1 and h2 after the parameter.
INSTANTIATE_TEST_SUITE_P(Http, NodePeerTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "h2" : "http1"; });

}  // namespace
