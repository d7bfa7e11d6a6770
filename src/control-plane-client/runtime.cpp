// The runtime operations: each builds its request message and runs the row
// of its operation (operations.hpp).
#include "control-plane-client/runtime.hpp"

#include "control-plane-client/operations.hpp"

namespace qb::cpc {
namespace {

// Renders the handle's workspace UUID as text. Every workspace-scoped request and every endpoint
// name takes its workspace from the handle, never from an argument.
std::string workspace_text(const ControlPlaneClient& client) {
  return text::uuid_text(client.workspace_id);
}

// Builds an endpoint's full resource name from the handle's workspace and the endpoint UUID. For
// example, workspace W and id E give "workspace/W/inference-endpoints/E". Because get and delete
// address endpoints only through this name, an id is always looked up under the handle's
// workspace.
std::string endpoint_name(const ControlPlaneClient& client, const text::Uuid& id) {
  return "workspace/" + workspace_text(client) + "/inference-endpoints/" + text::uuid_text(id);
}

}  // namespace

// The prefix check is exact and case-sensitive. "runs/abc" is returned unchanged and "abc" becomes
// "runs/abc". "Runs/abc" becomes "runs/Runs/abc", "/runs/abc" becomes "runs//runs/abc", and an
// empty string becomes "runs/". Taking `run` by value lets the unchanged case return it without a
// copy.
std::string run_name(std::string run) {
  if (run.starts_with("runs/")) return run;
  return "runs/" + run;
}

// The workspace comes from the handle. Absent secret and volume maps are sent as empty maps, while
// an absent sources or retry strategy stays absent in the request.
Result<cp::Run> cp_runtime_create_run(const ControlPlaneClient& client, cp::FunctionCall call,
                                      cp::ImageSpec image_spec, cp::HardwareSpec hardware_spec,
                                      std::optional<rec::Map<cp::SecretKeyRef>> environment_secrets,
                                      std::optional<cp::WorkspaceSources> sources,
                                      std::optional<rec::Map<std::string>> volumes,
                                      std::optional<cp::RetryStrategy> retry_strategy) {
  // Designated initializers must follow the declaration order of CreateRunRequest's members, so
  // reordering these lines stops compilation. Each argument is moved in once and not touched
  // again.
  CreateRunRequest request{
      .function_call = std::move(call),
      .workspace_id = workspace_text(client),
      .image_spec = std::move(image_spec),
      .hardware_spec = std::move(hardware_spec),
      .environment_secrets = std::move(environment_secrets).value_or(rec::Map<cp::SecretKeyRef>{}),
      .sources = std::move(sources),
      .volumes = std::move(volumes).value_or(rec::Map<std::string>{}),
      .retry_strategy = std::move(retry_strategy),
  };
  // Returns send's result directly, so a failure reaches the caller as send produced it.
  return send(ops::create_run, client.runs, request);
}

// The id goes into the request unchanged: unlike a call's `run` argument, it gets no "runs/"
// prefix.
Result<cp::Run> cp_runtime_get_run(const ControlPlaneClient& client, std::string id) {
  return send(ops::get_run, client.runs, GetRunRequest{std::move(id)});
}

// Addressed the same way as get: the raw id is sent as given.
Result<cp::Run> cp_runtime_cancel_run(const ControlPlaneClient& client, std::string id) {
  return send(ops::cancel_run, client.runs, CancelRunRequest{std::move(id)});
}

// Lists only the handle's workspace. An absent page_size stays absent in the request, and the
// result is one vector of runs.
Result<std::vector<cp::Run>> cp_runtime_list_runs(const ControlPlaneClient& client,
                                                  std::optional<std::int32_t> page_size) {
  return collect_pages(
      ops::list_runs, client.runs,
      ListRunsRequest{.page_size = page_size, .workspace_id = workspace_text(client)});
}

// Create addresses the workspace by its id, while get and delete use the full endpoint name.
Result<cp::InferenceEndpoint> cp_runtime_create_inference_endpoint(const ControlPlaneClient& client,
                                                                   std::string display_name,
                                                                   std::string description,
                                                                   cp::InferenceEndpointSpec spec) {
  CreateInferenceEndpointRequest request{.workspace_id = workspace_text(client),
                                         .display_name = std::move(display_name),
                                         .description = std::move(description),
                                         .spec = std::move(spec)};
  return send(ops::create_inference_endpoint, client.inference_endpoints, request);
}

// The UUID is turned into the full endpoint name before sending.
Result<cp::InferenceEndpoint> cp_runtime_get_inference_endpoint(const ControlPlaneClient& client,
                                                                const text::Uuid& id) {
  return send(ops::get_inference_endpoint, client.inference_endpoints,
              GetInferenceEndpointRequest{endpoint_name(client, id)});
}

// Scoped to the handle's workspace, like list_runs; page_size is passed through unchanged.
Result<std::vector<cp::InferenceEndpoint>> cp_runtime_list_inference_endpoints(
    const ControlPlaneClient& client, std::optional<std::int32_t> page_size) {
  return collect_pages(ops::list_inference_endpoints, client.inference_endpoints,
                       ListInferenceEndpointsRequest{.page_size = page_size,
                                                     .workspace_id = workspace_text(client)});
}

// send's success value is discarded. Only its error is kept, so the caller gets a Result<void>.
Result<void> cp_runtime_delete_inference_endpoint(const ControlPlaneClient& client,
                                                  const text::Uuid& id) {
  auto deleted = send(ops::delete_inference_endpoint, client.inference_endpoints,
                      DeleteInferenceEndpointRequest{endpoint_name(client, id)});
  // Moves the error out instead of copying it; `deleted` is not read afterward.
  if (!deleted) return std::unexpected(std::move(deleted.error()));
  return {};
}

// Call names are sent whole: run_name is not applied, so a bare id is not completed.
Result<cp::Call> cp_runtime_get_call(const ControlPlaneClient& client, std::string name) {
  return send(ops::get_call, client.calls, GetCallRequest{std::move(name)});
}

Result<cp::Call> cp_runtime_cancel_call(const ControlPlaneClient& client, std::string name) {
  return send(ops::cancel_call, client.calls, CancelCallRequest{std::move(name)});
}

// `run` goes through run_name, so a bare run id and a "runs/..." name address the same run.
Result<cp::Call> cp_runtime_create_call(const ControlPlaneClient& client, std::string run,
                                        cp::Call call) {
  return send(ops::create_call, client.calls,
              CreateCallRequest{run_name(std::move(run)), std::move(call)});
}

// `run` is normalized by run_name. `caller`, when set, is passed through unchanged, and an absent
// caller stays absent.
Result<std::vector<cp::Call>> cp_runtime_list_calls(const ControlPlaneClient& client,
                                                    std::string run,
                                                    std::optional<std::int32_t> page_size,
                                                    std::optional<std::string> caller) {
  return collect_pages(
      ops::list_calls, client.calls,
      ListCallsRequest{
          .run = run_name(std::move(run)), .page_size = page_size, .caller = std::move(caller)});
}

// Attempt names, like call names, are used whole.
Result<cp::Attempt> cp_runtime_get_attempt(const ControlPlaneClient& client, std::string name) {
  return send(ops::get_attempt, client.attempts, GetAttemptRequest{std::move(name)});
}

// `call` is a call name and is not normalized.
Result<cp::Attempt> cp_runtime_create_attempt(const ControlPlaneClient& client, std::string call,
                                              cp::Attempt attempt) {
  return send(ops::create_attempt, client.attempts,
              CreateAttemptRequest{std::move(call), std::move(attempt)});
}

// Sends the attempt name with the invocation id and returns the Attempt record from the reply.
Result<cp::Attempt> cp_runtime_mark_attempt_claimed(const ControlPlaneClient& client,
                                                    std::string name, std::string invocation_id) {
  return send(ops::mark_attempt_claimed, client.attempts,
              MarkAttemptClaimedRequest{std::move(name), std::move(invocation_id)});
}

// The AttemptResult is moved into the request as it stands; whether it carries output, error text
// or neither is set by the caller.
Result<cp::Attempt> cp_runtime_complete_attempt(const ControlPlaneClient& client, std::string name,
                                                std::string invocation_id, AttemptResult result) {
  return send(ops::complete_attempt, client.attempts,
              CompleteAttemptRequest{std::move(name), std::move(invocation_id), std::move(result)});
}

// Scoped by call name alone: unlike the run and endpoint listings, no workspace is added.
Result<std::vector<cp::Attempt>> cp_runtime_list_attempts(const ControlPlaneClient& client,
                                                          std::string call,
                                                          std::optional<std::int32_t> page_size) {
  return collect_pages(ops::list_attempts, client.attempts,
                       ListAttemptsRequest{.call = std::move(call), .page_size = page_size});
}

}  // namespace qb::cpc
