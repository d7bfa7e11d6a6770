// Connecting: one transport value per handle (so handles never share
// connections), the ensure request, and the check of the workspace id.
#include "control-plane-client/client.hpp"

#include "control-plane-client/messages.hpp"
#include "control-plane-client/operations.hpp"
#include "platform/text/bounded.hpp"

namespace qb::cpc {
namespace {

// Turns a transport that could not be built into the Http kind, wrapping its ClientError as
// exchange_failed, so a connect reports it the way it reports a failed request; a built transport
// goes on to connect_with_http.
std::expected<ControlPlaneClient, ControlPlaneClientError> connect_or_fail(
    std::expected<http::HttpClient, http::ClientError> http, url::Url base_url,
    std::string workspace) {
  if (!http) {
    return std::unexpected(
        ControlPlaneClientError::http(http::HttpError::exchange_failed(std::move(http.error()))));
  }
  return connect_with_http(std::move(*http), std::move(base_url), std::move(workspace));
}

}  // namespace

std::expected<ControlPlaneClient, ControlPlaneClientError> cp_runtime_connect(
    url::Url base_url, std::string workspace) {
  return connect_or_fail(http::HttpClient::create(), std::move(base_url), std::move(workspace));
}

std::expected<ControlPlaneClient, ControlPlaneClientError> cp_runtime_connect_with_token(
    url::Url base_url, std::string token, std::string workspace) {
  return connect_or_fail(http::new_http_client_with_bearer_token(std::move(token)),
                         std::move(base_url), std::move(workspace));
}

std::expected<ControlPlaneClient, ControlPlaneClientError> connect_with_http(
    http::HttpClient http, url::Url base_url, std::string workspace) {
  // The first four makes receive the transport and base URL as lvalues, while runs takes them by
  // move, so runs must stay last or a later make would see moved-from values.
  auto workspaces = WorkspaceClient::make(http, base_url);
  auto attempts = AttemptClient::make(http, base_url);
  auto calls = CallClient::make(http, base_url);
  auto inference_endpoints = InferenceEndpointClient::make(http, base_url);
  auto runs = RunClient::make(std::move(http), std::move(base_url));

  // No handle exists until the server has ensured the workspace; any failure of this request, of
  // reading its body or of decoding it is returned unchanged.
  auto ensured =
      send(ops::ensure_workspace, workspaces, EnsureWorkspaceRequest{std::move(workspace)});
  if (!ensured) return std::unexpected(std::move(ensured.error()));
  return check_ensured_workspace(std::move(attempts), std::move(calls),
                                 std::move(inference_endpoints), std::move(runs),
                                 std::move(*ensured));
}

std::expected<ControlPlaneClient, ControlPlaneClientError> check_ensured_workspace(
    AttemptClient attempts, CallClient calls, InferenceEndpointClient inference_endpoints,
    RunClient runs, cp::Workspace workspace) {
  // An absent id fails with the detail "missing id"; an id that is present but is no UUID fails
  // with the bounded id text and the parser's reason, as "<id>: <reason>".
  if (!workspace.id)
    return std::unexpected(ControlPlaneClientError::invalid_workspace_id("missing id"));
  auto id = text::parse_uuid(*workspace.id);
  if (!id) {
    return std::unexpected(ControlPlaneClientError::invalid_workspace_id(
        text::bounded(*workspace.id) + ": " + id.error().text()));
  }
  // The workspace name comes from the server's reply, not from the request; the id is the parsed
  // UUID.
  return ControlPlaneClient{
      std::move(attempts), std::move(calls),          std::move(inference_endpoints),
      std::move(runs),     std::move(workspace.name), *id};
}

}  // namespace qb::cpc
