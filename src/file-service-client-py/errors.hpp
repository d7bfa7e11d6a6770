// FileServiceError, the error of a client construction or call
// (FileServiceClientError), and its one conversion into a Python exception.
#pragma once

#include <Python.h>

#include <variant>

#include "file-service-client-py/uri.hpp"
#include "file-service-client/connect_error.hpp"
#include "platform/python/once.hpp"
#include "platform/url/url_error.hpp"

namespace qb::py::fsmod {

// The process-wide FileServiceError type (a borrowed reference), created on
// first use; nullptr with an exception set if it cannot be made.
PyObject* file_service_error_type();

// Python: an exception is already set (the runtime could not be created).
using FileServiceClientError =
    std::variant<fs::ConnectCallError, url::UrlError, UriErrorKind, PyErrSet>;

// Sets FileServiceError with `message`.
void raise_file_service_error(std::string_view message);

// Sets the exception a failed construction or call raises.
void raise_client_error(const FileServiceClientError& error);

}  // namespace qb::py::fsmod
