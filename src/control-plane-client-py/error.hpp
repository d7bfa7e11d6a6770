// ControlPlaneError, the one exception of the control-plane module, and the
// conversion of every failure of a client call into a raised exception.
//
// The class lives in a process-wide cell, not in module state, so every
// import of the module (the standalone one and the umbrella's copy) exposes
// the very same class object and one `except` clause catches both.
#pragma once

#include <Python.h>

#include <variant>

#include "control-plane-client/error.hpp"
#include "platform/python/once.hpp"
#include "platform/url/url_error.hpp"

namespace qb::py {

// The class, created on first use; nullptr with an exception set on failure.
PyObject* control_plane_error_type();

// A failed client call: the client's error, the URL parser's error for a
// malformed base URL, or a Python exception that is already set.
using CpPyError = std::variant<cpc::ControlPlaneClientError, url::UrlError, PyErrSet>;

// Raises the exception for `error` (ControlPlaneError with the error's text,
// or the pending Python exception unchanged) and returns nullptr.
PyObject* cp_py_error_into_pyerr(CpPyError error);

}  // namespace qb::py
