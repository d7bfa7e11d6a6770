// ControlPlaneClient: the handle through which the Python module reaches the
// control plane. It exists only after the workspace has been ensured on the
// server and its id verified as a UUID; afterwards it is only read, so any
// number of threads may run operations on one handle at once (each copies
// the resource client it needs).
#pragma once

#include <expected>
#include <string>

#include "control-plane-client/error.hpp"
#include "control-plane-client/resource_client.hpp"
#include "control-plane-proto/workspace.hpp"
#include "http/client.hpp"
#include "platform/text/uuid.hpp"
#include "platform/url/url.hpp"

namespace qb::cpc {

struct ControlPlaneClient {
  AttemptClient attempts;
  CallClient calls;
  InferenceEndpointClient inference_endpoints;
  RunClient runs;
  std::string workspace_name;  // as the server returned it
  text::Uuid workspace_id;
};

// Requests without Authorization.
std::expected<ControlPlaneClient, ControlPlaneClientError> cp_runtime_connect(
    url::Url base_url, std::string workspace);
// Every request carries Authorization: Bearer <token> (an empty token too).
std::expected<ControlPlaneClient, ControlPlaneClientError> cp_runtime_connect_with_token(
    url::Url base_url, std::string token, std::string workspace);

// Both of the above, on a transport value built by the caller (tests give one
// with short retries and a fake clock).
std::expected<ControlPlaneClient, ControlPlaneClientError> connect_with_http(http::HttpClient http,
                                                                             url::Url base_url,
                                                                             std::string workspace);

// The handle from the resource clients and the ensured workspace, or
// InvalidWorkspaceId when the workspace has no id or one that is no UUID.
std::expected<ControlPlaneClient, ControlPlaneClientError> check_ensured_workspace(
    AttemptClient attempts, CallClient calls, InferenceEndpointClient inference_endpoints,
    RunClient runs, cp::Workspace workspace);

}  // namespace qb::cpc
