// InferenceEndpoint and its InferenceEndpointSpec: a model served inside a
// workspace. JSON only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

// InferenceEndpointSpec is the serving configuration an endpoint may carry. The Describe below
// gives each field of two or more words a camelCase JSON name and its snake_case name as the
// alternative; cpu, gpu, revision and provider are one word and get no options.
struct InferenceEndpointSpec {
  std::string served_model_name;
  std::int32_t cpu = 0;
  std::int32_t memory_mib = 0;
  std::int32_t max_num_seqs = 0;
  std::string gpu;
  std::string repo_id;
  std::string revision;
  // Optional, so a spec that names no token secret is told apart from one that names an empty
  // string.
  std::optional<std::string> hf_token_secret;
  rec::OpenEnum<ExecutionProvider> provider;
  // Describe names this member as the record's unknown-field store.
  pb::UnknownFields unknown;
};

// InferenceEndpoint is one served model as listed by the control plane. Its Describe gives no
// field numbers, so it has JSON names only.
struct InferenceEndpoint {
  std::string name;
  std::string display_name;
  std::string description;
  // Optional, so an endpoint decoded without a spec stays distinct from one holding a
  // default-built spec.
  std::optional<InferenceEndpointSpec> spec;
  rec::OpenEnum<InferenceEndpointStatus> status;
  // Set only when there is an error to report; the Describe gives errorMessage with error_message
  // as the alternative key.
  std::optional<std::string> error_message;
  std::string openai_base_url;
  std::optional<rec::Timestamp> create_time;
  std::optional<rec::Timestamp> update_time;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

// The record layer's description of InferenceEndpointSpec: its name, its fields in declaration
// order, and where unknown fields go.
template <>
struct qb::rec::Describe<qb::cp::InferenceEndpointSpec> {
  using R = qb::cp::InferenceEndpointSpec;
  static constexpr std::string_view name = "InferenceEndpointSpec";
  static constexpr auto fields = std::tuple{
      field("served_model_name", &R::served_model_name,
            {.json = "servedModelName", .json_alt = "served_model_name"}),
      field("cpu", &R::cpu),
      field("memory_mib", &R::memory_mib, {.json = "memoryMib", .json_alt = "memory_mib"}),
      field("max_num_seqs", &R::max_num_seqs, {.json = "maxNumSeqs", .json_alt = "max_num_seqs"}),
      field("gpu", &R::gpu),
      field("repo_id", &R::repo_id, {.json = "repoId", .json_alt = "repo_id"}),
      field("revision", &R::revision),
      field("hf_token_secret", &R::hf_token_secret,
            {.json = "hfTokenSecret", .json_alt = "hf_token_secret"}),
      field("provider", &R::provider),
  };
  static constexpr auto unknown = &R::unknown;
};

// The Describe lists the nested spec, the status enum and the two optional timestamps under the
// same naming rule: camelCase first, snake_case as the alternative.
template <>
struct qb::rec::Describe<qb::cp::InferenceEndpoint> {
  using R = qb::cp::InferenceEndpoint;
  static constexpr std::string_view name = "InferenceEndpoint";
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("display_name", &R::display_name, {.json = "displayName", .json_alt = "display_name"}),
      field("description", &R::description),
      field("spec", &R::spec),
      field("status", &R::status),
      field("error_message", &R::error_message,
            {.json = "errorMessage", .json_alt = "error_message"}),
      field("openai_base_url", &R::openai_base_url,
            {.json = "openaiBaseUrl", .json_alt = "openai_base_url"}),
      field("create_time", &R::create_time, {.json = "createTime", .json_alt = "create_time"}),
      field("update_time", &R::update_time, {.json = "updateTime", .json_alt = "update_time"}),
  };
  static constexpr auto unknown = &R::unknown;
};
