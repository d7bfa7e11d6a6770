// ExecutionValue: one value crossing between Python and the control plane,
// either a literal (a google.protobuf.Value; JSON null sets it) or a
// serialized form. Both records have no JSON array form (the oneof rules
// it out for ExecutionValue).
#pragma once

#include <string>
#include <tuple>
#include <variant>

#include "control-plane-proto/equality.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

struct SerializedExecutionValue {
  std::string module;
  std::string qualname;
  rec::Bytes serialized_value;
  pb::UnknownFields unknown;
};

struct ExecutionValue {
  std::variant<std::monostate, rec::Value, SerializedExecutionValue> kind;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

template <>
struct qb::rec::Describe<qb::cp::SerializedExecutionValue> {
  using R = qb::cp::SerializedExecutionValue;
  static constexpr std::string_view name = "SerializedExecutionValue";
  static constexpr auto fields = std::tuple{
      field("module", &R::module, {.number = 1}),
      field("qualname", &R::qualname, {.number = 2}),
      field("serialized_value", &R::serialized_value,
            {.json = "serializedValue", .json_alt = "serialized_value", .number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::cp::ExecutionValue> {
  using R = qb::cp::ExecutionValue;
  static constexpr std::string_view name = "ExecutionValue";
  static constexpr auto fields = std::tuple{
      oneof("kind", &R::kind, OneofMember{"literal", {.number = 1}},
            OneofMember{"serialized", {.number = 2}}),
  };
  static constexpr auto unknown = &R::unknown;
};
