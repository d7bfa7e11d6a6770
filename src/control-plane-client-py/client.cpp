/*
 * Binds the Python QuillbrookClient class: a constructor, seventeen methods and two read-only
 * properties over one cpc::ControlPlaneClient. A method call goes through method_entry: it binds
 * the fast-call arguments into slots, takes a shared hold on the client, and runs the method's
 * body. The body converts each slot into an owned C++ value and passes a lambda to run_operation,
 * which runs it detached on the module runtime. The outcome then becomes a Python object, None, or
 * a raised exception. The constructor follows the same order (convert, check the URL, get the
 * runtime, run detached), but it returns the connected client instead of a Python object.
 */
#include "control-plane-client-py/client.hpp"

#include <array>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "control-plane-client-py/arguments.hpp"
#include "control-plane-client-py/classes.hpp"
#include "control-plane-client-py/error.hpp"
#include "control-plane-client-py/runtime.hpp"
#include "control-plane-client/runtime.hpp"
#include "platform/python/binder.hpp"
#include "platform/python/object.hpp"
#include "platform/python/panic.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/text/uuid.hpp"
#include "platform/url/url.hpp"

namespace qb::py {
namespace {

using Client = cpc::ControlPlaneClient;

// A list outcome becomes a Python list, one converted element per record.
template <RecordClass R>
PyObject* into_py_outcome(std::vector<R>&& records) {
  return into_py_list(std::move(records));
}

// A single record outcome becomes an instance of its registered Python class.
template <RecordClass R>
PyObject* into_py_outcome(R&& record) {
  return into_py(std::move(record));
}

// Steps 4 to 8 of every method: the runtime, the detached request, the
// result or ControlPlaneError. `operation` only reads owned values.
template <class Operation>
PyObject* run_operation(Operation&& operation) {
  // A null runtime ends the call with nullptr before any work is detached, so the operation never
  // runs.
  rt::ModuleRuntime* runtime = module_runtime();
  if (!runtime) return nullptr;
  // There are two layers of failure. An empty `detached` means the detached run itself failed and
  // returns nullptr at once. Otherwise `outcome` holds either the operation's value or a
  // CpPyError.
  auto detached = run_detached(*runtime, std::forward<Operation>(operation));
  if (!detached) return nullptr;
  auto& outcome = *detached;
  // A failed outcome always raises through cp_py_error_into_pyerr: ControlPlaneError for client or
  // URL errors, or the already pending Python exception.
  if (!outcome) return cp_py_error_into_pyerr(std::move(outcome.error()));
  // The branch is chosen at compile time from the outcome's value type. Operations without a value
  // give None, and the others go to the into_py_outcome overload that matches a list or a single
  // record.
  if constexpr (std::is_void_v<typename std::decay_t<decltype(outcome)>::value_type>) {
    Py_RETURN_NONE;
  } else {
    return into_py_outcome(std::move(*outcome));
  }
}

// An inference endpoint id: any UUID form, written back canonically. A text
// that is no UUID is a ValueError of its own, without the parameter note.
PyResult<text::Uuid> endpoint_id_arg(PyObject* given) {
  // The string conversion runs first, so a non-string id fails with the usual conversion error
  // naming "id" before any UUID parsing.
  auto id = convert_arg<std::string>(given, "id");
  if (!id) return kPyErr;
  // The parsed Uuid, not the caller's text, is what the get and delete operations receive.
  auto uuid = text::parse_uuid(*id);
  if (!uuid) {
    raise_text(PyExc_ValueError, uuid.error().text());
    return kPyErr;
  }
  return *uuid;
}

// Describes one client method: its Python name, a docstring that carries only the text signature,
// its binding rules, and a body. Instances live at namespace scope because method_entry and
// method_def take them as reference template arguments.
struct Method {
  const char* name;
  const char* doc;
  Params params;
  // The body sees only this method's slots, in QB_PARAMS order, so a[0] is always the first
  // declared parameter.
  PyObject* (*body)(const Client& client, std::span<Ref> bound);
};

template <Method& M>
PyObject* method_entry(PyObject* self, PyObject* const* args, Py_ssize_t nargsf,
                       PyObject* kwnames) noexcept {
  const rt::CallBegun begun;  // a fork from here on leaves the call to the parent
  return guarded([&]() -> PyObject* {
    // Seven slots fit the longest parameter list (create_run). The span is trimmed to this
    // method's parameter count, so the body never sees the unused slots.
    std::array<Ref, 7> bound;
    auto slots = std::span(bound).first(M.params.names.size());
    // A negative result means binding failed with the exception already set, and the body never
    // runs.
    if (bind_vector(M.params, args, static_cast<std::size_t>(nargsf), kwnames, slots) < 0) {
      return nullptr;
    }
    // The hold is taken only after binding succeeds. It lasts until the body returns, which covers
    // the whole detached operation that uses the client reference.
    auto held = Shared<Client>::take(self);
    if (!held) return nullptr;
    // The body's result is returned as is: a new object, or nullptr with an exception set.
    return M.body(*held, slots);
  });
}

// A method's parameter names, kept in a static array of their own.
#define QB_PARAMS(...)                                             \
  [] {                                                             \
    static constexpr std::string_view names[] = {__VA_ARGS__};     \
    return std::span<const std::string_view>(names);               \
  }()

// Returns the argument's converted value or leaves the body with nullptr.
#define QB_ARG(var, expr) \
  auto var = (expr);      \
  if (!var) return nullptr

// All three parameters are required. They are converted in declaration order, so when several are
// wrong, the first failing one is the one reported.
Method create_inference_endpoint{
    "create_inference_endpoint",
    "create_inference_endpoint($self, display_name, description, spec)\n--\n\n",
    Params{"QuillbrookClient.create_inference_endpoint()",
           QB_PARAMS("display_name", "description", "spec"), 3},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(display_name, convert_arg<std::string>(a[0].get(), "display_name"));
      QB_ARG(description, convert_arg<std::string>(a[1].get(), "description"));
      QB_ARG(spec, convert_arg<cp::InferenceEndpointSpec>(a[2].get(), "spec"));
      // The lambda captures the converted locals by reference. This works because run_operation
      // returns only after the detached operation has finished, and it moves them out only inside
      // the operation.
      return run_operation([&] {
        return cpc::cp_runtime_create_inference_endpoint(c, std::move(*display_name),
                                                         std::move(*description), std::move(*spec));
      });
    }};

// No parameter is required here. QB_ARG checks the outer conversion result, and *page_size is the
// inner optional, which is passed through unchanged.
Method list_inference_endpoints{
    "list_inference_endpoints", "list_inference_endpoints($self, page_size=None)\n--\n\n",
    Params{"QuillbrookClient.list_inference_endpoints()", QB_PARAMS("page_size"), 0},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(page_size, convert_optional_arg<std::int32_t>(a[0].get(), "page_size"));
      return run_operation([&] { return cpc::cp_runtime_list_inference_endpoints(c, *page_size); });
    }};

// A non-UUID id raises ValueError here, before the runtime is touched or anything is sent.
Method get_inference_endpoint{
    "get_inference_endpoint", "get_inference_endpoint($self, id)\n--\n\n",
    Params{"QuillbrookClient.get_inference_endpoint()", QB_PARAMS("id"), 1},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(id, endpoint_id_arg(a[0].get()));
      return run_operation([&] { return cpc::cp_runtime_get_inference_endpoint(c, *id); });
    }};

// The id goes through the same UUID parse as get_inference_endpoint, so both accept the same
// forms.
Method delete_inference_endpoint{
    "delete_inference_endpoint", "delete_inference_endpoint($self, id)\n--\n\n",
    Params{"QuillbrookClient.delete_inference_endpoint()", QB_PARAMS("id"), 1},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(id, endpoint_id_arg(a[0].get()));
      return run_operation([&] { return cpc::cp_runtime_delete_inference_endpoint(c, *id); });
    }};

// The first three parameters are required. The four optional ones can each be left out
// independently, and each is converted into an optional value.
Method create_run{
    "create_run",
    "create_run($self, call, image_spec, hardware_spec, environment_secrets=None, sources=None, "
    "volumes=None, retry_strategy=None)\n--\n\n",
    Params{"QuillbrookClient.create_run()",
           QB_PARAMS("call", "image_spec", "hardware_spec", "environment_secrets", "sources",
                     "volumes", "retry_strategy"),
           3},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(call, convert_arg<cp::FunctionCall>(a[0].get(), "call"));
      QB_ARG(image_spec, convert_arg<cp::ImageSpec>(a[1].get(), "image_spec"));
      QB_ARG(hardware_spec, convert_arg<cp::HardwareSpec>(a[2].get(), "hardware_spec"));
      // The environment secrets arrive as a map of SecretKeyRef records, named in errors by their
      // Python parameter name rather than the local name "secrets".
      QB_ARG(secrets,
             convert_optional_arg<rec::Map<cp::SecretKeyRef>>(a[3].get(), "environment_secrets"));
      QB_ARG(sources, convert_optional_arg<cp::WorkspaceSources>(a[4].get(), "sources"));
      QB_ARG(volumes, convert_optional_arg<rec::Map<std::string>>(a[5].get(), "volumes"));
      QB_ARG(retry, convert_optional_arg<cp::RetryStrategy>(a[6].get(), "retry_strategy"));
      return run_operation([&] {
        return cpc::cp_runtime_create_run(c, std::move(*call), std::move(*image_spec),
                                          std::move(*hardware_spec), std::move(*secrets),
                                          std::move(*sources), std::move(*volumes),
                                          std::move(*retry));
      });
    }};

// This has the same page_size handling as list_inference_endpoints.
Method list_runs{"list_runs", "list_runs($self, page_size=None)\n--\n\n",
                 Params{"QuillbrookClient.list_runs()", QB_PARAMS("page_size"), 0},
                 +[](const Client& c, std::span<Ref> a) -> PyObject* {
                   QB_ARG(page_size, convert_optional_arg<std::int32_t>(a[0].get(), "page_size"));
                   return run_operation([&] { return cpc::cp_runtime_list_runs(c, *page_size); });
                 }};

// Run ids are plain strings and, unlike inference endpoint ids, are not checked as UUIDs on this
// side.
Method get_run{"get_run", "get_run($self, id)\n--\n\n",
               Params{"QuillbrookClient.get_run()", QB_PARAMS("id"), 1},
               +[](const Client& c, std::span<Ref> a) -> PyObject* {
                 QB_ARG(id, convert_arg<std::string>(a[0].get(), "id"));
                 return run_operation([&] { return cpc::cp_runtime_get_run(c, std::move(*id)); });
               }};

// The id is converted the same way as in get_run and is moved into the operation.
Method cancel_run{"cancel_run", "cancel_run($self, id)\n--\n\n",
                  Params{"QuillbrookClient.cancel_run()", QB_PARAMS("id"), 1},
                  +[](const Client& c, std::span<Ref> a) -> PyObject* {
                    QB_ARG(id, convert_arg<std::string>(a[0].get(), "id"));
                    return run_operation(
                        [&] { return cpc::cp_runtime_cancel_run(c, std::move(*id)); });
                  }};

// Calls are addressed by a string name rather than an id.
Method get_call{"get_call", "get_call($self, name)\n--\n\n",
                Params{"QuillbrookClient.get_call()", QB_PARAMS("name"), 1},
                +[](const Client& c, std::span<Ref> a) -> PyObject* {
                  QB_ARG(name, convert_arg<std::string>(a[0].get(), "name"));
                  return run_operation(
                      [&] { return cpc::cp_runtime_get_call(c, std::move(*name)); });
                }};

// The run is passed on as the given string; no prefix is added at this layer.
Method create_call{"create_call", "create_call($self, run, call)\n--\n\n",
                   Params{"QuillbrookClient.create_call()", QB_PARAMS("run", "call"), 2},
                   +[](const Client& c, std::span<Ref> a) -> PyObject* {
                     QB_ARG(run, convert_arg<std::string>(a[0].get(), "run"));
                     QB_ARG(call, convert_arg<cp::Call>(a[1].get(), "call"));
                     return run_operation([&] {
                       return cpc::cp_runtime_create_call(c, std::move(*run), std::move(*call));
                     });
                   }};

// Only run is required. Positionally the order is run, page_size, caller, and the empty optionals
// are passed through unchanged.
Method list_calls{
    "list_calls", "list_calls($self, run, page_size=None, caller=None)\n--\n\n",
    Params{"QuillbrookClient.list_calls()", QB_PARAMS("run", "page_size", "caller"), 1},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(run, convert_arg<std::string>(a[0].get(), "run"));
      QB_ARG(page_size, convert_optional_arg<std::int32_t>(a[1].get(), "page_size"));
      QB_ARG(caller, convert_optional_arg<std::string>(a[2].get(), "caller"));
      return run_operation([&] {
        return cpc::cp_runtime_list_calls(c, std::move(*run), *page_size, std::move(*caller));
      });
    }};

// The name is converted the same way as in get_call.
Method cancel_call{"cancel_call", "cancel_call($self, name)\n--\n\n",
                   Params{"QuillbrookClient.cancel_call()", QB_PARAMS("name"), 1},
                   +[](const Client& c, std::span<Ref> a) -> PyObject* {
                     QB_ARG(name, convert_arg<std::string>(a[0].get(), "name"));
                     return run_operation(
                         [&] { return cpc::cp_runtime_cancel_call(c, std::move(*name)); });
                   }};

// Attempts are addressed by a string name, like calls.
Method get_attempt{"get_attempt", "get_attempt($self, name)\n--\n\n",
                   Params{"QuillbrookClient.get_attempt()", QB_PARAMS("name"), 1},
                   +[](const Client& c, std::span<Ref> a) -> PyObject* {
                     QB_ARG(name, convert_arg<std::string>(a[0].get(), "name"));
                     return run_operation(
                         [&] { return cpc::cp_runtime_get_attempt(c, std::move(*name)); });
                   }};

// Both arguments are required. The call name is a string, and the attempt must convert to a
// cp::Attempt record.
Method create_attempt{
    "create_attempt", "create_attempt($self, call, attempt)\n--\n\n",
    Params{"QuillbrookClient.create_attempt()", QB_PARAMS("call", "attempt"), 2},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(call, convert_arg<std::string>(a[0].get(), "call"));
      QB_ARG(attempt, convert_arg<cp::Attempt>(a[1].get(), "attempt"));
      return run_operation([&] {
        return cpc::cp_runtime_create_attempt(c, std::move(*call), std::move(*attempt));
      });
    }};

// Both the attempt name and the invocation id are required strings, moved into the operation in
// that order.
Method mark_attempt_claimed{
    "mark_attempt_claimed", "mark_attempt_claimed($self, name, invocation_id)\n--\n\n",
    Params{"QuillbrookClient.mark_attempt_claimed()", QB_PARAMS("name", "invocation_id"), 2},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(name, convert_arg<std::string>(a[0].get(), "name"));
      QB_ARG(invocation_id, convert_arg<std::string>(a[1].get(), "invocation_id"));
      return run_operation([&] {
        return cpc::cp_runtime_mark_attempt_claimed(c, std::move(*name), std::move(*invocation_id));
      });
    }};

// With keyword_only set to 2, output and error can only be passed by keyword. Only name and
// invocation_id are required.
Method complete_attempt{
    "complete_attempt",
    "complete_attempt($self, name, invocation_id, *, output=None, error=None)\n--\n\n",
    Params{.function = "QuillbrookClient.complete_attempt()",
           .names = QB_PARAMS("name", "invocation_id", "output", "error"),
           .required = 2,
           .keyword_only = 2},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(name, convert_arg<std::string>(a[0].get(), "name"));
      QB_ARG(invocation_id, convert_arg<std::string>(a[1].get(), "invocation_id"));
      // Output and error are converted together into one result, so the rules about which
      // combinations are allowed live in attempt_result_arg. _encode_complete_attempt_request uses
      // the same helper.
      QB_ARG(result, attempt_result_arg(a[2].get(), a[3].get()));
      return run_operation([&] {
        return cpc::cp_runtime_complete_attempt(c, std::move(*name), std::move(*invocation_id),
                                                std::move(*result));
      });
    }};

// Only call is required. The page size is passed as an optional, like the other list methods.
Method list_attempts{
    "list_attempts", "list_attempts($self, call, page_size=None)\n--\n\n",
    Params{"QuillbrookClient.list_attempts()", QB_PARAMS("call", "page_size"), 1},
    +[](const Client& c, std::span<Ref> a) -> PyObject* {
      QB_ARG(call, convert_arg<std::string>(a[0].get(), "call"));
      QB_ARG(page_size, convert_optional_arg<std::int32_t>(a[1].get(), "page_size"));
      return run_operation(
          [&] { return cpc::cp_runtime_list_attempts(c, std::move(*call), *page_size); });
    }};

#undef QB_ARG
#undef QB_PARAMS

// The fast-call entry does not have the PyCFunction signature. It is cast through a generic
// function pointer, and METH_FASTCALL | METH_KEYWORDS tells CPython to call it with its real
// signature.
template <Method& M>
PyMethodDef method_def() {
  return {M.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&method_entry<M>)),
          METH_FASTCALL | METH_KEYWORDS, M.doc};
}

// In the class's published order; the table outlives the type.
PyMethodDef method_table[] = {
    method_def<create_inference_endpoint>(),
    method_def<list_inference_endpoints>(),
    method_def<get_inference_endpoint>(),
    method_def<delete_inference_endpoint>(),
    method_def<create_run>(),
    method_def<list_runs>(),
    method_def<get_run>(),
    method_def<cancel_run>(),
    method_def<get_call>(),
    method_def<create_call>(),
    method_def<list_calls>(),
    method_def<cancel_call>(),
    method_def<get_attempt>(),
    method_def<create_attempt>(),
    method_def<mark_attempt_claimed>(),
    method_def<complete_attempt>(),
    method_def<list_attempts>(),
    {nullptr, nullptr, 0, nullptr},
};

// Shared by both properties. It takes a shared hold, reads an owned std::string from the client,
// and turns it into a Python str. A failed hold returns nullptr.
template <class Read>
PyObject* read_property(PyObject* self, Read read) noexcept {
  return guarded([&]() -> PyObject* {
    auto held = Shared<Client>::take(self);
    if (!held) return nullptr;
    // The string is owned by this frame, so the str below does not depend on the client staying
    // alive after the hold ends.
    std::string text = read(*held);
    // The explicit length is passed so the str is built from exactly text.size() bytes.
    return PyUnicode_FromStringAndSize(text.data(), static_cast<Py_ssize_t>(text.size()));
  });
}

// Every entry has a null setter, so both attributes are read-only. The all-null entry ends the
// table.
PyGetSetDef getset_table[] = {
    {"id",
     [](PyObject* self, void*) {
       // The id is the workspace's Uuid, rendered as text on each read.
       return read_property(self, [](const Client& c) { return text::uuid_text(c.workspace_id); });
     },
     nullptr, nullptr, nullptr},
    {"name",
     [](PyObject* self, void*) {
       // The name is copied out of the client on each read.
       return read_property(self, [](const Client& c) { return c.workspace_name; });
     },
     nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// Arguments are converted in the order base_url, token, workspace. The first conversion that fails
// returns kPyErr with its exception set, before any URL parsing or connection.
PyResult<Client> PyClass<Client>::construct(std::span<Ref> bound) {
  const rt::CallBegun begun;  // the constructor sends a request
  auto base_url = convert_arg<std::string>(bound[0].get(), "base_url");
  if (!base_url) return kPyErr;
  auto token = convert_optional_arg<std::string>(bound[1].get(), "token");
  if (!token) return kPyErr;
  // When the workspace slot is empty, the default workspace name is used instead.
  std::string workspace = "workspaces/default";
  if (bound[2]) {
    auto given = convert_arg<std::string>(bound[2].get(), "workspace");
    if (!given) return kPyErr;
    workspace = std::move(*given);
  }
  // A malformed URL is refused before the runtime exists or anything is sent.
  auto url = url::parse_url(*base_url);
  if (!url) {
    // A bad URL raises ControlPlaneError with the URL parser's text, the same exception type that
    // request failures raise.
    cp_py_error_into_pyerr(url.error());
    return kPyErr;
  }
  rt::ModuleRuntime* runtime = module_runtime();
  if (!runtime) return kPyErr;
  // With a token, the connection uses token authentication. Without one, it uses the plain
  // connect. Either way, the URL and workspace are moved into the detached call.
  auto detached = run_detached(*runtime, [&] {
    if (*token) {
      // *token tests the inner optional, and **token is the token string itself.
      return cpc::cp_runtime_connect_with_token(std::move(*url), std::move(**token),
                                                std::move(workspace));
    }
    return cpc::cp_runtime_connect(std::move(*url), std::move(workspace));
  });
  // An empty `detached` means the exception is already set. A failed connection is then converted
  // separately below.
  if (!detached) return kPyErr;
  auto& connected = *detached;
  if (!connected) {
    cp_py_error_into_pyerr(std::move(connected.error()));
    return kPyErr;
  }
  // The connected client is returned by value for the class machinery to store in the new object.
  return std::move(*connected);
}

// Both accessors return the namespace-scope tables. Their static storage outlives the type, as
// CPython requires.
PyMethodDef* PyClass<Client>::methods() { return method_table; }
PyGetSetDef* PyClass<Client>::getset() { return getset_table; }

}  // namespace qb::py
