// Policies with their function references, tag policies and tag assignments.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "uc-proto/enums.hpp"
#include "uc-proto/equality.hpp"

namespace qb::uc {

// One argument of a function reference; read from an object only.
using FunctionArgValue = std::variant<std::monostate, std::string, std::string>;
// The kind is told only by the index: kAlias (1) or kConstant (2), with 0 meaning unset.
// std::get<std::string> is ill-formed here; use std::get<FunctionArg::kAlias>.
struct FunctionArg {
  FunctionArgValue value;
  // These indices match the order of the OneofMember entries in Describe<uc::FunctionArg>. Keep
  // both in step.
  static constexpr std::size_t kAlias = 1;  // alias
  static constexpr std::size_t kConstant = 2;  // constant
};

struct FunctionRef {
  std::string function_name;
  // The member is named using_ because using is a C++ keyword. Its field table maps it to the JSON
  // key "using".
  std::vector<FunctionArg> using_;
};

struct MatchColumn {
  std::string alias;
  std::string condition;
};

// A row filter or column mask policy. Object form only; a repeated plain key
// keeps its last value.
using PolicyInfoFunction = std::variant<std::monostate, rec::Box<FunctionRef>, rec::Box<
    FunctionRef>>;
// function holds a row filter or a column mask by variant index, each as a boxed FunctionRef, and
// policy_type is kept as a separate field. Under uc equality an unset when_condition or comment
// differs from an empty one.
struct PolicyInfo {
  std::string name;
  std::optional<std::string> id;
  std::string on_securable_type;
  std::string on_securable_fullname;
  rec::OpenEnum<PolicyType> policy_type;
  // Principal lists are plain vectors, not optional, so an empty list is their only way to hold no
  // principals.
  std::vector<std::string> to_principals;
  std::vector<std::string> except_principals;
  std::optional<std::string> when_condition;
  std::vector<MatchColumn> match_columns;
  std::optional<std::string> comment;
  std::optional<std::int64_t> created_at;
  std::optional<std::int64_t> updated_at;
  PolicyInfoFunction function;
  // These indices follow std::monostate in the order of the oneof entries in
  // Describe<uc::PolicyInfo>: kRowFilter is 1 and kColumnMask is 2.
  static constexpr std::size_t kRowFilter = 1;  // row_filter
  static constexpr std::size_t kColumnMask = 2;  // column_mask
};

// One allowed value of a tag policy.
struct Value {
  std::string name;
};

struct TagPolicy {
  std::string tag_key;
  std::optional<std::string> description;
  // Each allowed value is a Value record holding only a name.
  std::vector<Value> values;
  std::optional<std::string> id;
  std::optional<std::int64_t> created_at;
  std::optional<std::int64_t> updated_at;
};

struct EntityTagAssignment {
  std::string entity_type;
  std::string entity_name;
  std::string tag_key;
  // This is optional, so a tag assigned with no value stays apart from one whose value is empty
  // text.
  std::optional<std::string> tag_value;
};

}  // namespace qb::uc

namespace qb::rec {

template <>
struct Describe<uc::FunctionArg> {
  static constexpr std::string_view name = "FunctionArg";
  static constexpr auto fields = std::tuple{
      oneof("value", &uc::FunctionArg::value,
            OneofMember{"alias", {}, "Alias"},
            OneofMember{"constant", {}, "Constant"}),
  };
  // This record is object form only, but unlike PolicyInfo and AzureServicePrincipal it leaves
  // json_duplicate_last_wins unset, so a repeated key falls under the common JSON rule.
  static constexpr RecordFlags flags = {.json_array_form = false};
};

template <>
struct Describe<uc::FunctionRef> {
  static constexpr std::string_view name = "FunctionRef";
  static constexpr auto fields = std::tuple{
      field("function_name", &uc::FunctionRef::function_name),
      field("using", &uc::FunctionRef::using_),
  };
};

template <>
struct Describe<uc::MatchColumn> {
  static constexpr std::string_view name = "MatchColumn";
  static constexpr auto fields = std::tuple{
      field("alias", &uc::MatchColumn::alias),
      field("condition", &uc::MatchColumn::condition),
  };
};

// The row_filter and column_mask keys both hold a FunctionRef. Which of the two keys appears
// decides the variant index of function.
template <>
struct Describe<uc::PolicyInfo> {
  static constexpr std::string_view name = "PolicyInfo";
  static constexpr auto fields = std::tuple{
      field("name", &uc::PolicyInfo::name),
      field("id", &uc::PolicyInfo::id),
      field("on_securable_type", &uc::PolicyInfo::on_securable_type),
      field("on_securable_fullname", &uc::PolicyInfo::on_securable_fullname),
      field("policy_type", &uc::PolicyInfo::policy_type),
      field("to_principals", &uc::PolicyInfo::to_principals),
      field("except_principals", &uc::PolicyInfo::except_principals),
      field("when_condition", &uc::PolicyInfo::when_condition),
      field("match_columns", &uc::PolicyInfo::match_columns),
      field("comment", &uc::PolicyInfo::comment),
      field("created_at", &uc::PolicyInfo::created_at),
      field("updated_at", &uc::PolicyInfo::updated_at),
      oneof("function", &uc::PolicyInfo::function,
            OneofMember{"row_filter", {}, "RowFilter"},
            OneofMember{"column_mask", {}, "ColumnMask"}),
  };
  static constexpr RecordFlags flags = {.json_array_form = false, .json_duplicate_last_wins = true};
};

template <>
struct Describe<uc::Value> {
  static constexpr std::string_view name = "Value";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Value::name),
  };
};

template <>
struct Describe<uc::TagPolicy> {
  static constexpr std::string_view name = "TagPolicy";
  static constexpr auto fields = std::tuple{
      field("tag_key", &uc::TagPolicy::tag_key),
      field("description", &uc::TagPolicy::description),
      field("values", &uc::TagPolicy::values),
      field("id", &uc::TagPolicy::id),
      field("created_at", &uc::TagPolicy::created_at),
      field("updated_at", &uc::TagPolicy::updated_at),
  };
};

template <>
struct Describe<uc::EntityTagAssignment> {
  static constexpr std::string_view name = "EntityTagAssignment";
  static constexpr auto fields = std::tuple{
      field("entity_type", &uc::EntityTagAssignment::entity_type),
      field("entity_name", &uc::EntityTagAssignment::entity_name),
      field("tag_key", &uc::EntityTagAssignment::tag_key),
      field("tag_value", &uc::EntityTagAssignment::tag_value),
  };
};

}  // namespace qb::rec
