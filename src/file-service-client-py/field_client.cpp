// FileServiceClient's method table: plain arguments set the fields of the
// request; upload_file sends its options and its data as two messages, and
// download_file joins the streamed chunks into one bytes object.
#include "file-service-client-py/frame.hpp"

namespace qb::py::fsmod {
namespace {

namespace m = fs::methods;
using Upload = fs::UploadFileRequest;
using Download = fs::DownloadFileRequest;
using Contents = fs::ListDirectoryContentsRequest;
using Stream = fs::ListDirectoryStreamRequest;

// Five methods take only a path; this template gives each request type its own one-entry table.
template <class Req>
inline constexpr auto kPath = std::tuple{param("path", &Req::path)};

// `data` fills the chunk; upload_stream then moves it into the second message.
inline constexpr auto kUpload = std::tuple{
    param("path", &Upload::path),
    param("data", &Upload::chunk),
    param("content_type", &Upload::content_type, "None"),
    param("content_sha256", &Upload::content_sha256, "None"),
    param("if_content_sha256", &Upload::if_content_sha256, "None"),
    param("if_not_exists", &Upload::if_not_exists, "False"),
    param("if_etag", &Upload::if_etag, "None"),
};
// offset and length have the default text None, so a call may give path alone.
inline constexpr auto kDownload = std::tuple{
    param("path", &Download::path),
    param("offset", &Download::offset, "None"),
    param("length", &Download::length, "None"),
};
// max_results and page_token default to None, so the first page needs only a path.
inline constexpr auto kContents = std::tuple{
    param("path", &Contents::path),
    param("max_results", &Contents::max_results, "None"),
    param("page_token", &Contents::page_token, "None"),
};
// recursive defaults to False; start_after and max_results to None.
inline constexpr auto kStream = std::tuple{
    param("path", &Stream::path),
    param("recursive", &Stream::recursive, "False"),
    param("start_after", &Stream::start_after, "None"),
    param("max_results", &Stream::max_results, "None"),
};

}  // namespace
}  // namespace qb::py::fsmod

namespace qb::py {

// Each Row gives the Python method name, the method tag, the request type and its parameter tuple.
// Only download_file names a Finish; the other eight rows name none.
template <>
PyMethodDef* FileServiceClientClass<fsmod::FieldClient>::methods() {
  using namespace fsmod;
  // The table lists nine rows, one for each method a FileServiceClient has.
  return method_table<
      FieldClient, Row<"upload_file", m::UploadFile, Upload, kUpload>,
      Row<"download_file", m::DownloadFile, Download, kDownload, Finish::JoinChunks>,
      Row<"delete_file", m::DeleteFile, fs::DeleteFileRequest, kPath<fs::DeleteFileRequest>>,
      Row<"get_file_metadata", m::GetFileMetadata, fs::GetFileMetadataRequest,
          kPath<fs::GetFileMetadataRequest>>,
      Row<"create_directory", m::CreateDirectory, fs::CreateDirectoryRequest,
          kPath<fs::CreateDirectoryRequest>>,
      Row<"delete_directory", m::DeleteDirectory, fs::DeleteDirectoryRequest,
          kPath<fs::DeleteDirectoryRequest>>,
      Row<"list_directory_contents", m::ListDirectoryContents, Contents, kContents>,
      Row<"list_directory_stream", m::ListDirectoryStream, Stream, kStream>,
      Row<"get_directory_metadata", m::GetDirectoryMetadata, fs::GetDirectoryMetadataRequest,
          kPath<fs::GetDirectoryMetadataRequest>>>();
}

}  // namespace qb::py
