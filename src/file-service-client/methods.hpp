// The FilesService methods: one constant descriptor per method (procedure
// path, call form, request and response message). The generic calls take
// everything they need of a method from its descriptor.
#pragma once

#include <cstdint>
#include <string_view>

#include "file-service-proto/messages.hpp"

namespace qb::fs {

enum class CallForm : std::uint8_t { Unary, ClientStreaming, ServerStreaming };

template <class Req, class Resp, CallForm Form>
struct MethodDescriptor {
  using Request = Req;
  using Response = Resp;  // the item type of a server stream
  static constexpr CallForm form = Form;
  std::string_view name;
  std::string_view procedure;  // "/" service path "/" method name
};

inline constexpr std::string_view kFilesServicePath = "quillbrook.filesystem.v1.FilesService";

namespace methods {

#define QB_FS_METHOD(Name, Req, Resp, Form)                          \
  inline constexpr MethodDescriptor<Req, Resp, CallForm::Form> Name{ \
      #Name, "/quillbrook.filesystem.v1.FilesService/" #Name};

QB_FS_METHOD(UploadFile, UploadFileRequest, UploadFileResponse, ClientStreaming)
QB_FS_METHOD(DownloadFile, DownloadFileRequest, DownloadFileResponse, ServerStreaming)
QB_FS_METHOD(DeleteFile, DeleteFileRequest, Empty, Unary)
QB_FS_METHOD(CreateDirectory, CreateDirectoryRequest, DirectoryMetadata, Unary)
QB_FS_METHOD(DeleteDirectory, DeleteDirectoryRequest, Empty, Unary)
QB_FS_METHOD(GetFileMetadata, GetFileMetadataRequest, FileMetadata, Unary)
QB_FS_METHOD(ListDirectoryStream, ListDirectoryStreamRequest, DirectoryEntry, ServerStreaming)
QB_FS_METHOD(GetDirectoryMetadata, GetDirectoryMetadataRequest, DirectoryMetadata, Unary)
QB_FS_METHOD(ListDirectoryContents, ListDirectoryContentsRequest, ListDirectoryContentsResponse,
             Unary)

#undef QB_FS_METHOD

}  // namespace methods

}  // namespace qb::fs
