// Python's protobuf runtime and protoc as independent codecs: they read what
// we write (to the byte when they write it back) and we read what they
// write, unknown fields included.
#include <gtest/gtest.h>

#include <format>

#include "file-service-proto/codec.hpp"
#include "fs_peers.hpp"
#include "platform/json/read.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/base64.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using namespace qb::fs;
using wt::unhex;

// Drives a Python child process over lines of JSON: each request is one line, and each answer is
// one line holding a JSON object.
class PbPeer {
 public:
  explicit PbPeer(const std::string& descriptors)
      : process_({"python3.14", test::source_dir() + "/tests/peers/fs_pb_peer.py", descriptors}) {
    // The first line the process prints signals that it is ready; getting none means it did not
    // start.
    if (!process_.read_line()) throw std::runtime_error("the protobuf peer did not start");
  }
  // {text, bytes} of Python's decode and re-encode.
  std::pair<std::string, std::string> decode(std::string_view type, std::string_view bytes) {
    // Bytes travel as base64 inside the JSON. The answer carries Python's text format and its
    // re-encoding, also in base64.
    auto a =
        ask(std::format(R"({{"decode": "{}", "b64": "{}"}})", type, text::base64_encode(bytes)));
    return {field(a, "text"), text::base64_decode(field(a, "b64")).value()};
  }
  std::string encode(std::string_view type, std::string_view text_format) {
    // The text format is JSON-quoted so that its quotes and escapes survive the line protocol.
    std::string quoted;
    json::append_string(quoted, text_format);
    auto a = ask(std::format(R"({{"encode": "{}", "text": {}}})", type, quoted));
    return text::base64_decode(field(a, "b64")).value();
  }

 private:
  // One exchange: write a line, then read one line and parse it as JSON.
  json::Tree ask(const std::string& line) {
    process_.write_line(line);
    return json::parse(process_.read_line().value()).value();
  }
  // Returns the string member named key. A missing key yields "(missing key)", so the problem
  // shows up in the failing comparison.
  static std::string field(const json::Tree& t, std::string_view key) {
    for (auto& m : std::get<json::Tree::Object>(t.value)) {
      if (m.key == key) return std::get<std::string>(m.value.value);
    }
    return "(missing " + std::string(key) + ")";
  }
  test::ChildProcess process_;
};

class PbPeerTest : public ::testing::Test {
 protected:
  // The descriptor set comes from the installed Node peer, so both peers share one schema.
  static void SetUpTestSuite() { peer_ = new PbPeer(fstest::install_node_peer() + "/files.binpb"); }
  static void TearDownTestSuite() {
    delete peer_;
    peer_ = nullptr;
  }
  static PbPeer* peer_;
};

PbPeer* PbPeerTest::peer_ = nullptr;

TEST_F(PbPeerTest, PythonReadsWhatWeWrite) {
  // Python must print the expected text and, when writing the message back, reproduce our bytes
  // exactly.
  auto check = [](std::string_view type, const std::string& ours, std::string_view expected_text) {
    auto [text, theirs] = peer_->decode(type, ours);
    EXPECT_EQ(text, expected_text) << type;
    EXPECT_EQ(wt::hex(theirs), wt::hex(ours)) << type;
  };
  // The text format shows the UTF-8 bytes of é as octal escapes.
  check("DeleteFileRequest", encode_message(DeleteFileRequest{.path = "a/\u00e9"}).value(),
        "path: \"a/\\303\\251\"\n");
  check("UploadFileRequest",
        encode_message(UploadFileRequest{.path = "p",
                                         .content_type = "",
                                         .chunk = {unhex("00 ff")},
                                         .if_content_sha256 = "h",
                                         .if_not_exists = true})
            .value(),
        "path: \"p\"\ncontent_type: \"\"\nchunk: \"\\000\\377\"\nif_content_sha256: \"h\"\n"
        "if_not_exists: true\n");
  check("DownloadFileRequest",
        encode_message(DownloadFileRequest{.path = "d", .offset = 0, .length = -1}).value(),
        "path: \"d\"\noffset: 0\nlength: -1\n");
  check("ListDirectoryContentsRequest",
        encode_message(ListDirectoryContentsRequest{.max_results = -5, .page_token = "t"}).value(),
        "max_results: -5\npage_token: \"t\"\n");
  check("ListDirectoryStreamRequest",
        encode_message(
            ListDirectoryStreamRequest{
                .path = "s", .recursive = true, .start_after = "", .max_results = 2147483647})
            .value(),
        "path: \"s\"\nrecursive: true\nstart_after: \"\"\nmax_results: 2147483647\n");
  // All four requests have the same layout with path as field 1, so one CreateDirectoryRequest
  // encoding is checked under each type name.
  for (auto type : {"CreateDirectoryRequest", "DeleteDirectoryRequest", "GetFileMetadataRequest",
                    "GetDirectoryMetadataRequest"}) {
    check(type, encode_message(CreateDirectoryRequest{.path = "x"}).value(), "path: \"x\"\n");
  }

  // Unknown fields we kept are written back where Python finds them.
  auto decoded = decode_message<FileMetadata>(
                     unhex("0a 01 61 48 05 51 01 00 00 00 00 00 00 00 5d 02 00 00 00 62 02 68 "
                           "69 6b 70 07 6c"))
                     .value();
  // Unknown fields show up by number: 9 as a varint, 10 as fixed64, 11 as fixed32, the bytes 68 69
  // as a message holding field 13 varint 105, and group 13 holding 14: 7.
  check("FileMetadata", encode_message(decoded).value(),
        // (Python shows the bytes "hi" as the message they also parse as.)
        "path: \"a\"\n9: 5\n10: 1\n11: 2\n12 {\n  13: 105\n}\n13 {\n  14: 7\n}\n");
  // Field 1 is unknown to Empty and is written back, so Python shows it as 1: 1.
  auto empty = decode_message<Empty>(unhex("08 01")).value();
  check("google.protobuf.Empty", encode_message(empty).value(), "1: 1\n");
}

TEST_F(PbPeerTest, WeReadWhatPythonWrites) {
  // Decodes Python's bytes, compares them with expected, then requires our re-encoding to equal
  // Python's bytes.
  auto read = [](std::string_view type, std::string_view text_format, const auto& expected) {
    using M = std::remove_cvref_t<decltype(expected)>;
    std::string theirs = peer_->encode(type, text_format);
    auto ours = decode_message<M>(theirs);
    ASSERT_TRUE(ours) << type << ": " << ours.error().text();
    EXPECT_EQ(*ours, expected) << type;
    EXPECT_EQ(wt::hex(encode_message(*ours).value()), wt::hex(theirs)) << type;
  };
  read("UploadFileResponse", "path: 'u' file_size: -9 etag: 'e' content_sha256: ''",
       UploadFileResponse{.path = "u", .file_size = -9, .etag = "e", .content_sha256 = ""});
  read("DownloadFileResponse", R"(chunk: "\000\001\377")",
       DownloadFileResponse{.chunk = {unhex("00 01 ff")}});
  // file_size at the int64 maximum and a negative last_modified test both the largest and a
  // sign-extended varint.
  read("FileMetadata",
       "path: 'f' file_size: 9223372036854775807 last_modified: -1 content_type: 'c' etag: 't'",
       FileMetadata{.path = "f",
                    .file_size = 9223372036854775807,
                    .last_modified = -1,
                    .content_type = "c",
                    .etag = "t"});
  read("DirectoryMetadata", "path: '\u00fc' last_modified: 3",
       DirectoryMetadata{.path = "\u00fc", .last_modified = 3});
  read("DirectoryEntry", "path: 'e' is_directory: true file_size: 1 last_modified: 2",
       DirectoryEntry{.path = "e", .is_directory = true, .file_size = 1, .last_modified = 2});
  // Three elements, one of them empty, plus a present but empty page token.
  ListDirectoryContentsResponse page;
  page.contents = {DirectoryEntry{.path = "a"}, DirectoryEntry{}, DirectoryEntry{.file_size = 4}};
  page.next_page_token = "";
  read("ListDirectoryContentsResponse",
       "contents { path: 'a' } contents {} contents { file_size: 4 } next_page_token: ''", page);
  read("google.protobuf.Empty", "", Empty{});
}

TEST_F(PbPeerTest, ProtocDecodesRawBytes) {
  // 18 with ten bytes is field 3 holding -1. 2b ... 2c is group 5, unknown to DirectoryEntry,
  // holding 30 03 (field 6, varint 3).
  auto decoded = decode_message<DirectoryEntry>(
                     unhex("0a 01 61 10 01 18 ff ff ff ff ff ff ff ff ff 01 2b 30 03 2c"))
                     .value();
  std::string bytes = encode_message(decoded).value();
  // The bytes reach protoc's stdin as base64 through a shell pipe. The base64 alphabet has no
  // single quote, so the quoting holds.
  test::ChildProcess protoc(
      {"sh", "-c",
       "printf '%s' '" + text::base64_encode(bytes) + "' | base64 -d | protoc --decode_raw"});
  std::string text;
  while (auto line = protoc.read_line()) text += *line + "\n";
  // Without a schema, protoc prints field 3 as the unsigned 64-bit pattern of -1.
  EXPECT_EQ(text, "1: \"a\"\n2: 1\n3: 18446744073709551615\n5 {\n  6: 3\n}\n");
}

}  // namespace
