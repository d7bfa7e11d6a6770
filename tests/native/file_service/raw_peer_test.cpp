// Replies that no Connect server would send, written byte for byte by the
// raw peer: every failure row of the three call forms, and the edge cases
// of their accepted replies.
#include <gtest/gtest.h>

#include <format>

#include "file-service-client/calls.hpp"
#include "fs_peers.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using namespace qb::fs;
using wt::unhex;

using HeaderList = std::vector<std::pair<std::string, std::string>>;

// One scripted HTTP reply as the tests describe it; raw() turns it into the exact bytes the peer
// writes, so any status, header set or body can be sent whether or not it is valid Connect.
struct Reply {
  int status = 200;
  HeaderList headers;
  std::vector<std::string> body;  // pieces, each arriving on its own
  // The length the head announces when it is not the body's (a body cut short).
  std::optional<std::size_t> announced = std::nullopt;
};

// Builds the head as the first piece and appends the body pieces after it, so the peer can send
// each one on its own. The reason phrase is "Not Found" for 404, "Other" for 599 and "OK" for any
// other status, and "connection: close" lets the closed connection end the body. For body {"ab",
// "c"} and no announced length, the head says content-length: 3.
std::vector<std::string> raw(const Reply& r) {
  std::string reason = r.status == 404 ? "Not Found" : r.status == 599 ? "Other" : "OK";
  std::string head = std::format("HTTP/1.1 {} {}\r\nconnection: close\r\n", r.status, reason);
  for (auto& [n, v] : r.headers) head += n + ": " + v + "\r\n";
  std::size_t total = 0;
  for (auto& p : r.body) total += p.size();
  // A 204 has no body, so no length is announced for it. With .announced = 100 over a three-byte
  // body, closing the connection leaves the body short of the announced length.
  if (r.status != 204) head += std::format("content-length: {}\r\n", r.announced.value_or(total));
  head += "\r\n";
  std::vector<std::string> pieces = {head};
  pieces.insert(pieces.end(), r.body.begin(), r.body.end());
  return pieces;
}

// Wraps a payload in a Connect envelope: the prefix from append_envelope_header, carrying the flag
// byte and the payload length, then the payload itself. The tests pass flags 1 to set the
// compressed bit on a data message.
std::string env(std::string_view payload, std::uint8_t flags = 0) {
  std::string out;
  append_envelope_header(out, flags, static_cast<std::uint32_t>(payload.size()));
  out += payload;
  return out;
}
// The closing envelope of a Connect stream, holding JSON. The default "{}" ends without an error,
// and flags 3 marks the end message as compressed as well.
std::string end_stream(std::string_view json = "{}", std::uint8_t flags = kFlagEndStream) {
  return env(json, flags);
}
// Only the five-byte envelope prefix, announcing `length` bytes that are never sent, so a length
// check has to fire before any payload arrives.
std::string header_only(std::uint32_t length, std::uint8_t flags = 0) {
  std::string out;
  append_envelope_header(out, flags, length);
  return out;
}

// A message body of exactly `size` bytes: field 1 holding a long text.
std::string path_message(std::size_t size) {
  // The length is written as a four-byte varint with the continuation bit forced on in the first
  // three bytes, so the message is 1 + 4 + text bytes, exactly `size`. `size` must be at least 5
  // and text must stay below 2^28. For 4,194,304 the text is 4,194,299 bytes and the last varint
  // byte is 1.
  std::size_t text = size - 5;  // tag and a four-byte length
  std::string out = unhex("0a");
  out += static_cast<char>(0x80 | (text & 0x7f));
  out += static_cast<char>(0x80 | ((text >> 7) & 0x7f));
  out += static_cast<char>(0x80 | ((text >> 14) & 0x7f));
  out += static_cast<char>((text >> 21) & 0x7f);
  out += std::string(text, 'p');
  return out;
}

// kProto marks a unary reply body, and kStream marks a Connect streaming body.
const HeaderList kProto = {{"content-type", "application/proto"}};
const HeaderList kStream = {{"content-type", "application/connect+proto"}};

class RawPeerTest : public ::testing::Test {
 protected:
  // One raw peer serves every test of the suite; it is made before the first test and deleted
  // after the last.
  static void SetUpTestSuite() { peer_ = new fstest::RawPeer(); }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  // Clears whatever the previous test scripted, so each test starts with an empty script.
  void SetUp() override { peer_->clear(); }
  // A fresh client on the peer's base URL with a trailing slash, made for each call.
  FilesServiceConnectClient client() const { return fstest::make_client(peer_->base() + "/", ""); }

  // The outcome of one call as text: the error's text, or "ok".
  template <class F>
  std::string run(const Reply& reply, F&& call) {
    // Scripts the reply before the call so the peer has it ready when the client connects. It then
    // reduces the result to "ok" or the error's text, so the case tables can compare plain
    // strings.
    peer_->script(raw(reply));
    auto out = call(client());
    return out ? std::string("ok") : out.error().text();
  }

  static fstest::RawPeer* peer_;
};

fstest::RawPeer* RawPeerTest::peer_ = nullptr;

struct Case {
  const char* name;
  Reply reply;
  std::string outcome;  // "ok", an exact error text, or a prefix ending in "..."
};

// An outcome ending in "..." matches by prefix, for errors whose tail comes from the transport:
// "internal: failed to read response body: ..." accepts any text that starts with the part before
// the dots. Any other outcome must match exactly, and the case name is printed on failure.
void expect_outcome(const Case& c, const std::string& got) {
  if (c.outcome.ends_with("...")) {
    EXPECT_TRUE(got.starts_with(c.outcome.substr(0, c.outcome.size() - 3)))
        << c.name << ": " << got;
  } else {
    EXPECT_EQ(got, c.outcome) << c.name;
  }
}

TEST_F(RawPeerTest, UnaryReplies) {
  // A message of exactly 4,194,304 bytes, the unary body limit; the "one byte more" row sends it
  // with an extra "x" piece to go one byte over.
  const std::string limit_body = path_message(4'194'304);
  // Rows cover the content-type checks, the size limit, content-encoding, decoding and the status
  // mapping. For content types, a charset parameter and "application/protobuf" pass, JSON fails as
  // internal, other types fail as unknown, and a byte above 0x7e is left out of the error text. An
  // empty body with no content type still decodes as a default message.
  const Case cases[] = {
      {"no content type, empty body", {.headers = {}}, "ok"},
      {"204", {.status = 204}, "ok"},
      {"charset parameter",
       {.headers = {{"content-type", "application/proto; charset=utf-8"}}},
       "ok"},
      {"protobuf prefix", {.headers = {{"content-type", "application/protobuf"}}}, "ok"},
      {"json",
       {.headers = {{"content-type", "application/json"}}},
       "internal: unexpected content-type: application/json"},
      {"html",
       {.headers = {{"content-type", "text/html"}}},
       "unknown: unexpected content-type: text/html"},
      {"byte above 0x7e",
       {.headers = {{"content-type", "application/pr\xe9to"}}},
       "unknown: unexpected content-type: "},
      {"4 MiB exactly", {.headers = kProto, .body = {limit_body}}, "ok"},
      {"one byte more",
       {.headers = kProto, .body = {limit_body, "x"}},
       "resource_exhausted: response body size exceeds limit 4194304"},
      {"identity",
       {.headers = {{"content-encoding", "identity"}}, .body = {unhex("0a 01 61")}},
       "ok"},
      {"gzip",
       {.headers = {{"content-encoding", "gzip"}}, .body = {unhex("0a 01 61")}},
       "internal: unsupported compression encoding: gzip"},
      {"lone tag",
       {.headers = kProto, .body = {unhex("0a")}},
       "internal: failed to decode response: unexpected end of buffer"},
      {"body cut short",
       {.headers = kProto, .body = {unhex("0a 05 61")}, .announced = 100},
       "internal: failed to read response body: ..."},
      {"404",
       {.status = 404, .body = {"gone"}},
       "unavailable: request failed: Object not found: Client error with status 404 Not Found: "
       "gone"},
  };
  // Each row is the reply to one metadata call with the same request.
  for (const Case& c : cases) {
    expect_outcome(c, run(c.reply, [](const auto& cl) {
                     return call_files_get_file_metadata(cl, {.path = "a"});
                   }));
  }

  // Results, not just success.
  peer_->script(raw({.headers = {{"content-type", "application/proto; charset=utf-8"}},
                     .body = {unhex("0a 01 61 10 07 48 05")}}));
  // The body holds field 1 "a" (0a 01 61), field 2 as varint 7 (10 07) and field 9 as varint 5 (48
  // 05). Field 9 is kept as the one unknown field rather than dropped.
  auto meta = call_files_get_file_metadata(client(), {}).value();
  EXPECT_EQ(meta.path, "a");
  EXPECT_EQ(meta.file_size, 7);
  EXPECT_EQ(meta.unknown.fields.size(), 1u);
  // A 204 with no body yields a default-constructed FileMetadata.
  peer_->script(raw({.status = 204}));
  EXPECT_EQ(call_files_get_file_metadata(client(), {}).value(), FileMetadata{});

  // Deletions decode Empty and drop it.
  EXPECT_EQ(run({.headers = kProto, .body = {unhex("48 05 12 00")}},
                [](const auto& cl) { return call_files_delete_file(cl, {}); }),
            "ok");
  // A delete still decodes its Empty reply, so a lone tag fails there too, while the unknown
  // fields in "48 05 12 00" above are accepted.
  EXPECT_EQ(run({.headers = kProto, .body = {unhex("0a")}},
                [](const auto& cl) { return call_files_delete_directory(cl, {}); }),
            "internal: failed to decode response: unexpected end of buffer");
  // Byte 08 is field 1 as a varint, but field 1 of the reply is length-delimited, hence the wire
  // type mismatch.
  EXPECT_EQ(
      run({.headers = kProto, .body = {unhex("08 01")}},
          [](const auto& cl) { return call_files_get_directory_metadata(cl, {}); }),
      "internal: failed to decode response: wire type mismatch on field 1: expected 2, got 0");

  // A page of more entries than the element-memory budget covers.
  std::string many;
  // Sends N + 1 entries, where N is the budget divided by the size of a DirectoryEntry: one entry
  // more than the budget covers. Each "0a 00" is an empty entry in field 1, two bytes on the wire,
  // so the page takes 2(N + 1) bytes.
  for (std::size_t i = 0; i <= kDefaultElementMemoryLimit / sizeof(DirectoryEntry); ++i) {
    many += unhex("0a 00");
  }
  // The page stays within the message size limit, so the failure must come from the element-memory
  // budget and not from the size check.
  ASSERT_LE(many.size(), kDefaultMaxMessageSize);
  peer_->script(raw({.headers = kProto, .body = {many}}));
  auto page = call_files_list_directory_contents(client(), {});
  ASSERT_FALSE(page);
  // Both the error code and the text prefix are checked, since the text goes on with details of
  // the budget.
  EXPECT_EQ(page.error().code, ConnectCode::ResourceExhausted);
  EXPECT_TRUE(page.error().text().starts_with(
      "resource_exhausted: failed to decode response: element memory limit exceeded"));
}

// The data message is field 1 "a" and field 2 as varint 3, enveloped; big is a 4 MiB message in an
// envelope.
TEST_F(RawPeerTest, UploadReplies) {
  const std::string data = env(unhex("0a 01 61 10 03"));
  const std::string big = env(path_message(4'194'304));
  // Upload replies must hold exactly one data message followed by an end message; the content type
  // is not checked and bytes after the end are ignored. An error in the end message wins over data
  // already received. A code that differs from a known one only in case becomes "unknown", and
  // with no message the text is the code alone, without details or metadata. The buffer-limit row
  // sends the 4,194,316 bytes of the big message and its end plus 65,600 spaces, 4,259,916 bytes
  // in all, above the 4,259,850 limit.
  const Case cases[] = {
      {"data and end", {.headers = kStream, .body = {data + end_stream()}}, "ok"},
      {"bytes after end", {.headers = kStream, .body = {data + end_stream() + "\x07junk"}}, "ok"},
      {"split in pieces",
       {.headers = kStream, .body = {data.substr(0, 3), data.substr(3), end_stream()}},
       "ok"},
      {"content type not looked at",
       {.headers = {{"content-type", "text/html"}}, .body = {data + end_stream()}},
       "ok"},
      {"empty body",
       {.headers = kStream},
       "unimplemented: client streaming response contains no data messages"},
      {"only end",
       {.headers = kStream, .body = {end_stream()}},
       "unimplemented: client streaming response contains no data messages"},
      {"error after data",
       {.headers = kStream,
        .body = {data + end_stream(R"({"error": {"code": "not_found", "message": "gone"}})")}},
       "not_found: gone"},
      {"error without code",
       {.headers = kStream, .body = {end_stream(R"({"error": {"message": "m"}})")}},
       "unknown: m"},
      {"unknown code",
       {.headers = kStream, .body = {end_stream(R"({"error": {"code": "Not_Found"}})")}},
       "unknown"},
      {"no message",
       {.headers = kStream,
        .body = {end_stream(
            R"({"error": {"code": "aborted", "details": [{"type": "t", "value": "AAE", "debug": {"a": 1}}]}, "metadata": {"k": ["v"]}})")}},
       "aborted"},
      {"two data",
       {.headers = kStream, .body = {data + data + end_stream()}},
       "unimplemented: client streaming response contains multiple data messages"},
      {"no end",
       {.headers = kStream, .body = {data}},
       "internal: Connect streaming response ended without END_STREAM envelope"},
      {"partial envelope after data",
       {.headers = kStream, .body = {data + end_stream().substr(0, 6)}},
       "internal: Connect streaming response ended without END_STREAM envelope"},
      {"declared one byte too many",
       {.headers = kStream, .body = {data + header_only(4'194'305)}},
       "resource_exhausted: message size 4194305 exceeds limit 4194304"},
      {"4 MiB message", {.headers = kStream, .body = {big + end_stream()}}, "ok"},
      {"body above the buffer limit",
       {.headers = kStream, .body = {big + end_stream(), std::string(65'600, ' ')}},
       "resource_exhausted: response body size exceeds limit 4259850"},
      {"compressed data, no encoding",
       {.headers = kStream, .body = {env(unhex("0a 01 61"), 1) + end_stream()}},
       "internal: received compressed message without encoding header"},
      {"compressed end, no encoding",
       {.headers = kStream, .body = {data + end_stream("{}", 3)}},
       "internal: received compressed END_STREAM without encoding header"},
      {"identity",
       {.headers = {{"connect-content-encoding", "identity"}},
        .body = {env(unhex("0a 01 61"), 1) + end_stream("{}", 3)}},
       "ok"},
      {"gzip",
       {.headers = {{"connect-content-encoding", "gzip"}},
        .body = {env(unhex("0a 01 61"), 1) + end_stream()}},
       "internal: unsupported compression encoding: gzip"},
      {"end not json",
       {.headers = kStream, .body = {data + end_stream("nope")}},
       "internal: protocol error: malformed Connect END_STREAM JSON: ..."},
      {"error twice",
       {.headers = kStream, .body = {data + end_stream(R"({"error": {}, "error": {}})")}},
       "internal: protocol error: malformed Connect END_STREAM JSON: duplicate field `error`..."},
      {"undecodable",
       {.headers = kStream, .body = {env(unhex("0a")) + end_stream()}},
       "internal: failed to decode response: unexpected end of buffer"},
      {"body cut short",
       {.headers = kStream, .body = {data}, .announced = 100},
       "internal: failed to read response body: ..."},
      {"404",
       {.status = 404, .body = {"x"}},
       "unavailable: request failed: Object not found: Client error with status 404 Not Found: x"},
  };
  // Each row answers one upload of a single request with path "a".
  for (const Case& c : cases) {
    expect_outcome(c, run(c.reply, [](const auto& cl) {
                     return call_files_upload_file(cl, {UploadFileRequest{.path = "a"}});
                   }));
  }
  // The data message decodes to path "a" and file size 3.
  peer_->script(raw({.headers = kStream, .body = {data + end_stream()}}));
  EXPECT_EQ(call_files_upload_file(client(), {}).value(),
            (UploadFileResponse{.path = "a", .file_size = 3}));
}

// Each row opens a download and collects every item. A failure to open is returned unchanged, so
// status and header errors show up the same way as stream errors.
TEST_F(RawPeerTest, ServerStreamReplies) {
  const std::string a = env(unhex("0a 01 61"));
  const std::string big = env(path_message(4'194'304));
  const std::string ended =
      "internal: Connect streaming response ended without END_STREAM envelope";
  // An end with no data is a valid empty stream, and an error in the end message fails the whole
  // collection even after items. A stream without an end envelope fails however it stops, while
  // bytes after the end are never read, so even an oversize length there is ignored. Here the
  // compressed-without-encoding text names the content-encoding header, where the upload rows say
  // encoding header, and a 404 with no body reports "No Body".
  const Case cases[] = {
      {"only end", {.headers = kStream, .body = {end_stream()}}, "ok"},
      {"error after data",
       {.headers = kStream,
        .body = {a, a + end_stream(R"({"error": {"code": "permission_denied"}})")}},
       "permission_denied"},
      {"ends after data", {.headers = kStream, .body = {a + a}}, ended},
      {"ends mid-envelope", {.headers = kStream, .body = {a + a.substr(0, 4)}}, ended},
      {"empty body", {.headers = kStream}, ended},
      // The declared length fails before the rest, which never comes.
      {"declared one byte too many",
       {.headers = kStream, .body = {header_only(4'194'305)}, .announced = 1000},
       "resource_exhausted: message size 4194305 exceeds limit 4194304"},
      {"4 MiB message", {.headers = kStream, .body = {big + end_stream()}}, "ok"},
      {"bytes after end",
       {.headers = kStream, .body = {end_stream() + header_only(4'194'305), "junk"}},
       "ok"},
      {"compressed, no encoding",
       {.headers = kStream, .body = {env(unhex("0a 01 61"), 1) + end_stream()}},
       "internal: received compressed message without content-encoding header"},
      {"compressed end, no encoding",
       {.headers = kStream, .body = {end_stream("{}", 3)}},
       "internal: received compressed message without content-encoding header"},
      {"identity",
       {.headers = {{"connect-content-encoding", "identity"}},
        .body = {env(unhex("0a 01 61"), 1) + end_stream()}},
       "ok"},
      {"gzip",
       {.headers = {{"connect-content-encoding", "gzip"}},
        .body = {env(unhex("0a 01 61"), 1) + end_stream()}},
       "internal: unsupported compression encoding: gzip"},
      {"end not json",
       {.headers = kStream, .body = {end_stream("[")}},
       "internal: protocol error: malformed Connect END_STREAM JSON: ..."},
      {"undecodable item",
       {.headers = kStream, .body = {env(unhex("08 01")) + end_stream()}},
       "internal: failed to decode response: wire type mismatch on field 1: expected 2, got 0"},
      {"body cut short",
       {.headers = kStream, .body = {a}, .announced = 100},
       "internal: failed to read response body: ..."},
      {"404",
       {.status = 404},
       "unavailable: request failed: Object not found: Client error with status 404 Not Found: No "
       "Body"},
  };
  for (const Case& c : cases) {
    expect_outcome(c,
                   run(c.reply,
                       [](const auto& cl)
                           -> std::expected<std::vector<DownloadFileResponse>, ConnectCallError> {
                         auto open = call_files_download_file(cl, {.path = "a"});
                         if (!open) return std::unexpected(open.error());
                         return collect_files_download_file(std::move(*open));
                       }));
  }

  // Items in order, one per data envelope, however the bytes are split.
  const std::string three =
      env(unhex("0a 01 61")) + env("") + env(unhex("0a 02 62 63")) + end_stream();
  // The envelopes are 8, 5, 9 and 7 bytes long, so the cuts at 2 and 11 fall inside the first
  // envelope's prefix and inside the second's. The reader must therefore carry part of a prefix
  // over to the next piece.
  peer_->script(raw(
      {.headers = kStream, .body = {three.substr(0, 2), three.substr(2, 9), three.substr(11)}}));
  // The empty middle envelope still counts as an item and decodes to a default
  // DownloadFileResponse rather than being skipped.
  auto items = collect_files_download_file(call_files_download_file(client(), {}).value()).value();
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].chunk.data, "a");
  EXPECT_EQ(items[1], DownloadFileResponse{});
  EXPECT_EQ(items[2].chunk.data, "bc");

  // A listing stream holding only an end envelope collects to an empty list, not an error.
  peer_->script(raw({.headers = kStream, .body = {end_stream()}}));
  auto none =
      collect_files_list_directory_stream(call_files_list_directory_stream(client(), {}).value());
  EXPECT_TRUE(none.value().empty());
}

}  // namespace
