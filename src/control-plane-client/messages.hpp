// The request messages of the control plane. A message that is sent as a
// JSON body is a record with a field table (its camelCase keys, its member
// order); the JSON engine writes it, leaving out what holds its default.
// Messages of GET and DELETE requests only fill the path and the query.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "control-plane-proto/records.hpp"
#include "platform/record/record.hpp"

namespace qb::cpc {

// Sent to the fixed path v1/workspaces:ensure with a body whose only member is name.
struct EnsureWorkspaceRequest {
  std::string name;
};

// Used by a GET: id only fills the path v1/runs/{}.
struct GetRunRequest {
  std::string id;
};

// id fills v1/runs/{}/cancel and, through its field table below, is also sent in the body.
struct CancelRunRequest {
  std::string id;
};

// workspace_id fills the path workspace/{}/runs and is also written to the body as workspaceId.
struct CreateRunRequest {
  std::optional<cp::FunctionCall> function_call;
  std::string workspace_id;
  std::optional<cp::ImageSpec> image_spec;
  std::optional<cp::HardwareSpec> hardware_spec;
  rec::Map<cp::SecretKeyRef> environment_secrets;
  std::optional<cp::WorkspaceSources> sources;
  rec::Map<std::string> volumes;
  std::optional<cp::RetryStrategy> retry_strategy;
};

// workspace_id fills the path, and page_size and page_token go to the query; collect_pages clears
// page_token before the first page, so a token set by the caller is never sent.
struct ListRunsRequest {
  std::optional<std::int32_t> page_size;
  std::optional<std::string> page_token;
  std::string workspace_id;
};

// workspace_id fills workspace/{}/inference-endpoints and is sent again in the body as
// workspaceId.
struct CreateInferenceEndpointRequest {
  std::string workspace_id;
  std::string display_name;
  std::string description;
  std::optional<cp::InferenceEndpointSpec> spec;
};

// The template is just "{}", so name is the whole path and must be the endpoint's full resource
// path relative to the base URL.
struct GetInferenceEndpointRequest {
  std::string name;
};

// As with the get, name is the whole path; the DELETE's reply body is never read.
struct DeleteInferenceEndpointRequest {
  std::string name;
};

struct ListInferenceEndpointsRequest {
  std::optional<std::int32_t> page_size;
  std::optional<std::string> page_token;
  std::string workspace_id;
};

// name fills v1/{} and keeps any "/" in it as a path separator.
struct GetCallRequest {
  std::string name;
};

struct CancelCallRequest {
  std::string name;
};

// run fills v1/{}/calls and is also the body's run member, beside the call record.
struct CreateCallRequest {
  std::string run;
  std::optional<cp::Call> call;
};

// Of the list messages, only this one has caller, which page_query adds to the query of every page
// after page_size and page_token.
struct ListCallsRequest {
  std::string run;
  std::optional<std::int32_t> page_size;
  std::optional<std::string> page_token;
  std::optional<std::string> caller;
};

struct GetAttemptRequest {
  std::string name;
};

// call fills v1/{}/attempts and is also sent in the body along with the attempt record.
struct CreateAttemptRequest {
  std::string call;
  std::optional<cp::Attempt> attempt;
};

// name fills v1/{}:claim; the body holds both name and invocationId.
struct MarkAttemptClaimedRequest {
  std::string name;
  std::string invocation_id;
};

// The outcome a worker reports: the function's encoded return value, or the
// text of its failure.
using AttemptResult = std::variant<std::monostate, cp::ExecutionValue, std::string>;

// name fills v1/{}:complete; invocation_id is sent in the body as invocationId, next to result.
struct CompleteAttemptRequest {
  std::string name;
  std::string invocation_id;
  AttemptResult result;
};

// call fills v1/{}/attempts; unlike ListCallsRequest, there is no caller to add to the query.
struct ListAttemptsRequest {
  std::string call;
  std::optional<std::int32_t> page_size;
  std::optional<std::string> page_token;
};

}  // namespace qb::cpc

// Each entry names a member and, where .json is given, the camelCase key it is written under in
// the body.
template <>
struct qb::rec::Describe<qb::cpc::EnsureWorkspaceRequest> {
  using R = qb::cpc::EnsureWorkspaceRequest;
  static constexpr std::string_view name = "EnsureWorkspaceRequest";
  static constexpr auto fields = std::tuple{field("name", &R::name)};
};

template <>
struct qb::rec::Describe<qb::cpc::CancelRunRequest> {
  using R = qb::cpc::CancelRunRequest;
  static constexpr std::string_view name = "CancelRunRequest";
  static constexpr auto fields = std::tuple{field("id", &R::id)};
};

template <>
struct qb::rec::Describe<qb::cpc::CreateRunRequest> {
  using R = qb::cpc::CreateRunRequest;
  static constexpr std::string_view name = "CreateRunRequest";
  static constexpr auto fields = std::tuple{
      field("function_call", &R::function_call, {.json = "functionCall"}),
      field("workspace_id", &R::workspace_id, {.json = "workspaceId"}),
      field("image_spec", &R::image_spec, {.json = "imageSpec"}),
      field("hardware_spec", &R::hardware_spec, {.json = "hardwareSpec"}),
      field("environment_secrets", &R::environment_secrets, {.json = "environmentSecrets"}),
      field("sources", &R::sources),
      field("volumes", &R::volumes),
      field("retry_strategy", &R::retry_strategy, {.json = "retryStrategy"}),
  };
};

template <>
struct qb::rec::Describe<qb::cpc::CreateInferenceEndpointRequest> {
  using R = qb::cpc::CreateInferenceEndpointRequest;
  static constexpr std::string_view name = "CreateInferenceEndpointRequest";
  static constexpr auto fields = std::tuple{
      field("workspace_id", &R::workspace_id, {.json = "workspaceId"}),
      field("display_name", &R::display_name, {.json = "displayName"}),
      field("description", &R::description),
      field("spec", &R::spec),
  };
};

template <>
struct qb::rec::Describe<qb::cpc::CancelCallRequest> {
  using R = qb::cpc::CancelCallRequest;
  static constexpr std::string_view name = "CancelCallRequest";
  static constexpr auto fields = std::tuple{field("name", &R::name)};
};

template <>
struct qb::rec::Describe<qb::cpc::CreateCallRequest> {
  using R = qb::cpc::CreateCallRequest;
  static constexpr std::string_view name = "CreateCallRequest";
  static constexpr auto fields = std::tuple{field("run", &R::run), field("call", &R::call)};
};

template <>
struct qb::rec::Describe<qb::cpc::CreateAttemptRequest> {
  using R = qb::cpc::CreateAttemptRequest;
  static constexpr std::string_view name = "CreateAttemptRequest";
  static constexpr auto fields = std::tuple{field("call", &R::call), field("attempt", &R::attempt)};
};

template <>
struct qb::rec::Describe<qb::cpc::MarkAttemptClaimedRequest> {
  using R = qb::cpc::MarkAttemptClaimedRequest;
  static constexpr std::string_view name = "MarkAttemptClaimedRequest";
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("invocation_id", &R::invocation_id, {.json = "invocationId"}),
  };
};

template <>
struct qb::rec::Describe<qb::cpc::CompleteAttemptRequest> {
  using R = qb::cpc::CompleteAttemptRequest;
  static constexpr std::string_view name = "CompleteAttemptRequest";
  // The two OneofMember names follow the alternatives after std::monostate in order: an
  // ExecutionValue goes under output and a text under error.
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("invocation_id", &R::invocation_id, {.json = "invocationId"}),
      oneof("result", &R::result, OneofMember{"output"}, OneofMember{"error"}),
  };
};
