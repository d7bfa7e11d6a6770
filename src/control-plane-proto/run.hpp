// Run: one execution of a Python function, with its root call. JSON only.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "control-plane-proto/call.hpp"
#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/principal.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

// Run holds its root call and creator through rec::Nested rather than std::optional.
struct Run {
  std::string name;
  std::optional<std::string> uid;
  rec::OpenEnum<RunState> state;
  rec::Nested<Call> root_call;
  std::optional<rec::Value> output;  // null in JSON is a value: present, holding null
  rec::Nested<Principal> created_by;
  std::optional<rec::Timestamp> create_time;
  std::optional<rec::Timestamp> update_time;
  // Optional, so a run with no error is told apart from an empty error text.
  std::optional<std::string> error;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

template <>
struct qb::rec::Describe<qb::cp::Run> {
  using R = qb::cp::Run;
  static constexpr std::string_view name = "Run";
  // No field numbers are given, matching the file's JSON-only form; output, name, uid, state and
  // error take no options.
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("uid", &R::uid),
      field("state", &R::state),
      field("root_call", &R::root_call, {.json = "rootCall", .json_alt = "root_call"}),
      field("output", &R::output),
      field("created_by", &R::created_by, {.json = "createdBy", .json_alt = "created_by"}),
      field("create_time", &R::create_time, {.json = "createTime", .json_alt = "create_time"}),
      field("update_time", &R::update_time, {.json = "updateTime", .json_alt = "update_time"}),
      field("error", &R::error),
  };
  static constexpr auto unknown = &R::unknown;
};
