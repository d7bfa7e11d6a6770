// Builders with preset fields, for the sub-clients that already hold part of
// a request (a catalog's name, a schema's two names). Every other field of the
// request starts absent, empty or zero.
#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "uc-client/builder.hpp"
#include "uc-client/operations.hpp"
#include "uc-client/page_stream.hpp"

namespace qb::uc {

// Any list without filters: nothing preset.
template <const auto& Op>
Builder<Op> new_unfiltered_list_builder(const UcRestClient& client) {
  return {client, {}};
}

// The lists scoped to one schema (volumes, functions, tables, and the agent
// lists of the governance resources).
template <const auto& Op>
Builder<Op> new_schema_scoped_list_builder(const UcRestClient& client, std::string catalog_name,
                                           std::string schema_name) {
  Builder<Op> b{client, {}};
  b.request.catalog_name = std::move(catalog_name);
  b.request.schema_name = std::move(schema_name);
  return b;
}

inline Builder<ops::list_tables> new_schema_list_tables_builder(const UcRestClient& client,
                                                                std::string catalog_name,
                                                                std::string schema_name) {
  return new_schema_scoped_list_builder<ops::list_tables>(client, std::move(catalog_name),
                                                          std::move(schema_name));
}

inline Builder<ops::list_registered_models> new_list_registered_models_builder(
    const UcRestClient& client) {
  return {client, {}};
}

inline Builder<ops::list_registered_models> new_schema_list_registered_models_builder(
    const UcRestClient& client, std::string catalog_name, std::string schema_name) {
  return new_schema_scoped_list_builder<ops::list_registered_models>(
      client, std::move(catalog_name), std::move(schema_name));
}

inline Builder<ops::create_function> new_create_function_builder(const UcRestClient& client,
                                                                 CreateFunction function_info) {
  return {client, {.function_info = std::move(function_info)}};
}

// The schema's own names are not put into the function: the record's are sent.
inline Builder<ops::create_function> new_schema_create_function_builder(
    const UcRestClient& client, CreateFunction function_info) {
  return new_create_function_builder(client, std::move(function_info));
}

inline Builder<ops::update_schema> new_update_schema_builder(const UcRestClient& client,
                                                             std::string_view catalog_name,
                                                             std::string_view schema_name) {
  Builder<ops::update_schema> b{client, {}};
  b.request.full_name = std::string(catalog_name) + "." + std::string(schema_name);
  return b;
}

inline Builder<ops::list_schemas> new_catalog_list_schemas_builder(const UcRestClient& client,
                                                                   std::string catalog_name) {
  return {client, {.catalog_name = std::move(catalog_name)}};
}

inline Builder<ops::update_catalog> new_update_catalog_builder(const UcRestClient& client,
                                                               std::string name) {
  return {client, {.name = std::move(name)}};
}

// Replaces (never merges) the properties of a create builder.
template <const auto& Op>
Builder<Op> set_properties(Builder<Op> builder, const Properties& properties) {
  builder.request.properties = Properties(properties.begin(), properties.end());
  return builder;
}

inline Builder<ops::create_schema> set_create_schema_properties(Builder<ops::create_schema> builder,
                                                                const Properties& properties) {
  return set_properties(std::move(builder), properties);
}

inline Builder<ops::create_table> set_create_table_properties(Builder<ops::create_table> builder,
                                                              const Properties& properties) {
  return set_properties(std::move(builder), properties);
}

}  // namespace qb::uc
