// The module file_service_client_py: its execution step adds FileServiceError,
// then the seventeen classes ordered by the code points of their names.
#include "file-service-client-py/module.hpp"

#include "file-service-client-py/clients.hpp"
#include "file-service-client-py/errors.hpp"
#include "file-service-client-py/messages.hpp"
#include "http/pooled_client.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/register.hpp"

namespace {

namespace fs = qb::fs;
using qb::py::fsmod::FieldClient;
using qb::py::fsmod::MessageClient;

// Fails with the error type's own exception when it cannot be made; otherwise the module attribute
// is named by the type's __name__, so the two cannot disagree. Ref::steal takes over the new
// reference from PyObject_GetAttrString.
int add_error(PyObject* module) {
  PyObject* type = qb::py::fsmod::file_service_error_type();
  if (!type) return -1;
  qb::py::Ref name = qb::py::Ref::steal(PyObject_GetAttrString(type, "__name__"));
  if (!name) return -1;
  return qb::py::add_member(module, name.get(), type);
}

// The module's execution step: returning -1 with an exception set makes the import fail. Process
// set-up comes first, so no attribute is added when it fails.
int add_members(PyObject* module) {
  // libcurl's set-up runs here, attached: no fork can cut it (see set_up_process).
  if (!qb::http::set_up_process()) {
    // ImportError, so that the import statement itself reports the failed set-up.
    qb::py::raise_text(PyExc_ImportError, qb::http::kSetUpFailedText);
    return -1;
  }
  if (add_error(module) < 0) return -1;
  return qb::py::add_classes<fs::CreateDirectoryRequest, fs::DeleteDirectoryRequest,
                             fs::DeleteFileRequest, fs::DirectoryEntry, fs::DirectoryMetadata,
                             fs::DownloadFileRequest, fs::DownloadFileResponse, fs::FileMetadata,
                             FieldClient, MessageClient, fs::GetDirectoryMetadataRequest,
                             fs::GetFileMetadataRequest, fs::ListDirectoryContentsRequest,
                             fs::ListDirectoryContentsResponse, fs::ListDirectoryStreamRequest,
                             fs::UploadFileRequest, fs::UploadFileResponse>(module);
}

}  // namespace

namespace qb::py {
// The module has an empty docstring and add_members as its execution step.
QB_MODULE_DEFINITION(file_service_client_py_definition, "file_service_client_py", "", add_members);
}  // namespace qb::py

// Multi-phase initialization: only the definition is returned here, and Python creates the module
// and then runs add_members on it.
PyMODINIT_FUNC PyInit_file_service_client_py() {
  return PyModuleDef_Init(&qb::py::file_service_client_py_definition.def);
}
