// The file service's messages (package quillbrook.filesystem.v1) and
// google.protobuf.Empty: one plain struct and one field table each. Their
// binary form, equality, copy and debug text all come from the generic
// engines of the record layer; nothing here is written per message.
//
// Optional members have explicit presence (absent and present-but-empty
// differ on the wire and in equality); every other scalar has implicit
// presence and is not written at its default. Each message keeps the fields
// a decoded body brought that it does not declare, in arrival order.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::fs {

// The five requests that name a path and nothing else.
#define QB_FS_PATH_ONLY_MESSAGE(Name)                           \
  struct Name {                                                 \
    std::string path;                                           \
    pb::UnknownFields unknown;                                  \
    friend bool operator==(const Name&, const Name&) = default; \
  };
// Each of these gets one string path and the kept unknown fields. The defaulted equality compares
// both, so two requests with the same path but different unknown fields are unequal.
QB_FS_PATH_ONLY_MESSAGE(DeleteFileRequest)
QB_FS_PATH_ONLY_MESSAGE(CreateDirectoryRequest)
QB_FS_PATH_ONLY_MESSAGE(DeleteDirectoryRequest)
QB_FS_PATH_ONLY_MESSAGE(GetFileMetadataRequest)
QB_FS_PATH_ONLY_MESSAGE(GetDirectoryMetadataRequest)
#undef QB_FS_PATH_ONLY_MESSAGE

struct DownloadFileRequest {
  std::string path;
  // Optional, so an offset of zero that the caller sets is written and decodes as present, while
  // an unset one stays absent. The path above has implicit presence, so an empty path is not
  // written.
  std::optional<std::int64_t> offset;
  std::optional<std::int64_t> length;
  pb::UnknownFields unknown;
  friend bool operator==(const DownloadFileRequest&, const DownloadFileRequest&) = default;
};

// Download chunks can skip the decoder only while a message holds this chunk field and nothing
// else. An unknown field before the chunk changes the first tag, and one after it changes the
// length match, so either sends the message through the full decode.
struct DownloadFileResponse {
  rec::Bytes chunk;
  pb::UnknownFields unknown;
  friend bool operator==(const DownloadFileResponse&, const DownloadFileResponse&) = default;
};

struct UploadFileRequest {
  std::string path;
  std::optional<std::string> content_type;
  // The chunk sits among the header fields at number 3. The optional strings keep absent and empty
  // apart, so an if_etag set to an empty string is still sent.
  rec::Bytes chunk;
  std::optional<std::string> content_sha256;
  std::optional<std::string> if_content_sha256;
  // Implicit presence: false is never written, so a decoded request cannot tell unset from false.
  bool if_not_exists = false;
  std::optional<std::string> if_etag;
  pb::UnknownFields unknown;
  friend bool operator==(const UploadFileRequest&, const UploadFileRequest&) = default;
};

struct UploadFileResponse {
  std::string path;
  // A size of 0 is not written, so a decoded 0 cannot be told from a size the server left out.
  // content_sha256 is optional and does keep absent apart from empty.
  std::int64_t file_size = 0;
  std::string etag;
  std::optional<std::string> content_sha256;
  pb::UnknownFields unknown;
  friend bool operator==(const UploadFileResponse&, const UploadFileResponse&) = default;
};

// Shares path, file_size, etag and content_sha256 with the upload reply, but under different field
// numbers (see its table below).
struct FileMetadata {
  std::string path;
  std::int64_t file_size = 0;
  std::int64_t last_modified = 0;
  std::string content_type;
  std::string etag;
  std::optional<std::string> content_sha256;
  pb::UnknownFields unknown;
  friend bool operator==(const FileMetadata&, const FileMetadata&) = default;
};

struct DirectoryMetadata {
  std::string path;
  std::int64_t last_modified = 0;
  pb::UnknownFields unknown;
  friend bool operator==(const DirectoryMetadata&, const DirectoryMetadata&) = default;
};

// The element of both listing forms: each item of the ListDirectoryStream server stream, and each
// entry of ListDirectoryContentsResponse.contents.
struct DirectoryEntry {
  std::string path;
  bool is_directory = false;
  std::int64_t file_size = 0;
  std::int64_t last_modified = 0;
  pb::UnknownFields unknown;
  friend bool operator==(const DirectoryEntry&, const DirectoryEntry&) = default;
};

struct ListDirectoryContentsRequest {
  std::string path;
  // max_results is optional, so a zero set by the caller is sent and stays distinct from unset. An
  // empty page_token is treated the same way.
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  pb::UnknownFields unknown;
  friend bool operator==(const ListDirectoryContentsRequest&,
                         const ListDirectoryContentsRequest&) = default;
};

struct ListDirectoryContentsResponse {
  // A repeated nested message. Equality compares the entries in order, each one including its own
  // unknown fields.
  std::vector<DirectoryEntry> contents;
  std::optional<std::string> next_page_token;
  pb::UnknownFields unknown;
  friend bool operator==(const ListDirectoryContentsResponse&,
                         const ListDirectoryContentsResponse&) = default;
};

struct ListDirectoryStreamRequest {
  std::string path;
  bool recursive = false;
  // Optional, so an empty start_after that the caller sets is sent, unlike an empty path.
  // recursive is not written when false.
  std::optional<std::string> start_after;
  std::optional<std::int32_t> max_results;
  pb::UnknownFields unknown;
  friend bool operator==(const ListDirectoryStreamRequest&,
                         const ListDirectoryStreamRequest&) = default;
};

// google.protobuf.Empty: no declared fields, only what arrives unknown.
struct Empty {
  // Equality here compares only the kept unknown fields, so two decoded Empty values differ when
  // their bodies carried different extra fields.
  pb::UnknownFields unknown;
  friend bool operator==(const Empty&, const Empty&) = default;
};

}  // namespace qb::fs

// The field tables. Field numbers are those of the service's schema; the
// names are also the debug-text names.
#define QB_FS_PATH_ONLY_TABLE(Name)                                                    \
  template <>                                                                          \
  struct qb::rec::Describe<qb::fs::Name> {                                             \
    using R = qb::fs::Name;                                                            \
    static constexpr std::string_view name = #Name;                                    \
    static constexpr auto fields = std::tuple{field("path", &R::path, {.number = 1})}; \
    static constexpr auto unknown = &R::unknown;                                       \
  };
// Each path-only message gets one entry, path at number 1. Its debug name is the type's own name,
// taken from the macro argument.
QB_FS_PATH_ONLY_TABLE(DeleteFileRequest)
QB_FS_PATH_ONLY_TABLE(CreateDirectoryRequest)
QB_FS_PATH_ONLY_TABLE(DeleteDirectoryRequest)
QB_FS_PATH_ONLY_TABLE(GetFileMetadataRequest)
QB_FS_PATH_ONLY_TABLE(GetDirectoryMetadataRequest)
#undef QB_FS_PATH_ONLY_TABLE

template <>
struct qb::rec::Describe<qb::fs::DownloadFileRequest> {
  using R = qb::fs::DownloadFileRequest;
  // The name string is what debug text prints for this message.
  static constexpr std::string_view name = "DownloadFileRequest";
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("offset", &R::offset, {.number = 2}),
      field("length", &R::length, {.number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::DownloadFileResponse> {
  using R = qb::fs::DownloadFileResponse;
  static constexpr std::string_view name = "DownloadFileResponse";
  // This entry must stay first: lone_chunk.cpp reads std::get<0> of this tuple to learn the
  // chunk's field number. Moving or renumbering it changes what the shortcut recognises.
  static constexpr auto fields = std::tuple{field("chunk", &R::chunk, {.number = 1})};
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::UploadFileRequest> {
  using R = qb::fs::UploadFileRequest;
  static constexpr std::string_view name = "UploadFileRequest";
  // The numbers here, not the member order, set the wire form. Renumbering an entry changes the
  // bytes every server receives.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("content_type", &R::content_type, {.number = 2}),
      field("chunk", &R::chunk, {.number = 3}),
      field("content_sha256", &R::content_sha256, {.number = 4}),
      field("if_content_sha256", &R::if_content_sha256, {.number = 5}),
      field("if_not_exists", &R::if_not_exists, {.number = 6}),
      field("if_etag", &R::if_etag, {.number = 7}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::UploadFileResponse> {
  using R = qb::fs::UploadFileResponse;
  static constexpr std::string_view name = "UploadFileResponse";
  // file_size and etag have implicit presence, so a decoded reply that left them out reads as 0
  // and an empty string.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("file_size", &R::file_size, {.number = 2}),
      field("etag", &R::etag, {.number = 3}),
      field("content_sha256", &R::content_sha256, {.number = 4}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::FileMetadata> {
  using R = qb::fs::FileMetadata;
  static constexpr std::string_view name = "FileMetadata";
  // Numbers 4 to 6 are content_type, etag and content_sha256. The same members in
  // UploadFileResponse use 3 and 4, so the two tables must not be copied into each other.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("file_size", &R::file_size, {.number = 2}),
      field("last_modified", &R::last_modified, {.number = 3}),
      field("content_type", &R::content_type, {.number = 4}),
      field("etag", &R::etag, {.number = 5}),
      field("content_sha256", &R::content_sha256, {.number = 6}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::DirectoryMetadata> {
  using R = qb::fs::DirectoryMetadata;
  static constexpr std::string_view name = "DirectoryMetadata";
  // Only path and last_modified are declared. Any other field a server sends is kept in `unknown`
  // and counts in equality.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("last_modified", &R::last_modified, {.number = 2}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::DirectoryEntry> {
  using R = qb::fs::DirectoryEntry;
  static constexpr std::string_view name = "DirectoryEntry";
  // The same table serves stream items and list entries, so a change here affects both listing
  // methods.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("is_directory", &R::is_directory, {.number = 2}),
      field("file_size", &R::file_size, {.number = 3}),
      field("last_modified", &R::last_modified, {.number = 4}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::ListDirectoryContentsRequest> {
  using R = qb::fs::ListDirectoryContentsRequest;
  static constexpr std::string_view name = "ListDirectoryContentsRequest";
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("max_results", &R::max_results, {.number = 2}),
      field("page_token", &R::page_token, {.number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::ListDirectoryContentsResponse> {
  using R = qb::fs::ListDirectoryContentsResponse;
  static constexpr std::string_view name = "ListDirectoryContentsResponse";
  // contents at number 1 is written element by element through the DirectoryEntry table above.
  static constexpr auto fields = std::tuple{
      field("contents", &R::contents, {.number = 1}),
      field("next_page_token", &R::next_page_token, {.number = 2}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::ListDirectoryStreamRequest> {
  using R = qb::fs::ListDirectoryStreamRequest;
  static constexpr std::string_view name = "ListDirectoryStreamRequest";
  // max_results is 4 here but 2 in ListDirectoryContentsRequest. Each table sets its own
  // numbering.
  static constexpr auto fields = std::tuple{
      field("path", &R::path, {.number = 1}),
      field("recursive", &R::recursive, {.number = 2}),
      field("start_after", &R::start_after, {.number = 3}),
      field("max_results", &R::max_results, {.number = 4}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::fs::Empty> {
  using R = qb::fs::Empty;
  static constexpr std::string_view name = "Empty";
  // An empty tuple: with nothing declared, the decoder places every incoming field in `unknown`.
  static constexpr auto fields = std::tuple{};
  static constexpr auto unknown = &R::unknown;
};
