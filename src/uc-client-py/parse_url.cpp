/*
 * Implements the module-level parse_uc_url function: it binds one positional-only string, hands it
 * to uc::parse_uc_reference, and turns the resulting reference into a (kind, dict) tuple.
 * reference_into_py picks the kind and the keys for each alternative of the reference variant, and
 * kind_and_parts builds the dict and the tuple from them. The whole call runs inside py::guarded,
 * and a parse failure becomes a Python exception through uc_py_error_into_pyerr.
 */
#include "uc-client-py/parse_url.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "platform/python/binder.hpp"
#include "platform/python/panic.hpp"
#include "platform/python/ref.hpp"
#include "uc-client-py/arguments.hpp"
#include "uc-client-py/errors.hpp"
#include "uc-proto/reference.hpp"

namespace qb::ucpy {
namespace {

using Pair = std::pair<const char*, std::string_view>;

// Each value becomes a str of exactly value.size() bytes, so a string_view needs no NUL
// terminator; on any failure it returns nullptr with the Python error set, and the Refs release
// what was already made.
PyObject* kind_and_parts(const char* kind, std::span<const Pair> parts) {
  py::Ref dict = py::Ref::steal(PyDict_New());
  if (!dict) return nullptr;
  for (const auto& [key, value] : parts) {
    py::Ref text = py::Ref::steal(
        PyUnicode_FromStringAndSize(value.data(), static_cast<Py_ssize_t>(value.size())));
    if (!text || PyDict_SetItemString(dict.get(), key, text.get()) < 0) return nullptr;
  }
  // "O" makes the tuple take its own reference to the dict, so the Ref's release at return leaves
  // the tuple holding it.
  return Py_BuildValue("(sO)", kind, dict.get());
}

// The if-chain matches Volume and Table by exact type; every other alternative falls to the last
// branch and is reported as kind "path".
PyObject* reference_into_py(const uc::UcReference& reference) {
  return std::visit(
      [](const auto& r) -> PyObject* {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, uc::UcReference::Volume>) {
          const std::array<Pair, 4> parts{{{"catalog", r.catalog},
                                           {"schema", r.schema},
                                           {"volume", r.volume},
                                           {"path", r.path}}};
          return kind_and_parts("volume", parts);
        } else if constexpr (std::is_same_v<R, uc::UcReference::Table>) {
          const std::array<Pair, 3> parts{
              {{"catalog", r.catalog}, {"schema", r.schema}, {"table", r.table}}};
          return kind_and_parts("table", parts);
        } else {
          // href() is copied into a named std::string so that the string_view stored in parts
          // points at storage that lives until kind_and_parts has copied it.
          const std::string href(r.url.href());
          const std::array<Pair, 1> parts{{{"url", href}}};
          return kind_and_parts("path", parts);
        }
      },
      reference.value);
}

constexpr std::array<std::string_view, 1> kNames{"url"};

PyObject* parse_uc_url(PyObject*, PyObject* const* args, Py_ssize_t nargsf,
                       PyObject* kwnames) noexcept {
  return py::guarded([&]() -> PyObject* {
    static py::Params params{"parse_uc_url()", kNames, 1, 0};
    // The one parameter is positional-only.
    if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
      for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(kwnames); ++i) {
        if (PyUnicode_CompareWithASCIIString(PyTuple_GET_ITEM(kwnames, i), "url") == 0) {
          PyErr_SetString(PyExc_TypeError,
                          "parse_uc_url() got some positional-only arguments passed as keyword "
                          "arguments: 'url'");
          return nullptr;
        }
      }
    }
    std::array<py::Ref, 1> bound;
    if (py::bind_vector(params, args, static_cast<std::size_t>(nargsf), kwnames, bound) < 0) {
      return nullptr;
    }
    UC_ARG(text, arg<std::string>(bound[0].get(), "url"));
    auto reference = uc::parse_uc_reference(*text);
    // A URL the parser rejects is turned into the module's exception instead of a result tuple.
    if (!reference) return uc_py_error_into_pyerr(std::move(reference).error());
    return reference_into_py(*reference);
  });
}

constexpr char kDoc[] =
    "parse_uc_url(url, /)\n--\n\n"
    "Parse a Unity Catalog URL into a `(kind, payload)` tuple.\n"
    "\n"
    "`kind` is one of:\n"
    "\n"
    "* ``\"volume\"`` \u2014 payload has `catalog`, `schema`, `volume`, `path` keys\n"
    "  (`path` is the empty string when the URL addresses the volume root).\n"
    "* ``\"table\"``  \u2014 payload has `catalog`, `schema`, `table` keys.\n"
    "* ``\"path\"``   \u2014 payload has a single `url` key carrying the raw cloud\n"
    "  URL string.\n"
    "\n"
    "Raises a `UnityCatalogError` subclass (currently `GenericError`) on\n"
    "invalid input.";

// The cast goes through void(*)() to store the fastcall function in the PyCFunction slot; the
// METH_FASTCALL | METH_KEYWORDS flags tell Python its real signature.
PyMethodDef def{"parse_uc_url",
                reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&parse_uc_url)),
                METH_FASTCALL | METH_KEYWORDS | METH_STATIC, kDoc};

}  // namespace

// Returns the address of the file's static record, so the pointer stays valid for as long as the
// module is loaded.
PyMethodDef* parse_uc_url_def() { return &def; }

}  // namespace qb::ucpy
