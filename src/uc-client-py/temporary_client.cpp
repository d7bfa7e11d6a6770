// TemporaryCredentialClient: short-lived credentials for a storage path, a
// table, a volume or a model version, each named the way users name it. The
// operation is a word ("read", "read_write", "create_table" for paths); a
// word that is not accepted fails before anything is sent.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/text/uuid.hpp"
#include "uc-client-py/arguments.hpp"
#include "uc-client-py/classes/classes.hpp"
#include "uc-client-py/frame.hpp"
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {
namespace {

using Client = TemporaryCredentialClient;

// Refused operation words become a client-side InvalidArgument, raised through the same conversion
// that vend uses for failed requests, so a bad word surfaces like any other invalid argument.
PyObject* invalid_operation(std::string message) {
  return uc_py_error_into_pyerr(
      uc::UcProtoError{uc::UcProtoError::InvalidArgument{std::move(message)}});
}

// (credential, text): the text is made first so that a failure drops nothing
// half-built.
PyObject* credential_and_text(uc::TemporaryCredential&& credential, std::string_view text) {
  // Each py::Ref owns one new reference, so an early return releases whatever was already built.
  py::Ref second = py::Ref::steal(
      PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size())));
  if (!second) return nullptr;
  py::Ref first = py::Ref::steal(py::into_py(std::move(credential)));
  if (!first) return nullptr;
  // PyTuple_Pack takes its own references to both items; the two Refs drop theirs on return,
  // leaving the tuple as the sole owner.
  return PyTuple_Pack(2, first.get(), second.get());
}

// Runs a vend flow in the blocking frame; `finish` turns its value into the
// Python result.
template <class Flow, class Finish>
PyObject* vend(Flow&& flow, Finish&& finish) {
  // The runtime lookup also runs the fork check; a null result already carries the Python
  // exception, so it is passed straight up.
  rt::ModuleRuntime* runtime = get_module_runtime();
  if (!runtime) return nullptr;
  // An outer failure is returned as nullptr without raising anything here, so it already carries a
  // Python error; the inner expected holds the flow's own UcClientError.
  auto outcome = run_detached(*runtime, std::forward<Flow>(flow));
  if (!outcome) return nullptr;
  auto& out = *outcome;
  if (!out) return uc_py_error_into_pyerr(std::move(out).error());
  return finish(std::move(*out));
}

// Table and volume: the operation word is checked before the fork check.
template <uc::VendTarget kTarget, auto kFlow>
PyObject* named_body(const Client& self, std::span<py::Ref> a,
                     std::span<const std::string_view> names) {
  UC_ARG(name, arg<std::string>(a[0].get(), names[0]));
  UC_ARG(operation, arg<std::string>(a[1].get(), names[1]));
  // Words are checked against kTarget, and a refused word is raised here, before
  // get_module_runtime, so no request is sent.
  auto access = uc::parse_access(*operation, kTarget);
  if (!access) return invalid_operation(std::move(access).error());
  // The flow lambda captures this local copy and the parsed arguments by reference; they live long
  // enough because vend waits for the flow to end before returning.
  uc::UcRestClient client = handle_copy(self.client);
  return vend([&] { return kFlow(client, *name, *access); },
              [](auto&& pair) {
                // The pair's second value is a UUID, returned to Python as its text form next to
                // the credential.
                return credential_and_text(std::move(pair.first), text::uuid_text(pair.second));
              });
}

// Declared first so that the lambda in its own initializer can read table.params.names and report
// argument errors under the registered names.
extern Method<Client> table;
Method<Client> table{
    ClientClass<Client>::name,
    "temporary_table_credential",
    UC_NAMES("table", "operation"),
    2,
    +[](const Client& self, std::span<py::Ref> a) {
      return named_body<uc::VendTarget::Table, &uc::vend_temporary_table_credential>(
          self, a, table.params.names);
    },
    "Vend a temporary credential for a Unity Catalog table."};

extern Method<Client> volume;
Method<Client> volume{
    ClientClass<Client>::name,
    "temporary_volume_credential",
    UC_NAMES("volume", "operation"),
    2,
    +[](const Client& self, std::span<py::Ref> a) {
      return named_body<uc::VendTarget::Volume, &uc::vend_temporary_volume_credential>(
          self, a, volume.params.names);
    },
    "Vend a temporary credential for a Unity Catalog volume.\n\n"
    "`volume` is the three-level `catalog.schema.volume` name. Server\n"
    "support requires the metastore's `external_access_enabled` flag and\n"
    "the caller's `EXTERNAL_USE_SCHEMA` privilege."};

// The path flow checks the operation word after the fork check and runtime.
Method<Client> path{
    ClientClass<Client>::name, "temporary_path_credential",
    UC_NAMES("path", "operation", "dry_run"), 2,
    +[](const Client& self, std::span<py::Ref> a) -> PyObject* {
      UC_ARG(target, arg<std::string>(a[0].get(), "path"));
      UC_ARG(operation, arg<std::string>(a[1].get(), "operation"));
      UC_ARG(dry_run, optional_arg<bool>(a[2].get(), "dry_run"));
      // Called only for its fork and build checks, so that refusal comes before the operation word
      // is parsed; vend's later call finds the runtime already stored.
      if (!get_module_runtime()) return nullptr;
      // Path words use their own parser, which takes no target.
      auto access = uc::parse_path_access(*operation);
      if (!access) return invalid_operation(std::move(access).error());
      uc::UcRestClient client = handle_copy(self.client);
      return vend(
          [&] { return uc::vend_temporary_path_credential(client, *target, *access, *dry_run); },
          [](auto&& pair) {
            // The second value is a URL and is handed back as its href text.
            return credential_and_text(std::move(pair.first), pair.second.href());
          });
    }};

// Unlike the other three methods, this one returns the credential alone rather than a (credential,
// text) tuple.
Method<Client> model_version{
    ClientClass<Client>::name,
    "temporary_model_version_credential",
    UC_NAMES("full_name", "version", "operation"),
    3,
    +[](const Client& self, std::span<py::Ref> a) -> PyObject* {
      UC_ARG(full_name, arg<std::string>(a[0].get(), "full_name"));
      UC_ARG(version, arg<std::int64_t>(a[1].get(), "version"));
      UC_ARG(operation, arg<std::string>(a[2].get(), "operation"));
      auto access = uc::parse_access(*operation, uc::VendTarget::ModelVersion);
      if (!access) return invalid_operation(std::move(access).error());
      uc::UcRestClient client = handle_copy(self.client);
      return vend(
          [&] {
            return uc::vend_temporary_model_version_credential(client, *full_name, *version,
                                                               *access);
          },
          [](uc::TemporaryCredential&& credential) { return py::into_py(std::move(credential)); });
    },
    "Vend a temporary credential for a Unity Catalog model version.\n\n"
    "`full_name` is the three-level `catalog.schema.model` name of the parent\n"
    "registered model; `version` is its integer version number. Server support\n"
    "requires the metastore's `external_access_enabled` flag and the caller's\n"
    "`EXTERNAL_USE_SCHEMA` privilege."};

}  // namespace

// The Python method table lists these four methods, in this order.
PyMethodDef* ClientClass<TemporaryCredentialClient>::methods() {
  return method_table<Client, table, volume, path, model_version>();
}

}  // namespace qb::ucpy
