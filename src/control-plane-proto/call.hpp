// Call: one invocation of a Python function inside a run. Its `state` is
// the one optional enum field; `workload_credential` never shows in debug
// text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/execution_value.hpp"
#include "control-plane-proto/function_call.hpp"
#include "control-plane-proto/principal.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

// Unlike Attempt, every field carries a binary field number. Numbers run 1 through 20, and 11 is
// given to no field.
struct Call {
  std::string name;
  // Optional, so absent and empty caller strings compare unequal.
  std::optional<std::string> caller;
  std::string run;
  // Unsigned, defaults to 0.
  std::uint32_t position_in_caller = 0;
  rec::Nested<FunctionCall> function_call;
  // Call's only optional enum. A record without a state therefore differs from one whose state is
  // STATE_SNAPSHOTTED, which is number 0 and has no "unspecified" name to fall back on.
  std::optional<rec::OpenEnum<CallState>> state;
  // Unsigned, defaults to 0.
  std::uint32_t attempt_count = 0;
  // Optional, so absent and empty names stay apart under the record equality.
  std::optional<std::string> latest_attempt;
  rec::Nested<ExecutionValue> output;
  // Optional error text; absent and empty stay apart under the record equality.
  std::optional<std::string> error;
  std::optional<rec::Timestamp> create_time;
  std::optional<rec::Timestamp> start_time;
  std::optional<rec::Timestamp> update_time;
  std::optional<rec::Timestamp> finish_time;
  rec::Nested<Principal> principal;
  // A plain string that the table marks redacted, so debug text never shows its value.
  std::string workload_credential;
  rec::Nested<WorkspaceSources> sources;
  // A map, so equality ignores the order of its entries.
  rec::Map<std::string> volumes;
  rec::Nested<RetryStrategy> retry_strategy;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

// Declaration order and field-number order agree here, apart from the gap at 11.
template <>
struct qb::rec::Describe<qb::cp::Call> {
  using R = qb::cp::Call;
  static constexpr std::string_view name = "Call";
  // Each multiword field has a camelCase json name and a snake_case json_alt; single-word fields
  // keep their declared name.
  static constexpr auto fields = std::tuple{
      field("name", &R::name, {.number = 1}),
      field("caller", &R::caller, {.number = 2}),
      field("run", &R::run, {.number = 3}),
      field("position_in_caller", &R::position_in_caller,
            {.json = "positionInCaller", .json_alt = "position_in_caller", .number = 4}),
      field("function_call", &R::function_call,
            {.json = "functionCall", .json_alt = "function_call", .number = 5}),
      field("state", &R::state, {.number = 6}),
      field("attempt_count", &R::attempt_count,
            {.json = "attemptCount", .json_alt = "attempt_count", .number = 7}),
      field("latest_attempt", &R::latest_attempt,
            {.json = "latestAttempt", .json_alt = "latest_attempt", .number = 8}),
      field("output", &R::output, {.number = 9}),
      field("error", &R::error, {.number = 10}),
      field("create_time", &R::create_time,
            {.json = "createTime", .json_alt = "create_time", .number = 12}),
      field("start_time", &R::start_time,
            {.json = "startTime", .json_alt = "start_time", .number = 13}),
      field("update_time", &R::update_time,
            {.json = "updateTime", .json_alt = "update_time", .number = 14}),
      field("finish_time", &R::finish_time,
            {.json = "finishTime", .json_alt = "finish_time", .number = 15}),
      field("principal", &R::principal, {.number = 16}),
      field("workload_credential", &R::workload_credential,
            {.json = "workloadCredential",
             .json_alt = "workload_credential",
             .number = 17,
             .redacted = true}),
      field("sources", &R::sources, {.number = 18}),
      field("volumes", &R::volumes, {.number = 19}),
      field("retry_strategy", &R::retry_strategy,
            {.json = "retryStrategy", .json_alt = "retry_strategy", .number = 20}),
  };
  // Unnamed fields go here and take part in equality.
  static constexpr auto unknown = &R::unknown;
};
