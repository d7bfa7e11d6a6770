// Tables with their columns and view dependencies.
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

// A column of a table. name, type_text, type_json and type_name are plain members. position,
// precision, scale and the rest are optional, so an absent value stays distinct from 0 or "".
struct Column {
  std::string name;
  std::string type_text;
  std::string type_json;
  std::optional<std::int32_t> position;
  rec::OpenEnum<ColumnTypeName> type_name;
  std::optional<std::int32_t> type_precision;
  std::optional<std::int32_t> type_scale;
  std::optional<std::string> type_interval_type;
  std::optional<std::string> comment;
  std::optional<bool> nullable;
  std::optional<std::int32_t> partition_index;
  std::optional<std::string> column_id;
};

// Names a table by its full name only.
struct TableDependency {
  std::string table_full_name;
};

// Names a function by its full name only.
struct FunctionDependency {
  std::string function_full_name;
};

// One dependency of a view; read from an object only.
using DependencyDependency = std::variant<std::monostate, TableDependency, FunctionDependency>;
// kTable and kFunction are variant indexes: std::monostate is 0 (no dependency set),
// TableDependency is 1 and FunctionDependency is 2. Reordering the alternatives without changing
// these constants would make them name the wrong kind.
struct Dependency {
  DependencyDependency dependency;
  // Compare with dependency.index() to learn which alternative is held.
  static constexpr std::size_t kTable = 1;  // table
  static constexpr std::size_t kFunction = 2;  // function
};

// A wrapper whose array form is its one list: [[{"table":...}]].
struct DependencyList {
  std::vector<Dependency> dependencies;
};

// full_name is a plain string stored apart from catalog_name, schema_name and name; nothing here
// builds it from them or checks that they agree. view_dependencies is optional, so a table with no
// list differs from one whose list is empty.
struct Table {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  rec::OpenEnum<TableType> table_type;
  rec::OpenEnum<DataSourceFormat> data_source_format;
  std::vector<Column> columns;
  std::optional<std::string> storage_location;
  std::optional<std::string> view_definition;
  std::optional<DependencyList> view_dependencies;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  rec::Map<std::string> properties;
  std::optional<std::string> storage_credential_name;
  std::string full_name;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::int64_t> deleted_at;
  std::optional<std::string> table_id;
};

}  // namespace qb::uc

namespace qb::rec {

template <>
struct Describe<uc::Column> {
  static constexpr std::string_view name = "Column";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Column::name),
      field("type_text", &uc::Column::type_text),
      field("type_json", &uc::Column::type_json),
      field("position", &uc::Column::position),
      field("type_name", &uc::Column::type_name),
      field("type_precision", &uc::Column::type_precision),
      field("type_scale", &uc::Column::type_scale),
      field("type_interval_type", &uc::Column::type_interval_type),
      field("comment", &uc::Column::comment),
      field("nullable", &uc::Column::nullable),
      field("partition_index", &uc::Column::partition_index),
      field("column_id", &uc::Column::column_id),
  };
};

template <>
struct Describe<uc::TableDependency> {
  static constexpr std::string_view name = "TableDependency";
  static constexpr auto fields = std::tuple{
      field("table_full_name", &uc::TableDependency::table_full_name),
  };
};

template <>
struct Describe<uc::FunctionDependency> {
  static constexpr std::string_view name = "FunctionDependency";
  static constexpr auto fields = std::tuple{
      field("function_full_name", &uc::FunctionDependency::function_full_name),
  };
};

// Describes the variant as a single oneof named "dependency" rather than as plain fields.
template <>
struct Describe<uc::Dependency> {
  static constexpr std::string_view name = "Dependency";
  // The oneof members come in the same order as the variant's alternatives after std::monostate,
  // table then function, matching kTable and kFunction.
  static constexpr auto fields = std::tuple{
      oneof("dependency", &uc::Dependency::dependency,
            OneofMember{"table", {}, "Table"},
            OneofMember{"function", {}, "Function"}),
  };
  // Turns off the array form, which is why the comment above the variant says a Dependency is read
  // from an object only.
  static constexpr RecordFlags flags = {.json_array_form = false};
};

// Has no flags member, unlike Dependency; the comment above the struct gives its array form as its
// one list.
template <>
struct Describe<uc::DependencyList> {
  static constexpr std::string_view name = "DependencyList";
  static constexpr auto fields = std::tuple{
      field("dependencies", &uc::DependencyList::dependencies),
  };
};

// Twenty entries, one per Table member, in member order.
template <>
struct Describe<uc::Table> {
  static constexpr std::string_view name = "Table";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Table::name),
      field("catalog_name", &uc::Table::catalog_name),
      field("schema_name", &uc::Table::schema_name),
      field("table_type", &uc::Table::table_type),
      field("data_source_format", &uc::Table::data_source_format),
      field("columns", &uc::Table::columns),
      field("storage_location", &uc::Table::storage_location),
      field("view_definition", &uc::Table::view_definition),
      field("view_dependencies", &uc::Table::view_dependencies),
      field("owner", &uc::Table::owner),
      field("comment", &uc::Table::comment),
      field("properties", &uc::Table::properties),
      field("storage_credential_name", &uc::Table::storage_credential_name),
      field("full_name", &uc::Table::full_name),
      field("created_at", &uc::Table::created_at),
      field("created_by", &uc::Table::created_by),
      field("updated_at", &uc::Table::updated_at),
      field("updated_by", &uc::Table::updated_by),
      field("deleted_at", &uc::Table::deleted_at),
      field("table_id", &uc::Table::table_id),
  };
};

}  // namespace qb::rec
