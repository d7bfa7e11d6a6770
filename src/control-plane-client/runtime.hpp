// The operations the Python module calls, one per control-plane request.
// Each reads the handle, copies the resource client it needs, sends one
// request (a list one per page) and returns the reply record or the first
// ControlPlaneClientError. They block the calling thread until the request
// completes; the transport's retry limits bound the wait.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "control-plane-client/client.hpp"
#include "control-plane-client/error.hpp"
#include "control-plane-client/messages.hpp"
#include "control-plane-proto/records.hpp"
#include "platform/text/uuid.hpp"

namespace qb::cpc {

template <class T>
using Result = std::expected<T, ControlPlaneClientError>;

// Runs, in the handle's workspace (run ids are put into paths unchanged).
Result<cp::Run> cp_runtime_create_run(const ControlPlaneClient& client, cp::FunctionCall call,
                                      cp::ImageSpec image_spec, cp::HardwareSpec hardware_spec,
                                      std::optional<rec::Map<cp::SecretKeyRef>> environment_secrets,
                                      std::optional<cp::WorkspaceSources> sources,
                                      std::optional<rec::Map<std::string>> volumes,
                                      std::optional<cp::RetryStrategy> retry_strategy);
Result<cp::Run> cp_runtime_get_run(const ControlPlaneClient& client, std::string id);
Result<cp::Run> cp_runtime_cancel_run(const ControlPlaneClient& client, std::string id);
Result<std::vector<cp::Run>> cp_runtime_list_runs(const ControlPlaneClient& client,
                                                  std::optional<std::int32_t> page_size);

// Inference endpoints of the handle's workspace, addressed by their UUID.
Result<cp::InferenceEndpoint> cp_runtime_create_inference_endpoint(const ControlPlaneClient& client,
                                                                   std::string display_name,
                                                                   std::string description,
                                                                   cp::InferenceEndpointSpec spec);
Result<cp::InferenceEndpoint> cp_runtime_get_inference_endpoint(const ControlPlaneClient& client,
                                                                const text::Uuid& id);
Result<std::vector<cp::InferenceEndpoint>> cp_runtime_list_inference_endpoints(
    const ControlPlaneClient& client, std::optional<std::int32_t> page_size);
// Succeeds on any 2xx reply; its body is not read.
Result<void> cp_runtime_delete_inference_endpoint(const ControlPlaneClient& client,
                                                  const text::Uuid& id);

// Calls. `run` is a run name ("runs/...") or a bare run id, which gets the
// "runs/" prefix; call names are used whole.
Result<cp::Call> cp_runtime_get_call(const ControlPlaneClient& client, std::string name);
Result<cp::Call> cp_runtime_cancel_call(const ControlPlaneClient& client, std::string name);
Result<cp::Call> cp_runtime_create_call(const ControlPlaneClient& client, std::string run,
                                        cp::Call call);
Result<std::vector<cp::Call>> cp_runtime_list_calls(const ControlPlaneClient& client,
                                                    std::string run,
                                                    std::optional<std::int32_t> page_size,
                                                    std::optional<std::string> caller);

// Attempts, addressed by their names; a call by its name.
Result<cp::Attempt> cp_runtime_get_attempt(const ControlPlaneClient& client, std::string name);
Result<cp::Attempt> cp_runtime_create_attempt(const ControlPlaneClient& client, std::string call,
                                              cp::Attempt attempt);
Result<cp::Attempt> cp_runtime_mark_attempt_claimed(const ControlPlaneClient& client,
                                                    std::string name, std::string invocation_id);
// `result` holds the output (ExecutionValue) or the error text; an unset
// result sends neither.
Result<cp::Attempt> cp_runtime_complete_attempt(const ControlPlaneClient& client, std::string name,
                                                std::string invocation_id, AttemptResult result);
Result<std::vector<cp::Attempt>> cp_runtime_list_attempts(const ControlPlaneClient& client,
                                                          std::string call,
                                                          std::optional<std::int32_t> page_size);

// "runs/" followed by `run`, unless `run` already begins with exactly "runs/".
std::string run_name(std::string run);

}  // namespace qb::cpc
