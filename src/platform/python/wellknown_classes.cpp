/*
 * Backs the Python JsonValue class: construction parses its one argument as JSON text into a
 * rec::Value, and the single to_json method writes the held value back as a Python str, turning a
 * failed parse or write into ValueError.
 */
#include "platform/python/wellknown_classes.hpp"

#include "platform/json/read.hpp"
#include "platform/json/writer.hpp"
#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/object.hpp"
#include "platform/python/panic.hpp"

namespace qb::py {
namespace {

PyObject* json_value_to_json(PyObject* self, PyObject*) noexcept {
  return guarded([&]() -> PyObject* {
    // Returning nullptr tells CPython the call failed.
    auto held = Shared<rec::Value>::take(self);
    if (!held) return nullptr;
    std::string out;
    if (auto written = json::append_value(out, *held); !written) {
      raise_text(PyExc_ValueError, written.error().text());
      return nullptr;
    }
    return PyUnicode_FromStringAndSize(out.data(), static_cast<Py_ssize_t>(out.size()));
  });
}

// The all-null entry ends the table CPython walks.
PyMethodDef json_value_methods[] = {
    {"to_json", &json_value_to_json, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

PyResult<rec::Value> PyClass<rec::Value>::construct(std::span<Ref> bound) {
  // bound[0] is the json parameter, the only one declared and required.
  auto text = Conv<std::string>::from_py(bound[0].get(), *style);
  if (!text) {
    add_argument_note(params[0]);
    return kPyErr;
  }
  auto value = json::read<rec::Value>(*text);
  if (!value) {
    raise_text(PyExc_ValueError, value.error().text());
    return kPyErr;
  }
  // The parsed value is moved out rather than copied into the result.
  return std::move(*value);
}

PyMethodDef* PyClass<rec::Value>::methods() { return json_value_methods; }

}  // namespace qb::py
