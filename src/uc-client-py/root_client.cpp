// UnityCatalogClient: list and create operations of every resource, model
// versions, entity tag assignments, the temporary credential operations, and
// the accessors of the eighteen resource clients, in method-table order.
#include "uc-client-py/accessors.hpp"
#include "uc-client-py/classes/classes.hpp"
#include "uc-client-py/frame.hpp"
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {
namespace {

using Root = UnityCatalogClient;
using enum Resource;
namespace ops = uc::ops;
using namespace uc;  // request records

// Every row below passes NoFill and uses its identifier as its Python name. Each req or opt entry
// pairs a keyword string with the request-record member it fills, and the strings repeat the
// member names. Listing agent skills needs the catalog and schema that hold them, with max_results
// and include_browse as opt entries.
UC_ROW(Root, list_agent_skills, "list_agent_skills", ops::list_agent_skills, NoFill,
       req("catalog_name", &ListAgentSkillsRequest::catalog_name),
       req("schema_name", &ListAgentSkillsRequest::schema_name),
       opt("max_results", &ListAgentSkillsRequest::max_results),
       opt("include_browse", &ListAgentSkillsRequest::include_browse));
// Besides the catalog, schema and skill name, agent_skill_type is a req entry. The storage
// location, description, license, allowed tools, metadata and comment are opt.
UC_ROW(Root, create_agent_skill, "create_agent_skill", ops::create_agent_skill, NoFill,
       req("catalog_name", &CreateAgentSkillRequest::catalog_name),
       req("schema_name", &CreateAgentSkillRequest::schema_name),
       req("name", &CreateAgentSkillRequest::name),
       req("agent_skill_type", &CreateAgentSkillRequest::agent_skill_type),
       opt("storage_location", &CreateAgentSkillRequest::storage_location),
       opt("description", &CreateAgentSkillRequest::description),
       opt("license", &CreateAgentSkillRequest::license),
       opt("allowed_tools", &CreateAgentSkillRequest::allowed_tools),
       opt("metadata", &CreateAgentSkillRequest::metadata),
       opt("comment", &CreateAgentSkillRequest::comment));
// This row has the same shape as list_agent_skills: catalog and schema are req, and max_results
// and include_browse are opt.
UC_ROW(Root, list_agents, "list_agents", ops::list_agents, NoFill,
       req("catalog_name", &ListAgentsRequest::catalog_name),
       req("schema_name", &ListAgentsRequest::schema_name),
       opt("max_results", &ListAgentsRequest::max_results),
       opt("include_browse", &ListAgentsRequest::include_browse));
// An agent needs its invocation_protocol and endpoint as req entries on top of the three names.
// Description, capabilities, input_schema and comment are opt.
UC_ROW(Root, create_agent, "create_agent", ops::create_agent, NoFill,
       req("catalog_name", &CreateAgentRequest::catalog_name),
       req("schema_name", &CreateAgentRequest::schema_name), req("name", &CreateAgentRequest::name),
       req("invocation_protocol", &CreateAgentRequest::invocation_protocol),
       req("endpoint", &CreateAgentRequest::endpoint),
       opt("description", &CreateAgentRequest::description),
       opt("capabilities", &CreateAgentRequest::capabilities),
       opt("input_schema", &CreateAgentRequest::input_schema),
       opt("comment", &CreateAgentRequest::comment));
// Catalogs are listed with no parent names, so max_results is the only entry.
UC_ROW(Root, list_catalogs, "list_catalogs", ops::list_catalogs, NoFill,
       opt("max_results", &ListCatalogsRequest::max_results));
// Only the name is req. provider_name and share_name sit beside storage_root as opt entries, and
// nothing in this row requires them together.
UC_ROW(Root, create_catalog, "create_catalog", ops::create_catalog, NoFill,
       req("name", &CreateCatalogRequest::name), opt("comment", &CreateCatalogRequest::comment),
       opt("properties", &CreateCatalogRequest::properties),
       opt("storage_root", &CreateCatalogRequest::storage_root),
       opt("provider_name", &CreateCatalogRequest::provider_name),
       opt("share_name", &CreateCatalogRequest::share_name));
// Like catalogs, connections are listed with max_results alone.
UC_ROW(Root, list_connections, "list_connections", ops::list_connections, NoFill,
       opt("max_results", &ListConnectionsRequest::max_results));
// A connection needs its connection_type and its options as req entries; comment, properties and
// read_only are opt.
UC_ROW(Root, create_connection, "create_connection", ops::create_connection, NoFill,
       req("name", &CreateConnectionRequest::name),
       req("connection_type", &CreateConnectionRequest::connection_type),
       req("options", &CreateConnectionRequest::options),
       opt("comment", &CreateConnectionRequest::comment),
       opt("properties", &CreateConnectionRequest::properties),
       opt("read_only", &CreateConnectionRequest::read_only));
// purpose is an opt filter beside max_results, so this row has no req entry.
UC_ROW(Root, list_credentials, "list_credentials", ops::list_credentials, NoFill,
       opt("purpose", &ListCredentialsRequest::purpose),
       opt("max_results", &ListCredentialsRequest::max_results));
// name and purpose are req. The Azure, AWS and GCP identity fields are all opt, and no entry in
// this row requires any one of them.
UC_ROW(Root, create_credential, "create_credential", ops::create_credential, NoFill,
       req("name", &CreateCredentialRequest::name),
       req("purpose", &CreateCredentialRequest::purpose),
       opt("comment", &CreateCredentialRequest::comment),
       opt("read_only", &CreateCredentialRequest::read_only),
       opt("skip_validation", &CreateCredentialRequest::skip_validation),
       opt("azure_service_principal", &CreateCredentialRequest::azure_service_principal),
       opt("azure_managed_identity", &CreateCredentialRequest::azure_managed_identity),
       opt("azure_storage_key", &CreateCredentialRequest::azure_storage_key),
       opt("aws_iam_role", &CreateCredentialRequest::aws_iam_role),
       opt("databricks_gcp_service_account",
           &CreateCredentialRequest::databricks_gcp_service_account));
// Tag assignments are listed per entity, named by entity_type and entity_name. This is the only
// list row with a page_token entry.
UC_ROW(Root, list_entity_tag_assignments, "list_entity_tag_assignments",
       ops::list_entity_tag_assignments, NoFill,
       req("entity_type", &ListEntityTagAssignmentsRequest::entity_type),
       req("entity_name", &ListEntityTagAssignmentsRequest::entity_name),
       opt("max_results", &ListEntityTagAssignmentsRequest::max_results),
       opt("page_token", &ListEntityTagAssignmentsRequest::page_token));
// Creating an assignment takes one req tag_assignment record rather than separate fields.
UC_ROW(Root, create_entity_tag_assignment, "create_entity_tag_assignment",
       ops::create_entity_tag_assignment, NoFill,
       req("tag_assignment", &CreateEntityTagAssignmentRequest::tag_assignment));
// A single assignment is addressed by entity_type, entity_name and tag_key, the same three req
// keys that the update and delete rows use.
UC_ROW(Root, get_entity_tag_assignment, "get_entity_tag_assignment", ops::get_entity_tag_assignment,
       NoFill, req("entity_type", &GetEntityTagAssignmentRequest::entity_type),
       req("entity_name", &GetEntityTagAssignmentRequest::entity_name),
       req("tag_key", &GetEntityTagAssignmentRequest::tag_key));
// Update adds the replacement tag_assignment as req and update_mask as opt.
UC_ROW(Root, update_entity_tag_assignment, "update_entity_tag_assignment",
       ops::update_entity_tag_assignment, NoFill,
       req("entity_type", &UpdateEntityTagAssignmentRequest::entity_type),
       req("entity_name", &UpdateEntityTagAssignmentRequest::entity_name),
       req("tag_key", &UpdateEntityTagAssignmentRequest::tag_key),
       req("tag_assignment", &UpdateEntityTagAssignmentRequest::tag_assignment),
       opt("update_mask", &UpdateEntityTagAssignmentRequest::update_mask));
// Delete takes only the three addressing keys.
UC_ROW(Root, delete_entity_tag_assignment, "delete_entity_tag_assignment",
       ops::delete_entity_tag_assignment, NoFill,
       req("entity_type", &DeleteEntityTagAssignmentRequest::entity_type),
       req("entity_name", &DeleteEntityTagAssignmentRequest::entity_name),
       req("tag_key", &DeleteEntityTagAssignmentRequest::tag_key));
// Listing external locations takes only opt entries.
UC_ROW(Root, list_external_locations, "list_external_locations", ops::list_external_locations,
       NoFill, opt("max_results", &ListExternalLocationsRequest::max_results),
       opt("include_browse", &ListExternalLocationsRequest::include_browse));
// A location needs its name, its url and the credential_name it uses; read_only, comment and
// skip_validation are opt.
UC_ROW(Root, create_external_location, "create_external_location", ops::create_external_location,
       NoFill, req("name", &CreateExternalLocationRequest::name),
       req("url", &CreateExternalLocationRequest::url),
       req("credential_name", &CreateExternalLocationRequest::credential_name),
       opt("read_only", &CreateExternalLocationRequest::read_only),
       opt("comment", &CreateExternalLocationRequest::comment),
       opt("skip_validation", &CreateExternalLocationRequest::skip_validation));
// Functions, like tables and volumes, are listed inside one catalog and schema, both req.
UC_ROW(Root, list_functions, "list_functions", ops::list_functions, NoFill,
       req("catalog_name", &ListFunctionsRequest::catalog_name),
       req("schema_name", &ListFunctionsRequest::schema_name),
       opt("max_results", &ListFunctionsRequest::max_results),
       opt("include_browse", &ListFunctionsRequest::include_browse));
// Creating a function takes one req function_info record.
UC_ROW(Root, create_function, "create_function", ops::create_function, NoFill,
       req("function_info", &CreateFunctionRequest::function_info));
// Model versions are addressed here through the model's full_name. The create_model_version row
// below instead takes model_name, catalog_name and schema_name separately.
UC_ROW(Root, list_model_versions, "list_model_versions", ops::list_model_versions, NoFill,
       req("full_name", &ListModelVersionsRequest::full_name),
       opt("max_results", &ListModelVersionsRequest::max_results),
       opt("include_browse", &ListModelVersionsRequest::include_browse));
// source is req alongside the three names; run_id and comment are opt.
UC_ROW(Root, create_model_version, "create_model_version", ops::create_model_version, NoFill,
       req("model_name", &CreateModelVersionRequest::model_name),
       req("catalog_name", &CreateModelVersionRequest::catalog_name),
       req("schema_name", &CreateModelVersionRequest::schema_name),
       req("source", &CreateModelVersionRequest::source),
       opt("run_id", &CreateModelVersionRequest::run_id),
       opt("comment", &CreateModelVersionRequest::comment));
// The get, update, delete and finalize rows all name a version by full_name plus version, both
// req.
UC_ROW(Root, get_model_version, "get_model_version", ops::get_model_version, NoFill,
       req("full_name", &GetModelVersionRequest::full_name),
       req("version", &GetModelVersionRequest::version),
       opt("include_browse", &GetModelVersionRequest::include_browse));
// comment is the only field that update can change through this row.
UC_ROW(Root, update_model_version, "update_model_version", ops::update_model_version, NoFill,
       req("full_name", &UpdateModelVersionRequest::full_name),
       req("version", &UpdateModelVersionRequest::version),
       opt("comment", &UpdateModelVersionRequest::comment));
// Delete takes the two addressing keys and nothing else.
UC_ROW(Root, delete_model_version, "delete_model_version", ops::delete_model_version, NoFill,
       req("full_name", &DeleteModelVersionRequest::full_name),
       req("version", &DeleteModelVersionRequest::version));
// Finalize takes the same two keys as delete.
UC_ROW(Root, finalize_model_version, "finalize_model_version", ops::finalize_model_version, NoFill,
       req("full_name", &FinalizeModelVersionRequest::full_name),
       req("version", &FinalizeModelVersionRequest::version));
// Providers are listed with max_results only.
UC_ROW(Root, list_providers, "list_providers", ops::list_providers, NoFill,
       opt("max_results", &ListProvidersRequest::max_results));
// name and authentication_type are req. owner is opt here, while the create_recipient row makes
// owner req.
UC_ROW(Root, create_provider, "create_provider", ops::create_provider, NoFill,
       req("name", &CreateProviderRequest::name),
       req("authentication_type", &CreateProviderRequest::authentication_type),
       opt("owner", &CreateProviderRequest::owner), opt("comment", &CreateProviderRequest::comment),
       opt("recipient_profile_str", &CreateProviderRequest::recipient_profile_str),
       opt("properties", &CreateProviderRequest::properties));
// Recipients are listed with max_results only.
UC_ROW(Root, list_recipients, "list_recipients", ops::list_recipients, NoFill,
       opt("max_results", &ListRecipientsRequest::max_results));
// A recipient needs name, authentication_type and owner; comment, properties and expiration_time
// are opt.
UC_ROW(Root, create_recipient, "create_recipient", ops::create_recipient, NoFill,
       req("name", &CreateRecipientRequest::name),
       req("authentication_type", &CreateRecipientRequest::authentication_type),
       req("owner", &CreateRecipientRequest::owner),
       opt("comment", &CreateRecipientRequest::comment),
       opt("properties", &CreateRecipientRequest::properties),
       opt("expiration_time", &CreateRecipientRequest::expiration_time));
// Unlike the table, volume and function lists, catalog_name and schema_name are opt here.
UC_ROW(Root, list_registered_models, "list_registered_models", ops::list_registered_models, NoFill,
       opt("catalog_name", &ListRegisteredModelsRequest::catalog_name),
       opt("schema_name", &ListRegisteredModelsRequest::schema_name),
       opt("max_results", &ListRegisteredModelsRequest::max_results),
       opt("include_browse", &ListRegisteredModelsRequest::include_browse));
// A registered model needs its name, catalog_name and schema_name; comment is opt.
UC_ROW(Root, create_registered_model, "create_registered_model", ops::create_registered_model,
       NoFill, req("name", &CreateRegisteredModelRequest::name),
       req("catalog_name", &CreateRegisteredModelRequest::catalog_name),
       req("schema_name", &CreateRegisteredModelRequest::schema_name),
       opt("comment", &CreateRegisteredModelRequest::comment));
// Schemas are listed inside one catalog, so catalog_name is req.
UC_ROW(Root, list_schemas, "list_schemas", ops::list_schemas, NoFill,
       req("catalog_name", &ListSchemasRequest::catalog_name),
       opt("max_results", &ListSchemasRequest::max_results),
       opt("include_browse", &ListSchemasRequest::include_browse));
// name and catalog_name are req; comment, properties and storage_root are opt.
UC_ROW(Root, create_schema, "create_schema", ops::create_schema, NoFill,
       req("name", &CreateSchemaRequest::name),
       req("catalog_name", &CreateSchemaRequest::catalog_name),
       opt("comment", &CreateSchemaRequest::comment),
       opt("properties", &CreateSchemaRequest::properties),
       opt("storage_root", &CreateSchemaRequest::storage_root));
// Secrets are listed with max_results only.
UC_ROW(Root, list_secrets, "list_secrets", ops::list_secrets, NoFill,
       opt("max_results", &ListSecretsRequest::max_results));
// values is req along with the name, and comment is the only opt entry.
UC_ROW(Root, create_secret, "create_secret", ops::create_secret, NoFill,
       req("name", &CreateSecretRequest::name), req("values", &CreateSecretRequest::values),
       opt("comment", &CreateSecretRequest::comment));
// Shares are listed with max_results only.
UC_ROW(Root, list_shares, "list_shares", ops::list_shares, NoFill,
       opt("max_results", &ListSharesRequest::max_results));
// A share needs only its name, with comment as the single opt entry.
UC_ROW(Root, create_share, "create_share", ops::create_share, NoFill,
       req("name", &CreateShareRequest::name), opt("comment", &CreateShareRequest::comment));
// Staging tables have this create row but no list row. name, catalog_name and schema_name are all
// req.
UC_ROW(Root, create_staging_table, "create_staging_table", ops::create_staging_table, NoFill,
       req("name", &CreateStagingTableRequest::name),
       req("catalog_name", &CreateStagingTableRequest::catalog_name),
       req("schema_name", &CreateStagingTableRequest::schema_name));
// Beyond the two req parent names, seven opt entries shape the listing: max_results,
// include_delta_metadata, the three omit flags, include_browse and include_manifest_capabilities.
UC_ROW(Root, list_tables, "list_tables", ops::list_tables, NoFill,
       req("catalog_name", &ListTablesRequest::catalog_name),
       req("schema_name", &ListTablesRequest::schema_name),
       opt("max_results", &ListTablesRequest::max_results),
       opt("include_delta_metadata", &ListTablesRequest::include_delta_metadata),
       opt("omit_columns", &ListTablesRequest::omit_columns),
       opt("omit_properties", &ListTablesRequest::omit_properties),
       opt("omit_username", &ListTablesRequest::omit_username),
       opt("include_browse", &ListTablesRequest::include_browse),
       opt("include_manifest_capabilities", &ListTablesRequest::include_manifest_capabilities));
// Five entries are req: name, schema_name, catalog_name, table_type and data_source_format.
// Columns, storage location, comment, properties and the two view fields are opt.
UC_ROW(Root, create_table, "create_table", ops::create_table, NoFill,
       req("name", &CreateTableRequest::name), req("schema_name", &CreateTableRequest::schema_name),
       req("catalog_name", &CreateTableRequest::catalog_name),
       req("table_type", &CreateTableRequest::table_type),
       req("data_source_format", &CreateTableRequest::data_source_format),
       opt("columns", &CreateTableRequest::columns),
       opt("storage_location", &CreateTableRequest::storage_location),
       opt("comment", &CreateTableRequest::comment),
       opt("properties", &CreateTableRequest::properties),
       opt("view_definition", &CreateTableRequest::view_definition),
       opt("view_dependencies", &CreateTableRequest::view_dependencies));
// Tag policies are listed with max_results only.
UC_ROW(Root, list_tag_policies, "list_tag_policies", ops::list_tag_policies, NoFill,
       opt("max_results", &ListTagPoliciesRequest::max_results));
// Creating a tag policy takes one req tag_policy record.
UC_ROW(Root, create_tag_policy, "create_tag_policy", ops::create_tag_policy, NoFill,
       req("tag_policy", &CreateTagPolicyRequest::tag_policy));
// Each of the four temporary-credential rows requires an operation. The table and volume rows
// address their object by id rather than by name.
UC_ROW(Root, generate_temporary_table_credentials, "generate_temporary_table_credentials",
       ops::generate_temporary_table_credentials, NoFill,
       req("table_id", &GenerateTemporaryTableCredentialsRequest::table_id),
       req("operation", &GenerateTemporaryTableCredentialsRequest::operation));
// A path is addressed by its url, and dry_run is the only opt entry among the four credential
// rows.
UC_ROW(Root, generate_temporary_path_credentials, "generate_temporary_path_credentials",
       ops::generate_temporary_path_credentials, NoFill,
       req("url", &GenerateTemporaryPathCredentialsRequest::url),
       req("operation", &GenerateTemporaryPathCredentialsRequest::operation),
       opt("dry_run", &GenerateTemporaryPathCredentialsRequest::dry_run));
// volume_id plays the same part here that table_id plays in the table row.
UC_ROW(Root, generate_temporary_volume_credentials, "generate_temporary_volume_credentials",
       ops::generate_temporary_volume_credentials, NoFill,
       req("volume_id", &GenerateTemporaryVolumeCredentialsRequest::volume_id),
       req("operation", &GenerateTemporaryVolumeCredentialsRequest::operation));
// A model version is addressed here by catalog, schema, model name and version, all req, rather
// than by the full_name that the model-version rows use.
UC_ROW(Root, generate_temporary_model_version_credentials,
       "generate_temporary_model_version_credentials",
       ops::generate_temporary_model_version_credentials, NoFill,
       req("catalog_name", &GenerateTemporaryModelVersionCredentialsRequest::catalog_name),
       req("schema_name", &GenerateTemporaryModelVersionCredentialsRequest::schema_name),
       req("model_name", &GenerateTemporaryModelVersionCredentialsRequest::model_name),
       req("version", &GenerateTemporaryModelVersionCredentialsRequest::version),
       req("operation", &GenerateTemporaryModelVersionCredentialsRequest::operation));
// Volumes are listed inside one catalog and schema, both req.
UC_ROW(Root, list_volumes, "list_volumes", ops::list_volumes, NoFill,
       req("catalog_name", &ListVolumesRequest::catalog_name),
       req("schema_name", &ListVolumesRequest::schema_name),
       opt("max_results", &ListVolumesRequest::max_results),
       opt("include_browse", &ListVolumesRequest::include_browse));
// A volume needs its three names and its volume_type; storage_location and comment are opt.
UC_ROW(Root, create_volume, "create_volume", ops::create_volume, NoFill,
       req("catalog_name", &CreateVolumeRequest::catalog_name),
       req("schema_name", &CreateVolumeRequest::schema_name),
       req("name", &CreateVolumeRequest::name),
       req("volume_type", &CreateVolumeRequest::volume_type),
       opt("storage_location", &CreateVolumeRequest::storage_location),
       opt("comment", &CreateVolumeRequest::comment));

// Each accessor lists the names it takes after its Python name. Agent skills, agents, functions,
// registered models, tables and volumes take a catalog, a schema and their own name.
UC_ACCESSOR(Root, agent_skill, AgentSkill, "agent_skill", "catalog_name", "schema_name",
            "agent_skill_name");
UC_ACCESSOR(Root, agent, Agent, "agent", "catalog_name", "schema_name", "agent_name");
// Catalogs, connections, credentials, external locations, providers, recipients, secrets, shares,
// staging tables and tag policies each take a single name.
UC_ACCESSOR(Root, catalog, Catalog, "catalog", "catalog_name");
UC_ACCESSOR(Root, connection, Connection, "connection", "connection_name");
UC_ACCESSOR(Root, credential, Credential, "credential", "credential_name");
UC_ACCESSOR(Root, external_location, ExternalLocation, "external_location",
            "external_location_name");
UC_ACCESSOR(Root, function, Function, "function", "catalog_name", "schema_name", "function_name");
// A policy is addressed by the securable it is attached to as well as by
// its name: the two optional names give that securable.
Method<Root> policy{
    ClientClass<Root>::name, "policy",
    UC_NAMES("policy_name", "on_securable_type", "on_securable_fullname"), 1,
    +[](const Root& self, std::span<py::Ref> a) -> PyObject* {
      // Only policy_name is read with arg; the two securable names go through optional_arg.
      UC_ARG(name, arg<std::string>(a[0].get(), "policy_name"));
      UC_ARG(type, optional_arg<std::string>(a[1].get(), "on_securable_type"));
      UC_ARG(full_name, optional_arg<std::string>(a[2].get(), "on_securable_fullname"));
      // An omitted securable type or full name is stored as an empty string, so omitting one and
      // passing "" yield the same client.
      return client_into_py(ResourceClient<Policy>{{handle_copy(self.client), std::move(*name),
                                                    type->value_or(""),
                                                    full_name->value_or("")}});
    },
    "A client of the policy `policy_name` on the securable of type\n"
    "`on_securable_type` (such as \"TABLE\") whose full name is\n"
    "`on_securable_fullname`. Its `get`, `update` and `delete` address the\n"
    "policy by all three; without the securable they raise `GenericError`\n"
    "and send nothing, unless `update` or `create_policy` is given a\n"
    "`PolicyInfo` that names it."};
UC_ACCESSOR(Root, provider, Provider, "provider", "provider_name");
UC_ACCESSOR(Root, recipient, Recipient, "recipient", "recipient_name");
UC_ACCESSOR(Root, registered_model, RegisteredModel, "registered_model", "catalog_name",
            "schema_name", "registered_model_name");
// A schema takes two names, catalog_name and schema_name, in that order.
UC_ACCESSOR(Root, schema, Schema, "schema", "catalog_name", "schema_name");
UC_ACCESSOR(Root, secret, Secret, "secret", "secret_name");
UC_ACCESSOR(Root, share, Share, "share", "share_name");
UC_ACCESSOR(Root, staging_table, StagingTable, "staging_table", "staging_table_name");
UC_ACCESSOR(Root, table, Table, "table", "catalog_name", "schema_name", "table_name");
UC_ACCESSOR(Root, tag_policy, TagPolicy, "tag_policy", "tag_policy_name");
UC_ACCESSOR(Root, volume, Volume, "volume", "catalog_name", "schema_name", "volume_name");

}  // namespace

// The list repeats the definition order above, all rows first and then the eighteen accessors. A
// method defined above but left out here is not passed to method_table.
PyMethodDef* ClientClass<UnityCatalogClient>::methods() {
  return method_table<
      Root, list_agent_skills, create_agent_skill, list_agents, create_agent, list_catalogs,
      create_catalog, list_connections, create_connection, list_credentials, create_credential,
      list_entity_tag_assignments, create_entity_tag_assignment, get_entity_tag_assignment,
      update_entity_tag_assignment, delete_entity_tag_assignment, list_external_locations,
      create_external_location, list_functions, create_function, list_model_versions,
      create_model_version, get_model_version, update_model_version, delete_model_version,
      finalize_model_version, list_providers, create_provider, list_recipients, create_recipient,
      list_registered_models, create_registered_model, list_schemas, create_schema, list_secrets,
      create_secret, list_shares, create_share, create_staging_table, list_tables, create_table,
      list_tag_policies, create_tag_policy, generate_temporary_table_credentials,
      generate_temporary_path_credentials, generate_temporary_volume_credentials,
      generate_temporary_model_version_credentials, list_volumes, create_volume, agent_skill, agent,
      catalog, connection, credential, external_location, function, policy, provider, recipient,
      registered_model, schema, secret, share, staging_table, table, tag_policy, volume>();
}

}  // namespace qb::ucpy
