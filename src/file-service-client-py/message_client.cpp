// FilesServiceClient's method table: each method copies its request out of
// a message object (upload_file: a sequence of them, sent as given) and
// returns message objects (a list of them for a server stream).
#include "file-service-client-py/frame.hpp"

namespace qb::py::fsmod {
namespace {

namespace m = fs::methods;

template <class Req>
inline constexpr auto kRequest = std::tuple{WholeParam<Req>{"request"}};
inline constexpr auto kRequests =
    std::tuple{WholeParam<std::vector<fs::UploadFileRequest>>{"requests"}};

template <Name kName, const auto& kMethod>
using MessageRow = Row<kName, kMethod, typename std::decay_t<decltype(kMethod)>::Request,
                       kRequest<typename std::decay_t<decltype(kMethod)>::Request>>;

}  // namespace
}  // namespace qb::py::fsmod

namespace qb::py {

template <>
PyMethodDef* FileServiceClientClass<fsmod::MessageClient>::methods() {
  using namespace fsmod;
  return method_table<
      MessageClient,
      Row<"upload_file", m::UploadFile, std::vector<fs::UploadFileRequest>, kRequests>,
      MessageRow<"download_file", m::DownloadFile>, MessageRow<"delete_file", m::DeleteFile>,
      MessageRow<"get_file_metadata", m::GetFileMetadata>,
      MessageRow<"create_directory", m::CreateDirectory>,
      MessageRow<"delete_directory", m::DeleteDirectory>,
      MessageRow<"list_directory_contents", m::ListDirectoryContents>,
      MessageRow<"list_directory_stream", m::ListDirectoryStream>,
      MessageRow<"get_directory_metadata", m::GetDirectoryMetadata>>();
}

}  // namespace qb::py
