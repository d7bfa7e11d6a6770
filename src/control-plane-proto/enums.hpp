// The six control-plane enums: their members and numbers. Record fields hold
// them as open values (rec::OpenEnum), which also keep unnamed numbers.
#pragma once

#include <string_view>

#include "platform/record/enum_info.hpp"

namespace qb::cp {

// Incomplete tag types: each only keys an EnumInfo specialization and can never be instantiated.
struct RunState;
struct CallState;
struct AttemptState;
struct WorkspaceState;
struct InferenceEndpointStatus;
struct ExecutionProvider;

}  // namespace qb::cp

// Numbers 0 through 5, with 0 as the unspecified member.
template <>
struct qb::rec::EnumInfo<qb::cp::RunState> {
  static constexpr std::string_view name = "RunState";
  // These numbers are the wire values. A number not listed still fits in an OpenEnum field but has
  // no name.
  static constexpr EnumMember members[] = {
      {"STATE_UNSPECIFIED", 0}, {"STATE_RECEIVED", 1}, {"STATE_RUNNING", 2},
      {"STATE_COMPLETED", 3},   {"STATE_FAILED", 4},   {"STATE_CANCELLED", 5},
  };
};

// Member 0 is STATE_SNAPSHOTTED: a call's state has no "unspecified" name.
template <>
struct qb::rec::EnumInfo<qb::cp::CallState> {
  static constexpr std::string_view name = "CallState";
  // Names 1 through 6 match AttemptState's member for member, with the same numbers; only member 0
  // differs.
  static constexpr EnumMember members[] = {
      {"STATE_SNAPSHOTTED", 0},
      {"STATE_AVAILABLE", 1},
      {"STATE_CLAIMED", 2},
      {"STATE_COMPLETED", 3},
      {"STATE_FAILED_WITH_PLANNED_RETRY", 4},
      {"STATE_FAILED", 5},
      {"STATE_CANCELLED", 6},
  };
};

// Number 0 is STATE_UNSPECIFIED, which is where it differs from CallState.
template <>
struct qb::rec::EnumInfo<qb::cp::AttemptState> {
  static constexpr std::string_view name = "AttemptState";
  static constexpr EnumMember members[] = {
      {"STATE_UNSPECIFIED", 0},
      {"STATE_AVAILABLE", 1},
      {"STATE_CLAIMED", 2},
      {"STATE_COMPLETED", 3},
      {"STATE_FAILED_WITH_PLANNED_RETRY", 4},
      {"STATE_FAILED", 5},
      {"STATE_CANCELLED", 6},
  };
};

// The four workspace states, 0 being unspecified.
template <>
struct qb::rec::EnumInfo<qb::cp::WorkspaceState> {
  static constexpr std::string_view name = "WorkspaceState";
  static constexpr EnumMember members[] = {
      {"STATE_UNSPECIFIED", 0},
      {"STATE_CREATING", 1},
      {"STATE_ACTIVE", 2},
      {"STATE_FAILED", 3},
  };
};

// Seven statuses, 0 through 6, each name carrying the full INFERENCE_ENDPOINT_STATUS_ prefix.
template <>
struct qb::rec::EnumInfo<qb::cp::InferenceEndpointStatus> {
  static constexpr std::string_view name = "InferenceEndpointStatus";
  static constexpr EnumMember members[] = {
      {"INFERENCE_ENDPOINT_STATUS_UNSPECIFIED", 0},
      {"INFERENCE_ENDPOINT_STATUS_PENDING", 1},
      {"INFERENCE_ENDPOINT_STATUS_PROVISIONING", 2},
      {"INFERENCE_ENDPOINT_STATUS_SNAPSHOTTING", 3},
      {"INFERENCE_ENDPOINT_STATUS_READY", 4},
      {"INFERENCE_ENDPOINT_STATUS_DELETING", 5},
      {"INFERENCE_ENDPOINT_STATUS_FAILED", 6},
  };
};

// Held as an OpenEnum by both HardwareSpec and Execution in their provider field.
template <>
struct qb::rec::EnumInfo<qb::cp::ExecutionProvider> {
  static constexpr std::string_view name = "ExecutionProvider";
  static constexpr EnumMember members[] = {
      {"EXECUTION_PROVIDER_UNSPECIFIED", 0},
      {"EXECUTION_PROVIDER_MODAL", 1},
      {"EXECUTION_PROVIDER_SAGEMAKER", 2},
      {"EXECUTION_PROVIDER_QUILLBROOK", 3},
  };
};
