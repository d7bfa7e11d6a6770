/*
 * Provides module-level helpers that convert between control-plane records and wire bytes without
 * a client. _decode_* turn protobuf payload bytes into records, _encode_* turn records into
 * protobuf bytes, and _encode_*_request write JSON request bodies. Each Function's entry binds up
 * to four arguments and runs its body. add_control_plane_functions turns the static definitions
 * table into function objects owned by the module. Decoding and JSON-writing failures raise
 * ValueError with a shared prefix, while protobuf encoding failures raise a panic.
 */
#include "control-plane-client-py/functions.hpp"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "control-plane-client-py/arguments.hpp"
#include "control-plane-client-py/classes.hpp"
#include "control-plane-client/messages.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/protowire/decode.hpp"
#include "platform/protowire/encode.hpp"
#include "platform/python/binder.hpp"
#include "platform/python/module.hpp"
#include "platform/python/panic.hpp"

namespace qb::py {
namespace {

// Decoding and body-writing failures share one prefix, whichever function
// reports them.
constexpr std::string_view kPayloadError = "invalid Call execution payload: ";

// Example: a failure text of "truncated" is raised as ValueError("invalid Call execution payload:
// truncated"), even when decoding an Execution or an ExecutionValue.
void raise_payload_error(std::string_view text) {
  raise_text(PyExc_ValueError, std::string(kPayloadError) + std::string(text));
}

// The module-level counterpart of the client's Method. There is no self and no client hold; the
// body works only on the bound slots.
struct Function {
  const char* name;
  const char* doc;  // the text signature alone
  Params params;
  PyObject* (*body)(std::span<Ref> bound);
};

template <Function& F>
PyObject* entry(PyObject*, PyObject* const* args, Py_ssize_t nargsf, PyObject* kwnames) noexcept {
  return guarded([&]() -> PyObject* {
    // Four slots fit the longest list (kComplete). Only the first names.size() slots are bound,
    // but the body gets the whole array.
    std::array<Ref, 4> bound;
    if (bind_vector(F.params, args, static_cast<std::size_t>(nargsf), kwnames,
                    std::span(bound).first(F.params.names.size())) < 0) {
      return nullptr;
    }
    return F.body(bound);
  });
}

// Used directly as a body by all three decoders. The payload is read as bytes, decoded into R, and
// returned as R's Python class.
template <class R>
PyObject* decode_payload(std::span<Ref> bound) {
  auto payload = payload_arg(bound[0].get(), "payload");
  if (!payload) return nullptr;
  auto record = pb::decode<R>(*payload);
  if (!record) {
    raise_payload_error(record.error().text());
    return nullptr;
  }
  return into_py(std::move(*record));
}

// Copies the argument's record (borrowed only for the copy), then sizes and
// writes it in one exact buffer.
template <class R>
PyObject* encode_payload(PyObject* given, std::string_view param) {
  auto record = convert_arg<R>(given, param);
  if (!record) return nullptr;
  // A record that converted successfully but still fails to encode is reported as a panic, not as
  // the payload ValueError.
  auto bytes = pb::encode(*record);
  if (!bytes) {
    raise_panic(bytes.error().text());
    return nullptr;
  }
  return bytes_from(*bytes);
}

// Writes a request message as JSON using the control-plane conventions and returns it as bytes. A
// writing error gets the payload prefix.
template <class Message>
PyObject* json_body(const Message& message) {
  auto text = json::to_json(message, json::ControlPlane{});
  if (!text) {
    raise_payload_error(text.error().text());
    return nullptr;
  }
  return bytes_from(*text);
}

// The parameter-name lists are kept in constexpr arrays at namespace scope; kPayload is shared by
// the three decoders.
constexpr std::array<std::string_view, 1> kPayload{"payload"};
constexpr std::array<std::string_view, 1> kCall{"call"};
constexpr std::array<std::string_view, 1> kSpec{"spec"};
constexpr std::array<std::string_view, 1> kValue{"value"};
constexpr std::array<std::string_view, 2> kRunCall{"run", "call"};
constexpr std::array<std::string_view, 2> kCallAttempt{"call", "attempt"};
constexpr std::array<std::string_view, 4> kComplete{"name", "invocation_id", "output", "error"};
constexpr std::array<std::string_view, 2> kClaim{"name", "invocation_id"};

// decode_payload<R> already has the body signature, so the decoders use it directly, without a
// wrapping lambda.
Function decode_call{"_decode_call", "_decode_call(payload)\n--\n\n",
                     Params{"_decode_call()", kPayload, 1}, &decode_payload<cp::Call>};
Function encode_call{"_encode_call", "_encode_call(call)\n--\n\n",
                     Params{"_encode_call()", kCall, 1}, +[](std::span<Ref> a) {
                       return encode_payload<cp::Call>(a[0].get(), "call");
                     }};
Function decode_execution_spec{"_decode_execution_spec", "_decode_execution_spec(payload)\n--\n\n",
                               Params{"_decode_execution_spec()", kPayload, 1},
                               &decode_payload<cp::Execution>};
Function encode_execution_spec{"_encode_execution_spec", "_encode_execution_spec(spec)\n--\n\n",
                               Params{"_encode_execution_spec()", kSpec, 1},
                               +[](std::span<Ref> a) {
                                 return encode_payload<cp::Execution>(a[0].get(), "spec");
                               }};
Function decode_execution_value{"_decode_execution_value",
                                "_decode_execution_value(payload)\n--\n\n",
                                Params{"_decode_execution_value()", kPayload, 1},
                                &decode_payload<cp::ExecutionValue>};
Function encode_execution_value{"_encode_execution_value",
                                "_encode_execution_value(value)\n--\n\n",
                                Params{"_encode_execution_value()", kValue, 1},
                                +[](std::span<Ref> a) {
                                  return encode_payload<cp::ExecutionValue>(a[0].get(), "value");
                                }};

// The run name is written as given: unlike the client's create_call, no
// "runs/" prefix is added here.
Function encode_create_call_request{
    "_encode_create_call_request", "_encode_create_call_request(run, call)\n--\n\n",
    Params{"_encode_create_call_request()", kRunCall, 2}, +[](std::span<Ref> a) -> PyObject* {
      auto run = convert_arg<std::string>(a[0].get(), "run");
      if (!run) return nullptr;
      auto call = convert_arg<cp::Call>(a[1].get(), "call");
      if (!call) return nullptr;
      return json_body(cpc::CreateCallRequest{std::move(*run), std::move(*call)});
    }};

Function encode_create_attempt_request{
    "_encode_create_attempt_request", "_encode_create_attempt_request(call, attempt)\n--\n\n",
    Params{"_encode_create_attempt_request()", kCallAttempt, 2},
    +[](std::span<Ref> a) -> PyObject* {
      // The call name and the attempt are converted in order before anything is written, so a bad
      // attempt never produces a partial body.
      auto call = convert_arg<std::string>(a[0].get(), "call");
      if (!call) return nullptr;
      auto attempt = convert_arg<cp::Attempt>(a[1].get(), "attempt");
      if (!attempt) return nullptr;
      return json_body(cpc::CreateAttemptRequest{std::move(*call), std::move(*attempt)});
    }};

Function encode_complete_attempt_request{
    "_encode_complete_attempt_request",
    "_encode_complete_attempt_request(name, invocation_id, *, output=None, error=None)\n--\n\n",
    Params{.function = "_encode_complete_attempt_request()",
           .names = kComplete,
           .required = 2,
           .keyword_only = 2},
    +[](std::span<Ref> a) -> PyObject* {
      auto name = convert_arg<std::string>(a[0].get(), "name");
      if (!name) return nullptr;
      auto invocation_id = convert_arg<std::string>(a[1].get(), "invocation_id");
      if (!invocation_id) return nullptr;
      // Uses the same output/error rules as the client's complete_attempt, so both paths accept
      // the same combinations.
      auto result = attempt_result_arg(a[2].get(), a[3].get());
      if (!result) return nullptr;
      return json_body(cpc::CompleteAttemptRequest{std::move(*name), std::move(*invocation_id),
                                                   std::move(*result)});
    }};

Function encode_mark_attempt_claimed_request{
    "_encode_mark_attempt_claimed_request",
    "_encode_mark_attempt_claimed_request(name, invocation_id)\n--\n\n",
    Params{"_encode_mark_attempt_claimed_request()", kClaim, 2},
    +[](std::span<Ref> a) -> PyObject* {
      // Both arguments are required strings and are written into the request in the order name,
      // invocation_id.
      auto name = convert_arg<std::string>(a[0].get(), "name");
      if (!name) return nullptr;
      auto invocation_id = convert_arg<std::string>(a[1].get(), "invocation_id");
      if (!invocation_id) return nullptr;
      return json_body(cpc::MarkAttemptClaimedRequest{std::move(*name), std::move(*invocation_id)});
    }};

template <Function& F>
PyMethodDef method_def() {
  // The same signature cast as the client methods. The entry ignores its first argument, which is
  // the module here.
  return {F.name, reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&entry<F>)),
          METH_FASTCALL | METH_KEYWORDS | METH_STATIC, F.doc};
}

// The definitions must outlive the function objects made from them.
PyMethodDef definitions[] = {
    method_def<decode_call>(),
    method_def<decode_execution_spec>(),
    method_def<decode_execution_value>(),
    method_def<encode_call>(),
    method_def<encode_complete_attempt_request>(),
    method_def<encode_create_attempt_request>(),
    method_def<encode_create_call_request>(),
    method_def<encode_execution_spec>(),
    method_def<encode_execution_value>(),
    method_def<encode_mark_attempt_claimed_request>(),
};

}  // namespace

int add_control_plane_functions(PyObject* module) {
  // The module's name object is passed to every function as its __module__.
  Ref module_name = Ref::steal(PyModule_GetNameObject(module));
  if (!module_name) return -1;
  for (PyMethodDef& def : definitions) {
    // Each function is built from an entry of the static definitions table, which must stay alive
    // as long as the function objects.
    Ref function = Ref::steal(PyCFunction_NewEx(&def, module, module_name.get()));
    if (!function) return -1;
    // The attribute name is read back from the new function's __name__, so the name the module
    // exposes always matches the definition's name.
    Ref name = Ref::steal(PyObject_GetAttrString(function.get(), "__name__"));
    // The first failure returns -1 with its exception set. Functions already added stay on the
    // module, and the Refs release this iteration's objects.
    if (!name || add_member(module, name.get(), function.get()) < 0) return -1;
  }
  return 0;
}

}  // namespace qb::py
