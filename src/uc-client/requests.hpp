// Request records of the data-resource operations (catalogs, schemas,
// volumes, functions, tables, staging tables, model versions, registered
// models, temporary credentials), and the reply records only this layer
// reads. Plain text fields default to empty; optional fields are absent
// until set (an empty text counts as set).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "uc-proto/records.hpp"
#include "uc-proto/equality.hpp"

namespace qb::uc {

using Properties = rec::Map<std::string>;

// Catalogs.
struct CreateCatalogRequest {
  std::string name;
  std::optional<std::string> comment;
  // A map of text to text that is always present, unlike the optional fields; it is empty until
  // entries are added.
  Properties properties;
  std::optional<std::string> storage_root;
  std::optional<std::string> provider_name;
  std::optional<std::string> share_name;
};
// An optional flag keeps three states apart: unset, true and false. A flag that is false still
// counts as set.
struct GetCatalogRequest {
  std::string name;
  std::optional<bool> include_browse;
};
struct UpdateCatalogRequest {
  std::string name;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<std::string> new_name;
};
struct DeleteCatalogRequest {
  std::string name;
  std::optional<bool> force;
};
// Every list request carries these two fields. When it is run through PageStream, page_token is
// overwritten before each fetch, and max_results is also the stream's record budget.
struct ListCatalogsRequest {
  // Sent unchanged with every page. PageStream copies it into a 64-bit budget: with a limit of 50,
  // a first page of 50 records ends the stream, and so does a first page of 80, whose records are
  // all still handed out.
  std::optional<std::int32_t> max_results;
  // PageStream clears this for the first page and then sets it to the previous page's token, so a
  // value set here by the caller is never sent.
  std::optional<std::string> page_token;
};

// Schemas.
struct CreateSchemaRequest {
  std::string name;
  std::string catalog_name;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<std::string> storage_root;
};
// Schemas are addressed by full name everywhere except at creation, where the name and
// catalog_name are given separately.
struct GetSchemaRequest {
  std::string full_name;
};
struct UpdateSchemaRequest {
  std::string full_name;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<std::string> new_name;
};
struct DeleteSchemaRequest {
  std::string full_name;
  std::optional<bool> force;
};
struct ListSchemasRequest {
  std::string catalog_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};

// Volumes (`name` is the full name, except at creation).
struct CreateVolumeRequest {
  std::string catalog_name;
  std::string schema_name;
  std::string name;
  // An OpenEnum also keeps values that have no known name; as a query value, such a value is
  // written as its number instead.
  rec::OpenEnum<VolumeType> volume_type;
  std::optional<std::string> storage_location;
  std::optional<std::string> comment;
};
struct GetVolumeRequest {
  std::string name;
  std::optional<bool> include_browse;
};
struct UpdateVolumeRequest {
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
};
struct DeleteVolumeRequest {
  std::string name;
};
struct ListVolumesRequest {
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};

// Functions.
struct CreateFunction {
  // The JSON keys of these members come from the Describe specialization at the end of this file,
  // not from the member names.
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string data_type;
  std::string full_data_type;
  std::optional<FunctionParameterInfos> input_params;
  rec::OpenEnum<ParameterStyle> parameter_style;
  // A plain bool always has a value, so false is stated explicitly rather than left unset as the
  // optional flags are.
  bool is_deterministic = false;
  rec::OpenEnum<SqlDataAccess> sql_data_access;
  bool is_null_call = false;
  rec::OpenEnum<SecurityType> security_type;
  rec::OpenEnum<RoutineBody> routine_body;
  std::optional<std::string> routine_definition;
  std::optional<std::string> routine_body_language;
  std::optional<std::string> comment;
  Properties properties;
};
// Holds the whole function description in a single optional member.
struct CreateFunctionRequest {
  std::optional<CreateFunction> function_info;
};
struct GetFunctionRequest {
  std::string name;
};
struct UpdateFunctionRequest {
  std::string name;
  std::optional<std::string> owner;
};
struct DeleteFunctionRequest {
  std::string name;
  std::optional<bool> force;
};
struct ListFunctionsRequest {
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};

// Tables and staging tables.
struct CreateTableRequest {
  std::string name;
  std::string schema_name;
  std::string catalog_name;
  rec::OpenEnum<TableType> table_type;
  rec::OpenEnum<DataSourceFormat> data_source_format;
  std::vector<Column> columns;
  std::optional<std::string> storage_location;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<std::string> view_definition;
  std::optional<DependencyList> view_dependencies;
};
struct GetTableRequest {
  std::string full_name;
  std::optional<bool> include_delta_metadata;
  std::optional<bool> include_browse;
  std::optional<bool> include_manifest_capabilities;
};
struct GetTableExistsRequest {
  std::string full_name;
};
struct DeleteTableRequest {
  std::string full_name;
};
struct ListTablesRequest {
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_delta_metadata;
  std::optional<bool> omit_columns;
  std::optional<bool> omit_properties;
  std::optional<bool> omit_username;
  std::optional<bool> include_browse;
  std::optional<bool> include_manifest_capabilities;
};
struct CreateStagingTableRequest {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
};
// A reply record read only by this layer; table_exists stays false unless the reply sets it.
struct GetTableExistsResponse {
  bool table_exists = false;
};
// A staging table reply: the plain text fields default to empty and stage_committed to false,
// while created_by and created_at stay absent unless the reply carries them.
struct StagingTable {
  std::string id;
  std::string name;
  std::string schema_name;
  std::string catalog_name;
  std::string staging_location;
  std::optional<std::string> created_by;
  bool stage_committed = false;
  std::optional<std::int64_t> created_at;
};

// Model versions.
struct CreateModelVersionRequest {
  std::string model_name;
  std::string catalog_name;
  std::string schema_name;
  std::string source;
  std::optional<std::string> run_id;
  std::optional<std::string> comment;
};
struct GetModelVersionRequest {
  std::string full_name;
  // A version number rather than text; as a path argument, the request road writes an integer in
  // decimal, with no segment encoding.
  std::int64_t version = 0;
  std::optional<bool> include_browse;
};
struct UpdateModelVersionRequest {
  std::string full_name;
  std::int64_t version = 0;
  std::optional<std::string> comment;
};
struct FinalizeModelVersionRequest {
  std::string full_name;
  std::int64_t version = 0;
};
struct DeleteModelVersionRequest {
  std::string full_name;
  std::int64_t version = 0;
};
struct ListModelVersionsRequest {
  std::string full_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};

// Registered models.
struct CreateRegisteredModelRequest {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::string> comment;
};
struct GetRegisteredModelRequest {
  std::string full_name;
  std::optional<bool> include_browse;
};
struct UpdateRegisteredModelRequest {
  std::string full_name;
  std::optional<std::string> new_name;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
};
struct DeleteRegisteredModelRequest {
  std::string full_name;
  std::optional<bool> force;
};
// Unlike the other list requests, catalog and schema are optional here, so either can be left
// unset.
struct ListRegisteredModelsRequest {
  std::optional<std::string> catalog_name;
  std::optional<std::string> schema_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};

// Temporary credentials.
struct GenerateTemporaryTableCredentialsRequest {
  std::string table_id;
  rec::OpenEnum<GenerateTemporaryTableCredentialsRequestOperation> operation;
};
struct GenerateTemporaryVolumeCredentialsRequest {
  std::string volume_id;
  rec::OpenEnum<GenerateTemporaryVolumeCredentialsRequestOperation> operation;
};
struct GenerateTemporaryPathCredentialsRequest {
  std::string url;
  rec::OpenEnum<GenerateTemporaryPathCredentialsRequestOperation> operation;
  // Optional like the other flags, so an unset dry_run stays distinct from false.
  std::optional<bool> dry_run;
};
struct GenerateTemporaryModelVersionCredentialsRequest {
  std::string catalog_name;
  std::string schema_name;
  std::string model_name;
  std::int64_t version = 0;
  rec::OpenEnum<GenerateTemporaryModelVersionCredentialsRequestOperation> operation;
};

// List pages: the record's name (in error texts) and the key of its items.
#define QB_UC_PAGE(Spec, Item_, Name, Key)         \
  struct Spec {                                    \
    using Item = Item_;                            \
    static constexpr std::string_view name = Name; \
    static constexpr std::string_view items = Key; \
  }
// Each expansion defines a page spec: Item is the record type handed out by PageStream, name is
// the reply record's name used in error texts, and items is the JSON key of the array that holds
// the records.
QB_UC_PAGE(CatalogsPage, Catalog, "ListCatalogsResponse", "catalogs");
QB_UC_PAGE(SchemasPage, Schema, "ListSchemasResponse", "schemas");
QB_UC_PAGE(VolumesPage, Volume, "ListVolumesResponse", "volumes");
QB_UC_PAGE(FunctionsPage, Function, "ListFunctionsResponse", "functions");
QB_UC_PAGE(TablesPage, Table, "ListTablesResponse", "tables");
QB_UC_PAGE(ModelVersionsPage, ModelVersion, "ListModelVersionsResponse", "model_versions");
// The same macro split over two lines; #undef follows, so the macro exists only for these seven
// page specs.
QB_UC_PAGE(RegisteredModelsPage, RegisteredModel, "ListRegisteredModelsResponse",
           "registered_models");
#undef QB_UC_PAGE

}  // namespace qb::uc

namespace qb::rec {

// Maps each of the 16 CreateFunction members to its JSON key. A member added to the struct needs
// its own entry here to get a key.
template <>
struct Describe<uc::CreateFunction> {
  static constexpr std::string_view name = "CreateFunction";
  static constexpr auto fields = std::tuple{
      field("name", &uc::CreateFunction::name),
      field("catalog_name", &uc::CreateFunction::catalog_name),
      field("schema_name", &uc::CreateFunction::schema_name),
      field("data_type", &uc::CreateFunction::data_type),
      field("full_data_type", &uc::CreateFunction::full_data_type),
      field("input_params", &uc::CreateFunction::input_params),
      field("parameter_style", &uc::CreateFunction::parameter_style),
      field("is_deterministic", &uc::CreateFunction::is_deterministic),
      field("sql_data_access", &uc::CreateFunction::sql_data_access),
      field("is_null_call", &uc::CreateFunction::is_null_call),
      field("security_type", &uc::CreateFunction::security_type),
      field("routine_body", &uc::CreateFunction::routine_body),
      field("routine_definition", &uc::CreateFunction::routine_definition),
      field("routine_body_language", &uc::CreateFunction::routine_body_language),
      field("comment", &uc::CreateFunction::comment),
      field("properties", &uc::CreateFunction::properties),
  };
};

// Has a single entry, so table_exists is the only key this record describes.
template <>
struct Describe<uc::GetTableExistsResponse> {
  static constexpr std::string_view name = "GetTableExistsResponse";
  static constexpr auto fields = std::tuple{
      field("table_exists", &uc::GetTableExistsResponse::table_exists),
  };
};

// Lists all 8 StagingTable members under keys equal to their member names; the optional members
// created_by and created_at may be absent from a reply.
template <>
struct Describe<uc::StagingTable> {
  static constexpr std::string_view name = "StagingTable";
  static constexpr auto fields = std::tuple{
      field("id", &uc::StagingTable::id),
      field("name", &uc::StagingTable::name),
      field("schema_name", &uc::StagingTable::schema_name),
      field("catalog_name", &uc::StagingTable::catalog_name),
      field("staging_location", &uc::StagingTable::staging_location),
      field("created_by", &uc::StagingTable::created_by),
      field("stage_committed", &uc::StagingTable::stage_committed),
      field("created_at", &uc::StagingTable::created_at),
  };
};

}  // namespace qb::rec
