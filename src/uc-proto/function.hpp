// Catalog functions and their parameters.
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

// type_text is required while type_json is optional. type_name is an OpenEnum over ColumnTypeName,
// so a type number outside 0 to 22 is kept.
struct FunctionParameterInfo {
  std::string name;
  std::string type_text;
  std::optional<std::string> type_json;
  rec::OpenEnum<ColumnTypeName> type_name;
  // Precision and scale are optional int32, so under uc equality an unset value stays apart from
  // 0.
  std::optional<std::int32_t> type_precision;
  std::optional<std::int32_t> type_scale;
  std::optional<std::string> type_interval_type;
  // This is optional, so a parameter without a position differs from one at position 0.
  std::optional<std::int32_t> position;
  // These two enums name only IN, and COLUMN and PARAM, besides 0. Other numbers are kept as
  // numbers.
  rec::OpenEnum<ParameterMode> parameter_mode;
  rec::OpenEnum<FunctionParameterType> parameter_type;
  std::optional<std::string> parameter_default;
  std::optional<std::string> comment;
};

// A wrapper whose array form is its one list.
struct FunctionParameterInfos {
  // An empty vector is the wrapper's default record, and that default is what
  // Function::input_params compares against when unset.
  std::vector<FunctionParameterInfo> parameters;
};

struct Function {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string full_name;
  std::string data_type;
  std::string full_data_type;
  // This is an optional wrapper rather than a bare vector. Under uc equality an unset input_params
  // equals one holding FunctionParameterInfos{} with no parameters, while a non-empty list differs
  // from both.
  std::optional<FunctionParameterInfos> input_params;
  // This is a plain optional string, not a parameter list like input_params, so absent and empty
  // text stay apart.
  std::optional<std::string> return_params;
  std::optional<std::string> routine_body_language;
  std::optional<std::string> routine_definition;
  std::optional<std::string> routine_dependencies;
  rec::OpenEnum<ParameterStyle> parameter_style;
  // This and is_null_call are plain bools defaulting to false, with no unset state.
  bool is_deterministic = false;
  rec::OpenEnum<SqlDataAccess> sql_data_access;
  bool is_null_call = false;
  rec::OpenEnum<SecurityType> security_type;
  std::optional<std::string> specific_name;
  rec::OpenEnum<RoutineBody> routine_body;
  std::optional<std::string> comment;
  rec::Map<std::string> properties;
  std::optional<std::string> owner;
  std::optional<std::string> function_id;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
};

}  // namespace qb::uc

namespace qb::rec {

// Keys equal the member names and follow struct order. There is no flags member, so the common
// JSON rules apply.
template <>
struct Describe<uc::FunctionParameterInfo> {
  static constexpr std::string_view name = "FunctionParameterInfo";
  static constexpr auto fields = std::tuple{
      field("name", &uc::FunctionParameterInfo::name),
      field("type_text", &uc::FunctionParameterInfo::type_text),
      field("type_json", &uc::FunctionParameterInfo::type_json),
      field("type_name", &uc::FunctionParameterInfo::type_name),
      field("type_precision", &uc::FunctionParameterInfo::type_precision),
      field("type_scale", &uc::FunctionParameterInfo::type_scale),
      field("type_interval_type", &uc::FunctionParameterInfo::type_interval_type),
      field("position", &uc::FunctionParameterInfo::position),
      field("parameter_mode", &uc::FunctionParameterInfo::parameter_mode),
      field("parameter_type", &uc::FunctionParameterInfo::parameter_type),
      field("parameter_default", &uc::FunctionParameterInfo::parameter_default),
      field("comment", &uc::FunctionParameterInfo::comment),
  };
};

template <>
struct Describe<uc::FunctionParameterInfos> {
  static constexpr std::string_view name = "FunctionParameterInfos";
  static constexpr auto fields = std::tuple{
      field("parameters", &uc::FunctionParameterInfos::parameters),
  };
};

// Because input_params is listed as an ordinary field, reading and writing go through
// Describe<uc::FunctionParameterInfos> and then each FunctionParameterInfo.
template <>
struct Describe<uc::Function> {
  static constexpr std::string_view name = "Function";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Function::name),
      field("catalog_name", &uc::Function::catalog_name),
      field("schema_name", &uc::Function::schema_name),
      field("full_name", &uc::Function::full_name),
      field("data_type", &uc::Function::data_type),
      field("full_data_type", &uc::Function::full_data_type),
      field("input_params", &uc::Function::input_params),
      field("return_params", &uc::Function::return_params),
      field("routine_body_language", &uc::Function::routine_body_language),
      field("routine_definition", &uc::Function::routine_definition),
      field("routine_dependencies", &uc::Function::routine_dependencies),
      field("parameter_style", &uc::Function::parameter_style),
      field("is_deterministic", &uc::Function::is_deterministic),
      field("sql_data_access", &uc::Function::sql_data_access),
      field("is_null_call", &uc::Function::is_null_call),
      field("security_type", &uc::Function::security_type),
      field("specific_name", &uc::Function::specific_name),
      field("routine_body", &uc::Function::routine_body),
      field("comment", &uc::Function::comment),
      field("properties", &uc::Function::properties),
      field("owner", &uc::Function::owner),
      field("function_id", &uc::Function::function_id),
      field("created_at", &uc::Function::created_at),
      field("created_by", &uc::Function::created_by),
      field("updated_at", &uc::Function::updated_at),
      field("updated_by", &uc::Function::updated_by),
  };
};

}  // namespace qb::rec
