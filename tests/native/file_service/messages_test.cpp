// The file-service messages on the wire: encoding vectors, every decode
// error with a crafted input, unknown fields, equality, copy, debug text.
#include <gtest/gtest.h>

#include <string>

#include "file-service-proto/codec.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using namespace qb::fs;
using wt::hex;
using wt::unhex;

// Encodes the message and returns its bytes as spaced lowercase hex, such as "0a 01 61", so each
// vector below reads as wire bytes.
template <class M>
std::string enc(const M& m) {
  return hex(encode_message(m).value());
}

TEST(FsMessages, EncodingVectors) {
  // A default message writes nothing because a plain path string is skipped while empty. Path "a"
  // writes tag 0a (field 1, length-delimited), then length 01, then byte 61.
  EXPECT_EQ(enc(DeleteFileRequest{}), "");
  EXPECT_EQ(enc(DeleteFileRequest{.path = "a"}), "0a 01 61");
  EXPECT_EQ(enc(GetDirectoryMetadataRequest{.path = "a"}), "0a 01 61");

  // content_type is optional, so setting it to "" still writes tag 12 (field 2) with length 00. An
  // empty plain path writes nothing.
  UploadFileRequest up;
  up.content_type = "";
  EXPECT_EQ(enc(up), "12 00");
  // Each reset to {} means the next vector shows a single field.
  up = {};
  // if_not_exists is field 6 as a varint: 0x30 is 6<<3|0, and 01 stands for true.
  up.if_not_exists = true;
  EXPECT_EQ(enc(up), "30 01");
  up = {};
  up.chunk.data = unhex("01 02 03");
  EXPECT_EQ(enc(up), "1a 03 01 02 03");
  // With every field set, the output runs in ascending field order with tags 0a 12 1a 22 2a 30 3a,
  // each followed by its length or value.
  up = {.path = "p",
        .content_type = "t",
        .chunk = {"c"},
        .content_sha256 = "s",
        .if_content_sha256 = "i",
        .if_not_exists = true,
        .if_etag = "e"};
  EXPECT_EQ(enc(up), "0a 01 70 12 01 74 1a 01 63 22 01 73 2a 01 69 30 01 3a 01 65");

  ListDirectoryContentsRequest list;
  // A negative max_results is sign-extended to 64 bits, so -1 takes the full ten-byte varint: nine
  // ff bytes and a final 01.
  list.max_results = -1;
  EXPECT_EQ(enc(list), "10 ff ff ff ff ff ff ff ff ff 01");
  // An optional set to 0 is present, so it is still written as "10 00".
  list.max_results = 0;
  EXPECT_EQ(enc(list), "10 00");
  // Path, max_results and the present but empty page_token come out as fields 1, 2 and 3.
  list.path = "a";
  list.page_token = "";
  EXPECT_EQ(enc(list), "0a 01 61 10 00 1a 00");

  DownloadFileRequest down{.path = "a"};
  EXPECT_EQ(enc(down), "0a 01 61");
  // A zero offset is present, so it is written.
  down.offset = 0;
  EXPECT_EQ(enc(down), "0a 01 61 10 00");
  // As an int64 varint, -2 is fe, then eight ff bytes, then 01.
  down.length = -2;
  EXPECT_EQ(enc(down), "0a 01 61 10 00 18 fe ff ff ff ff ff ff ff ff 01");

  EXPECT_EQ(enc(ListDirectoryStreamRequest{.path = "a", .recursive = true}), "0a 01 61 10 01");
  // Each contents element is its own field 1 entry. The first has length 05 and holds path "x" and
  // 10 01, the empty second one still appears as "0a 00", and next_page_token follows as field 2.
  ListDirectoryContentsResponse page;
  page.contents.push_back(DirectoryEntry{.path = "x", .is_directory = true});
  page.contents.push_back(DirectoryEntry{});
  page.next_page_token = "n";
  EXPECT_EQ(enc(page), "0a 05 0a 01 78 10 01 0a 00 12 01 6e");
  EXPECT_EQ(enc(Empty{}), "");
}

// Empty input decodes to defaults. Any nonzero varint on a bool reads as true, so 10 02 sets
// is_directory.
TEST(FsMessages, DecodesFieldsAndDefaults) {
  EXPECT_EQ(decode_message<FileMetadata>("").value(), FileMetadata{});
  EXPECT_EQ(decode_message<Empty>("").value(), Empty{});
  EXPECT_TRUE(decode_message<DirectoryEntry>(unhex("10 02")).value().is_directory);

  // The last occurrence of a field wins; each contents entry appends.
  EXPECT_EQ(decode_message<DirectoryMetadata>(unhex("0a 01 61 0a 01 62")).value().path, "b");
  // Two contents entries of length 3 each, then 12 00, which makes next_page_token present but
  // empty.
  auto page =
      decode_message<ListDirectoryContentsResponse>(unhex("0a 03 0a 01 61 0a 03 0a 01 62 12 00"))
          .value();
  ASSERT_EQ(page.contents.size(), 2u);
  EXPECT_EQ(page.contents[0].path, "a");
  EXPECT_EQ(page.contents[1].path, "b");
  EXPECT_EQ(page.next_page_token, std::optional<std::string>(""));

  // Tag 32 is field 6, length-delimited, so content_sha256 becomes present but empty. That
  // compares unequal to a default and prints as Some("").
  auto meta = decode_message<FileMetadata>(unhex("32 00")).value();
  EXPECT_EQ(meta.content_sha256, std::optional<std::string>(""));
  EXPECT_NE(meta, FileMetadata{});
  EXPECT_EQ(debug_text(meta),
            "FileMetadata { path: \"\", file_size: 0, last_modified: 0, content_type: \"\", "
            "etag: \"\", content_sha256: Some(\"\") }");

  // int64 takes the whole 64-bit pattern.
  EXPECT_EQ(decode_message<UploadFileResponse>(unhex("10 ff ff ff ff ff ff ff ff ff 01"))
                .value()
                .file_size,
            -1);
}

TEST(FsMessages, UnknownFieldsSurviveCountInEqualityAndNeverPrint) {
  // Field 9 varint 5, a fixed64, a fixed32, bytes and a nested group.
  const std::string body = unhex(
      "0a 01 61 48 05 51 01 00 00 00 00 00 00 00 5d 02 00 00 00 "
      "62 02 68 69 6b 70 07 6c");
  // Unknown fields keep their input order, five here. The group's inner field sits in
  // group.fields.
  auto meta = decode_message<FileMetadata>(body).value();
  ASSERT_EQ(meta.unknown.fields.size(), 5u);
  EXPECT_EQ(meta.unknown.fields[0].number, 9u);
  EXPECT_EQ(meta.unknown.fields[0].kind, pb::UnknownKind::Varint);
  EXPECT_EQ(meta.unknown.fields[0].scalar, 5u);
  EXPECT_EQ(meta.unknown.fields[4].kind, pb::UnknownKind::Group);
  EXPECT_EQ(meta.unknown.fields[4].group.fields.size(), 1u);

  EXPECT_EQ(encode_message(meta).value(), body);  // written back after the declared fields
  // Only the unknown fields set meta apart from plain. Equality counts them, debug_text leaves
  // them out, and a copy keeps them.
  FileMetadata plain{.path = "a"};
  EXPECT_NE(meta, plain);
  EXPECT_EQ(debug_text(meta), debug_text(plain));
  FileMetadata copy = meta;
  EXPECT_EQ(copy, meta);

  // An element of contents keeps its own unknown fields.
  auto page = decode_message<ListDirectoryContentsResponse>(unhex("0a 04 0a 00 48 07")).value();
  ASSERT_EQ(page.contents.at(0).unknown.fields.size(), 1u);
  // Equality compares decoded values, not bytes. other equals page, yet its encoding drops the
  // empty path and shrinks the entry from four bytes to two.
  ListDirectoryContentsResponse other;
  other.contents.push_back(page.contents[0]);
  EXPECT_EQ(other, page);
  EXPECT_EQ(hex(encode_message(other).value()), "0a 02 48 07");  // empty path not written

  // Field 1 is unknown to Empty, so the decoded message differs from a default but still prints
  // the bare name.
  auto empty = decode_message<Empty>(unhex("08 01")).value();
  EXPECT_NE(empty, Empty{});
  EXPECT_EQ(debug_text(empty), "Empty");
}

// One row of the error table: a label shown on failure, the input bytes, the expected error text,
// and decode limits that default to kDecodeLimits.
struct DecodeErrorCase {
  const char* name;
  std::string bytes;
  std::string text;
  pb::DecodeLimits limits = kDecodeLimits;
};

// Returns "(decoded)" on success, so one string comparison covers both outcomes.
template <class M>
std::string decode_error(const DecodeErrorCase& c) {
  auto out = decode_message<M>(c.bytes, c.limits);
  return out ? std::string("(decoded)") : out.error().text();
}

TEST(FsMessages, EveryDecodeErrorHasItsText) {
  // Tightened copies of the default limits. Each one is passed only to the cases that exercise it.
  pb::DecodeLimits shallow = kDecodeLimits;
  shallow.depth = 1;
  pb::DecodeLimits few_unknown = kDecodeLimits;
  few_unknown.unknown_fields = 2;
  pb::DecodeLimits little_memory = kDecodeLimits;
  little_memory.element_memory = 1;
  // Tag bytes: 0f and 0e carry wire types 7 and 6. 4c is a field 9 end-group with no group open.
  // In f8 ff ff ff ff 01 the tag sets bit 35, so the field number exceeds 32 bits. 5b opens group
  // 11 and 5c closes it, so 5b 5b nests two deep against depth 1. 64 closes group 12 while group
  // 11 is open.
  const DecodeErrorCase cases[] = {
      {"end inside a length-delimited value", unhex("0a 05 61"), "unexpected end of buffer"},
      {"end inside a tag", unhex("80"), "unexpected end of buffer"},
      {"lone length tag", unhex("0a"), "unexpected end of buffer"},
      {"eleven-byte varint", unhex("10 ff ff ff ff ff ff ff ff ff ff 01"),
       "varint exceeded maximum length of 10 bytes"},
      {"wire type 7", unhex("0f"), "invalid wire type: 7"},
      {"wire type 6", unhex("0e"), "invalid wire type: 6"},
      {"stray end-group", unhex("4c"), "invalid wire type: 4"},
      {"field number 0", unhex("00 00"), "invalid field number"},
      {"tag above 2^32-1", unhex("f8 ff ff ff ff 01 00"), "invalid field number"},
      {"declared field, wrong wire type", unhex("08 01"),
       "wire type mismatch on field 1: expected 2, got 0"},
      {"bad UTF-8", unhex("0a 02 c3 28"), "invalid UTF-8 in string field"},
      {"group nested past the budget", unhex("5b 5b 5c 5c"), "recursion limit exceeded", shallow},
      {"end-group of another number", unhex("5b 64"), "invalid end-group tag: field number 12"},
      {"unknown budget", unhex("48 01 48 02 48 03"), "unknown field limit exceeded", few_unknown},
      {"unknown budget inside a group", unhex("5b 48 01 48 02 5c"), "unknown field limit exceeded",
       few_unknown},
  };
  // Every table row decodes as DirectoryMetadata, whose field 1 is a length-delimited string. So
  // 08 01 is a wire type mismatch and c3 28 fails UTF-8.
  for (const auto& c : cases) {
    EXPECT_EQ(decode_error<DirectoryMetadata>(c), c.text) << c.name;
  }
  // Field 3 of DirectoryEntry is declared as a varint, so the length-delimited 1a 00 is refused.
  EXPECT_EQ(decode_error<DirectoryEntry>({"bytes on a bool", unhex("1a 00"), ""}),
            "wire type mismatch on field 3: expected 0, got 2");
  // With element_memory 1, even one empty contents element exceeds the budget.
  EXPECT_EQ(decode_error<ListDirectoryContentsResponse>(
                {"element past memory", unhex("0a 00"), "", little_memory}),
            "element memory limit exceeded");
  // Depth 0 allows no nested message, so the first contents element alone trips the recursion
  // limit.
  pb::DecodeLimits flat = kDecodeLimits;
  flat.depth = 0;
  EXPECT_EQ(
      decode_error<ListDirectoryContentsResponse>({"element at depth 0", unhex("0a 00"), "", flat}),
      "recursion limit exceeded");
  // chunk is a bytes field, so UTF-8 that a string field refuses decodes here without error.
  EXPECT_EQ(decode_error<DownloadFileResponse>({"chunk is not text", unhex("0a 02 c3 28"), ""}),
            "(decoded)");
}

// Debug text lists declared fields in order. Strings are quoted, optionals show as Some or None,
// and bytes show as decimal lists.
TEST(FsMessages, DebugText) {
  EXPECT_EQ(debug_text(DirectoryMetadata{.path = "ab", .last_modified = 7}),
            "DirectoryMetadata { path: \"ab\", last_modified: 7 }");
  EXPECT_EQ(debug_text(DownloadFileRequest{.path = "ab", .offset = 0}),
            "DownloadFileRequest { path: \"ab\", offset: Some(0), length: None }");
  // Quote, backslash and newline are escaped; the apostrophe and é pass through unchanged.
  EXPECT_EQ(debug_text(DeleteFileRequest{.path = "q\"b\\n\n't\u00e9"}),
            "DeleteFileRequest { path: \"q\\\"b\\\\n\\n't\u00e9\" }");
  EXPECT_EQ(debug_text(GetFileMetadataRequest{.path = std::string("e\u0301\t\r\0\x7f", 7)}),
            "GetFileMetadataRequest { path: \"e\\u{301}\\t\\r\\0\\u{7f}\" }");
  EXPECT_EQ(debug_text(DownloadFileResponse{.chunk = {unhex("00 ff 10")}}),
            "DownloadFileResponse { chunk: [0, 255, 16] }");
  // An empty chunk prints as [].
  EXPECT_EQ(debug_text(DownloadFileResponse{}), "DownloadFileResponse { chunk: [] }");
  // Nested messages print inline in the same form, and the unset optional page token prints as
  // None.
  ListDirectoryContentsResponse page;
  page.contents.push_back(DirectoryEntry{.path = "x", .is_directory = true, .file_size = -3});
  EXPECT_EQ(debug_text(page),
            "ListDirectoryContentsResponse { contents: [DirectoryEntry { path: \"x\", "
            "is_directory: true, file_size: -3, last_modified: 0 }], next_page_token: None }");
  EXPECT_EQ(debug_text(ListDirectoryStreamRequest{.start_after = "s", .max_results = 5}),
            "ListDirectoryStreamRequest { path: \"\", recursive: false, start_after: Some(\"s\"), "
            "max_results: Some(5) }");
  // Here only path, chunk and if_not_exists print a value while unset; the other four are
  // optionals and print None.
  EXPECT_EQ(debug_text(UploadFileRequest{.if_not_exists = true}),
            "UploadFileRequest { path: \"\", content_type: None, chunk: [], content_sha256: None, "
            "if_content_sha256: None, if_not_exists: true, if_etag: None }");
}

}  // namespace
