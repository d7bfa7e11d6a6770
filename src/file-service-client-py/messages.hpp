// The fifteen file-service message classes: each one a description for the
// binding engine (platform/python). Constructor, properties, equality
// (unknown fields included) and repr() all come from the messages' field
// tables; repr() is the message's debug text. The module's naming and texts
// ("builtins." type names, the range and `str` refusals, the setter note)
// are the engine's default style.
#pragma once

#include <Python.h>

#include <string>

#include "file-service-proto/codec.hpp"
#include "file-service-proto/messages.hpp"
#include "platform/python/class_traits.hpp"

namespace qb::py {

template <class M>
struct FileServiceMessageClass : ClassDefaults {
  static std::string repr(const M& message) { return fs::debug_text(message); }
};

#define QB_FS_CLASS(M) \
  template <>          \
  struct PyClass<fs::M> : FileServiceMessageClass<fs::M> {}
QB_FS_CLASS(CreateDirectoryRequest);
QB_FS_CLASS(DeleteDirectoryRequest);
QB_FS_CLASS(DeleteFileRequest);
QB_FS_CLASS(DirectoryEntry);
QB_FS_CLASS(DirectoryMetadata);
QB_FS_CLASS(DownloadFileRequest);
QB_FS_CLASS(DownloadFileResponse);
QB_FS_CLASS(FileMetadata);
QB_FS_CLASS(GetDirectoryMetadataRequest);
QB_FS_CLASS(GetFileMetadataRequest);
QB_FS_CLASS(ListDirectoryContentsRequest);
QB_FS_CLASS(ListDirectoryContentsResponse);
QB_FS_CLASS(ListDirectoryStreamRequest);
QB_FS_CLASS(UploadFileRequest);
QB_FS_CLASS(UploadFileResponse);
#undef QB_FS_CLASS

}  // namespace qb::py
