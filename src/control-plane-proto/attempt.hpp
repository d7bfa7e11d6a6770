// Attempt: one try at running a call. JSON only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>

#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/execution.hpp"
#include "control-plane-proto/execution_value.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

// Attempt's table gives no field numbers, unlike Call's, so the record has a JSON form only.
struct Attempt {
  std::string name;
  std::string call;
  // Defaults to 0.
  std::uint32_t number = 0;
  // Not optional, unlike Call's state. The OpenEnum also keeps numbers that AttemptState does not
  // name.
  rec::OpenEnum<AttemptState> state;
  rec::Nested<Execution> execution;
  std::string preparation;
  // Optional, so an absent id and an empty id stay apart under the record equality.
  std::optional<std::string> invocation_id;
  rec::Nested<ExecutionValue> output;
  std::optional<std::string> error;
  std::optional<rec::Timestamp> create_time;
  std::optional<rec::Timestamp> start_time;
  std::optional<rec::Timestamp> update_time;
  std::optional<rec::Timestamp> finish_time;
  // Holds fields the table does not name; they take part in equality.
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

template <>
struct qb::rec::Describe<qb::cp::Attempt> {
  using R = qb::cp::Attempt;
  static constexpr std::string_view name = "Attempt";
  // Single-word fields use their declared name in JSON. The five multiword fields carry both a
  // camelCase and a snake_case spelling.
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("call", &R::call),
      field("number", &R::number),
      field("state", &R::state),
      field("execution", &R::execution),
      field("preparation", &R::preparation),
      field("invocation_id", &R::invocation_id,
            {.json = "invocationId", .json_alt = "invocation_id"}),
      field("output", &R::output),
      field("error", &R::error),
      field("create_time", &R::create_time, {.json = "createTime", .json_alt = "create_time"}),
      field("start_time", &R::start_time, {.json = "startTime", .json_alt = "start_time"}),
      field("update_time", &R::update_time, {.json = "updateTime", .json_alt = "update_time"}),
      field("finish_time", &R::finish_time, {.json = "finishTime", .json_alt = "finish_time"}),
  };
  static constexpr auto unknown = &R::unknown;
};
