// Converting the bound arguments of the module's functions and methods into
// owned values, in parameter order. Every failure keeps its exception and
// gets the note "while processing '{name}'"; a parameter that was not given
// (a null slot) or None, where None is allowed, gives an empty optional.
#pragma once

#include <Python.h>

#include <optional>
#include <string>
#include <string_view>

#include "control-plane-client/messages.hpp"
#include "control-plane-proto/records.hpp"
#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/once.hpp"
#include "platform/python/record_class.hpp"

namespace qb::py {

template <class T>
PyResult<T> convert_arg(PyObject* given, std::string_view name) {
  auto value = Conv<T>::from_py(given, kDefaultStyle);
  if (!value) {
    add_argument_note(name);
    return kPyErr;
  }
  return std::move(*value);
}

template <class T>
PyResult<std::optional<T>> convert_optional_arg(PyObject* given, std::string_view name) {
  if (!given || given == Py_None) return std::optional<T>{};
  auto value = convert_arg<T>(given, name);
  if (!value) return kPyErr;
  return std::optional<T>(std::move(*value));
}

// A payload: `bytes` or a subclass only (no other buffer), read in place.
inline PyResult<std::string_view> payload_arg(PyObject* given, std::string_view name) {
  if (!PyBytes_Check(given)) {
    raise_not_instance_of(given, "bytes");
    add_argument_note(name);
    return kPyErr;
  }
  return std::string_view(PyBytes_AS_STRING(given),
                          static_cast<std::size_t>(PyBytes_GET_SIZE(given)));
}

inline PyObject* bytes_from(std::string_view data) {
  return PyBytes_FromStringAndSize(data.data(), static_cast<Py_ssize_t>(data.size()));
}

// The outcome of complete_attempt and its body encoder: `output` (an
// ExecutionValue) or `error` (a text, the empty one included), exactly one.
// Both are converted before the rule is checked, so a wrong type wins.
inline PyResult<cpc::AttemptResult> attempt_result_arg(PyObject* output, PyObject* error) {
  auto value = convert_optional_arg<cp::ExecutionValue>(output, "output");
  if (!value) return kPyErr;
  auto text = convert_optional_arg<std::string>(error, "error");
  if (!text) return kPyErr;
  if (value->has_value() == text->has_value()) {
    raise_text(PyExc_ValueError, "provide exactly one of output or error");
    return kPyErr;
  }
  if (*value) return cpc::AttemptResult(std::in_place_index<1>, std::move(**value));
  return cpc::AttemptResult(std::in_place_index<2>, std::move(**text));
}

}  // namespace qb::py
