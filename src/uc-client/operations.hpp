// Every data-resource operation of the catalog service, one row each. The
// request road runs them; nothing else knows an operation.
#pragma once

#include "uc-client/operation.hpp"
#include "uc-client/requests.hpp"

namespace qb::uc::ops {

using rec::field;
using enum Method;

// Catalogs.
inline constexpr auto create_catalog = operation<CreateCatalogRequest, Catalog>(
    Post, "catalogs", path<CreateCatalogRequest>(), query(),
    body(field("name", &CreateCatalogRequest::name),
         field("comment", &CreateCatalogRequest::comment),
         field("properties", &CreateCatalogRequest::properties),
         field("storage_root", &CreateCatalogRequest::storage_root),
         field("provider_name", &CreateCatalogRequest::provider_name),
         field("share_name", &CreateCatalogRequest::share_name)));
// name fills the one segment of "catalogs/{}"; include_browse goes on the query by its field's
// rule, where a plain text field is always sent and an optional only when set.
inline constexpr auto get_catalog = operation<GetCatalogRequest, Catalog>(
    Get, "catalogs/{}", path(&GetCatalogRequest::name),
    query(param("include_browse", &GetCatalogRequest::include_browse)));
// name is both the path slot and the first body field; owner, comment, properties and new_name are
// left out while at their defaults, so only the fields that are set are sent.
inline constexpr auto update_catalog = operation<UpdateCatalogRequest, Catalog>(
    Patch, "catalogs/{}", path(&UpdateCatalogRequest::name), query(),
    body(field("name", &UpdateCatalogRequest::name), field("owner", &UpdateCatalogRequest::owner),
         field("comment", &UpdateCatalogRequest::comment),
         field("properties", &UpdateCatalogRequest::properties),
         field("new_name", &UpdateCatalogRequest::new_name)));
// force travels on the query, not in a body; the result type Nothing means the reply body is
// dropped unread.
inline constexpr auto delete_catalog = operation<DeleteCatalogRequest, Nothing>(
    Delete, "catalogs/{}", path(&DeleteCatalogRequest::name),
    query(param("force", &DeleteCatalogRequest::force)));
// The reply is read as ListPage<CatalogsPage>: the items under the key CatalogsPage names, plus
// next_page_token, the value for page_token on a later request.
inline constexpr auto list_catalogs = operation<ListCatalogsRequest, ListPage<CatalogsPage>>(
    Get, "catalogs", path<ListCatalogsRequest>(),
    query(param("max_results", &ListCatalogsRequest::max_results),
          param("page_token", &ListCatalogsRequest::page_token)));

// Schemas.
inline constexpr auto create_schema = operation<CreateSchemaRequest, Schema>(
    Post, "schemas", path<CreateSchemaRequest>(), query(),
    body(field("name", &CreateSchemaRequest::name),
         field("catalog_name", &CreateSchemaRequest::catalog_name),
         field("comment", &CreateSchemaRequest::comment),
         field("properties", &CreateSchemaRequest::properties),
         field("storage_root", &CreateSchemaRequest::storage_root)));
// full_name stays inside one segment, so a name "main.sales" gives "schemas/main.sales"; the row
// passes no query or body, which leaves both at their empty defaults.
inline constexpr auto get_schema =
    operation<GetSchemaRequest, Schema>(Get, "schemas/{}", path(&GetSchemaRequest::full_name));
// As in update_catalog, the path field full_name is repeated in the body, followed by comment,
// properties and new_name, each skipped while it holds its default.
inline constexpr auto update_schema = operation<UpdateSchemaRequest, Schema>(
    Patch, "schemas/{}", path(&UpdateSchemaRequest::full_name), query(),
    body(field("full_name", &UpdateSchemaRequest::full_name),
         field("comment", &UpdateSchemaRequest::comment),
         field("properties", &UpdateSchemaRequest::properties),
         field("new_name", &UpdateSchemaRequest::new_name)));
// force goes on the query, as in delete_catalog; the reply is dropped unread.
inline constexpr auto delete_schema = operation<DeleteSchemaRequest, Nothing>(
    Delete, "schemas/{}", path(&DeleteSchemaRequest::full_name),
    query(param("force", &DeleteSchemaRequest::force)));
// There is no path slot: catalog_name travels as a query parameter next to the paging pair and
// include_browse.
inline constexpr auto list_schemas = operation<ListSchemasRequest, ListPage<SchemasPage>>(
    Get, "schemas", path<ListSchemasRequest>(),
    query(param("catalog_name", &ListSchemasRequest::catalog_name),
          param("max_results", &ListSchemasRequest::max_results),
          param("page_token", &ListSchemasRequest::page_token),
          param("include_browse", &ListSchemasRequest::include_browse)));

// Volumes.
inline constexpr auto create_volume = operation<CreateVolumeRequest, Volume>(
    Post, "volumes", path<CreateVolumeRequest>(), query(),
    body(field("catalog_name", &CreateVolumeRequest::catalog_name),
         field("schema_name", &CreateVolumeRequest::schema_name),
         field("name", &CreateVolumeRequest::name),
         field("volume_type", &CreateVolumeRequest::volume_type),
         field("storage_location", &CreateVolumeRequest::storage_location),
         field("comment", &CreateVolumeRequest::comment)));
// Same shape as get_catalog: one path segment from name plus include_browse on the query.
inline constexpr auto get_volume = operation<GetVolumeRequest, Volume>(
    Get, "volumes/{}", path(&GetVolumeRequest::name),
    query(param("include_browse", &GetVolumeRequest::include_browse)));
// The body order is name, new_name, comment, owner; each field is written under its own name and
// skipped while it holds its default.
inline constexpr auto update_volume = operation<UpdateVolumeRequest, Volume>(
    Patch, "volumes/{}", path(&UpdateVolumeRequest::name), query(),
    body(field("name", &UpdateVolumeRequest::name),
         field("new_name", &UpdateVolumeRequest::new_name),
         field("comment", &UpdateVolumeRequest::comment),
         field("owner", &UpdateVolumeRequest::owner)));
// Unlike delete_catalog and delete_schema, this row has no query, so no force parameter can be
// sent.
inline constexpr auto delete_volume =
    operation<DeleteVolumeRequest, Nothing>(Delete, "volumes/{}", path(&DeleteVolumeRequest::name));
// Catalog and schema names narrow the list through the query, with no path slot; optional
// parameters among the five are appended only when set.
inline constexpr auto list_volumes = operation<ListVolumesRequest, ListPage<VolumesPage>>(
    Get, "volumes", path<ListVolumesRequest>(),
    query(param("catalog_name", &ListVolumesRequest::catalog_name),
          param("schema_name", &ListVolumesRequest::schema_name),
          param("max_results", &ListVolumesRequest::max_results),
          param("page_token", &ListVolumesRequest::page_token),
          param("include_browse", &ListVolumesRequest::include_browse)));

// Functions.
inline constexpr auto create_function = operation<CreateFunctionRequest, Function>(
    Post, "functions", path<CreateFunctionRequest>(), query(),
    body(field("function_info", &CreateFunctionRequest::function_info)));
// A single path slot and the default query and body, so the request is a bare GET of
// "functions/{}".
inline constexpr auto get_function =
    operation<GetFunctionRequest, Function>(Get, "functions/{}", path(&GetFunctionRequest::name));
// Only name and owner are written into the body; name also fills the path segment.
inline constexpr auto update_function = operation<UpdateFunctionRequest, Function>(
    Patch, "functions/{}", path(&UpdateFunctionRequest::name), query(),
    body(field("name", &UpdateFunctionRequest::name),
         field("owner", &UpdateFunctionRequest::owner)));
// force goes on the query; Nothing as the result means the reply is not read.
inline constexpr auto delete_function = operation<DeleteFunctionRequest, Nothing>(
    Delete, "functions/{}", path(&DeleteFunctionRequest::name),
    query(param("force", &DeleteFunctionRequest::force)));
// The same five query parameters as list_volumes, with the reply read into
// ListPage<FunctionsPage>.
inline constexpr auto list_functions = operation<ListFunctionsRequest, ListPage<FunctionsPage>>(
    Get, "functions", path<ListFunctionsRequest>(),
    query(param("catalog_name", &ListFunctionsRequest::catalog_name),
          param("schema_name", &ListFunctionsRequest::schema_name),
          param("max_results", &ListFunctionsRequest::max_results),
          param("page_token", &ListFunctionsRequest::page_token),
          param("include_browse", &ListFunctionsRequest::include_browse)));

// Tables and staging tables.
inline constexpr auto create_table = operation<CreateTableRequest, Table>(
    Post, "tables", path<CreateTableRequest>(), query(),
    body(field("name", &CreateTableRequest::name),
         field("schema_name", &CreateTableRequest::schema_name),
         field("catalog_name", &CreateTableRequest::catalog_name),
         field("table_type", &CreateTableRequest::table_type),
         field("data_source_format", &CreateTableRequest::data_source_format),
         field("columns", &CreateTableRequest::columns),
         field("storage_location", &CreateTableRequest::storage_location),
         field("comment", &CreateTableRequest::comment),
         field("properties", &CreateTableRequest::properties),
         field("view_definition", &CreateTableRequest::view_definition),
         field("view_dependencies", &CreateTableRequest::view_dependencies)));
// Three flags go on the query next to the full_name path slot; this row has no body, so none of
// them can be sent any other way.
inline constexpr auto get_table = operation<GetTableRequest, Table>(
    Get, "tables/{}", path(&GetTableRequest::full_name),
    query(param("include_delta_metadata", &GetTableRequest::include_delta_metadata),
          param("include_browse", &GetTableRequest::include_browse),
          param("include_manifest_capabilities", &GetTableRequest::include_manifest_capabilities)));
// The "{}" sits between "tables/" and "/exists", so "main.s.t" gives "tables/main.s.t/exists"; the
// reply is read as GetTableExistsResponse rather than as a Table.
inline constexpr auto get_table_exists = operation<GetTableExistsRequest, GetTableExistsResponse>(
    Get, "tables/{}/exists", path(&GetTableExistsRequest::full_name));
// There are no query parameters, so unlike several other deletes there is no force flag.
inline constexpr auto delete_table = operation<DeleteTableRequest, Nothing>(
    Delete, "tables/{}", path(&DeleteTableRequest::full_name));
// Ten query parameters and no path slot, so the URL is "tables" plus whichever parameters are
// sent; each follows the query rule for its field's type.
inline constexpr auto list_tables = operation<ListTablesRequest, ListPage<TablesPage>>(
    Get, "tables", path<ListTablesRequest>(),
    query(
        param("catalog_name", &ListTablesRequest::catalog_name),
        param("schema_name", &ListTablesRequest::schema_name),
        param("max_results", &ListTablesRequest::max_results),
        param("page_token", &ListTablesRequest::page_token),
        param("include_delta_metadata", &ListTablesRequest::include_delta_metadata),
        param("omit_columns", &ListTablesRequest::omit_columns),
        param("omit_properties", &ListTablesRequest::omit_properties),
        param("omit_username", &ListTablesRequest::omit_username),
        param("include_browse", &ListTablesRequest::include_browse),
        param("include_manifest_capabilities", &ListTablesRequest::include_manifest_capabilities)));
// Posts to "staging-tables" with just the three naming fields in the body and reads the reply as a
// StagingTable.
inline constexpr auto create_staging_table = operation<CreateStagingTableRequest, StagingTable>(
    Post, "staging-tables", path<CreateStagingTableRequest>(), query(),
    body(field("name", &CreateStagingTableRequest::name),
         field("catalog_name", &CreateStagingTableRequest::catalog_name),
         field("schema_name", &CreateStagingTableRequest::schema_name)));

// Model versions.
inline constexpr auto create_model_version = operation<CreateModelVersionRequest, ModelVersion>(
    Post, "models/versions", path<CreateModelVersionRequest>(), query(),
    body(field("model_name", &CreateModelVersionRequest::model_name),
         field("catalog_name", &CreateModelVersionRequest::catalog_name),
         field("schema_name", &CreateModelVersionRequest::schema_name),
         field("source", &CreateModelVersionRequest::source),
         field("run_id", &CreateModelVersionRequest::run_id),
         field("comment", &CreateModelVersionRequest::comment)));
// Two slots are filled in order by full_name and version; for "main.ml.model" and version 3 the
// path is "models/main.ml.model/versions/3".
inline constexpr auto get_model_version = operation<GetModelVersionRequest, ModelVersion>(
    Get, "models/{}/versions/{}",
    path(&GetModelVersionRequest::full_name, &GetModelVersionRequest::version),
    query(param("include_browse", &GetModelVersionRequest::include_browse)));
// Both path fields are also written into the body, followed by comment, which is left out while it
// holds its default.
inline constexpr auto update_model_version = operation<UpdateModelVersionRequest, ModelVersion>(
    Patch, "models/{}/versions/{}",
    path(&UpdateModelVersionRequest::full_name, &UpdateModelVersionRequest::version), query(),
    body(field("full_name", &UpdateModelVersionRequest::full_name),
         field("version", &UpdateModelVersionRequest::version),
         field("comment", &UpdateModelVersionRequest::comment)));
// The "/finalize" suffix follows the version slot; the body repeats only full_name and version.
inline constexpr auto finalize_model_version = operation<FinalizeModelVersionRequest, ModelVersion>(
    Patch, "models/{}/versions/{}/finalize",
    path(&FinalizeModelVersionRequest::full_name, &FinalizeModelVersionRequest::version), query(),
    body(field("full_name", &FinalizeModelVersionRequest::full_name),
         field("version", &FinalizeModelVersionRequest::version)));
// Two path slots and nothing else; the reply is dropped unread.
inline constexpr auto delete_model_version = operation<DeleteModelVersionRequest, Nothing>(
    Delete, "models/{}/versions/{}",
    path(&DeleteModelVersionRequest::full_name, &DeleteModelVersionRequest::version));
// One slot for the model's full_name in "models/{}/versions"; paging and include_browse go on the
// query.
inline constexpr auto list_model_versions =
    operation<ListModelVersionsRequest, ListPage<ModelVersionsPage>>(
        Get, "models/{}/versions", path(&ListModelVersionsRequest::full_name),
        query(param("max_results", &ListModelVersionsRequest::max_results),
              param("page_token", &ListModelVersionsRequest::page_token),
              param("include_browse", &ListModelVersionsRequest::include_browse)));

// Registered models.
inline constexpr auto create_registered_model =
    operation<CreateRegisteredModelRequest, RegisteredModel>(
        Post, "models", path<CreateRegisteredModelRequest>(), query(),
        body(field("name", &CreateRegisteredModelRequest::name),
             field("catalog_name", &CreateRegisteredModelRequest::catalog_name),
             field("schema_name", &CreateRegisteredModelRequest::schema_name),
             field("comment", &CreateRegisteredModelRequest::comment)));
// This row shares "models/{}" with update and delete; the method alone tells the three rows apart.
inline constexpr auto get_registered_model = operation<GetRegisteredModelRequest, RegisteredModel>(
    Get, "models/{}", path(&GetRegisteredModelRequest::full_name),
    query(param("include_browse", &GetRegisteredModelRequest::include_browse)));
// The body carries full_name, new_name, comment and owner in that order; full_name also fills the
// one path slot, and fields that are not set are not written.
inline constexpr auto update_registered_model =
    operation<UpdateRegisteredModelRequest, RegisteredModel>(
        Patch, "models/{}", path(&UpdateRegisteredModelRequest::full_name), query(),
        body(field("full_name", &UpdateRegisteredModelRequest::full_name),
             field("new_name", &UpdateRegisteredModelRequest::new_name),
             field("comment", &UpdateRegisteredModelRequest::comment),
             field("owner", &UpdateRegisteredModelRequest::owner)));
// force goes on the query, as for catalogs, schemas and functions.
inline constexpr auto delete_registered_model = operation<DeleteRegisteredModelRequest, Nothing>(
    Delete, "models/{}", path(&DeleteRegisteredModelRequest::full_name),
    query(param("force", &DeleteRegisteredModelRequest::force)));
// There is no path slot; catalog_name and schema_name narrow the list on the query, with the
// paging pair and include_browse after them.
inline constexpr auto list_registered_models =
    operation<ListRegisteredModelsRequest, ListPage<RegisteredModelsPage>>(
        Get, "models", path<ListRegisteredModelsRequest>(),
        query(param("catalog_name", &ListRegisteredModelsRequest::catalog_name),
              param("schema_name", &ListRegisteredModelsRequest::schema_name),
              param("max_results", &ListRegisteredModelsRequest::max_results),
              param("page_token", &ListRegisteredModelsRequest::page_token),
              param("include_browse", &ListRegisteredModelsRequest::include_browse)));

// Temporary credentials, as bare requests (failures classified by status).
inline constexpr auto generate_temporary_table_credentials =
    operation<GenerateTemporaryTableCredentialsRequest, TemporaryCredential>(
        Post, "temporary-table-credentials", path<GenerateTemporaryTableCredentialsRequest>(),
        query(),
        body(field("table_id", &GenerateTemporaryTableCredentialsRequest::table_id),
             field("operation", &GenerateTemporaryTableCredentialsRequest::operation)));
// The same shape as the table credentials row, with volume_id in place of table_id; no mode is
// given, so it is sent with SendMode::Classifying and its failures go through
// uc_error_from_http_error.
inline constexpr auto generate_temporary_volume_credentials =
    operation<GenerateTemporaryVolumeCredentialsRequest, TemporaryCredential>(
        Post, "temporary-volume-credentials", path<GenerateTemporaryVolumeCredentialsRequest>(),
        query(),
        body(field("volume_id", &GenerateTemporaryVolumeCredentialsRequest::volume_id),
             field("operation", &GenerateTemporaryVolumeCredentialsRequest::operation)));
// Adds dry_run after url and operation in the body; like each credentials row here, it has no path
// fields and uses the classifying send mode.
inline constexpr auto generate_temporary_path_credentials =
    operation<GenerateTemporaryPathCredentialsRequest, TemporaryCredential>(
        Post, "temporary-path-credentials", path<GenerateTemporaryPathCredentialsRequest>(),
        query(),
        body(field("url", &GenerateTemporaryPathCredentialsRequest::url),
             field("operation", &GenerateTemporaryPathCredentialsRequest::operation),
             field("dry_run", &GenerateTemporaryPathCredentialsRequest::dry_run)));
// The model version is addressed entirely in the body, by catalog, schema and model names and
// version, rather than through path slots.
inline constexpr auto generate_temporary_model_version_credentials =
    operation<GenerateTemporaryModelVersionCredentialsRequest, TemporaryCredential>(
        Post, "temporary-model-version-credentials",
        path<GenerateTemporaryModelVersionCredentialsRequest>(), query(),
        body(field("catalog_name", &GenerateTemporaryModelVersionCredentialsRequest::catalog_name),
             field("schema_name", &GenerateTemporaryModelVersionCredentialsRequest::schema_name),
             field("model_name", &GenerateTemporaryModelVersionCredentialsRequest::model_name),
             field("version", &GenerateTemporaryModelVersionCredentialsRequest::version),
             field("operation", &GenerateTemporaryModelVersionCredentialsRequest::operation)));

}  // namespace qb::uc::ops
