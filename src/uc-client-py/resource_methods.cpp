// The method tables of the eighteen resource client classes: one row per
// method, naming its operation and how the object's names and the Python
// arguments fill the request.
#include "uc-client-py/accessors.hpp"
#include "uc-client-py/classes/classes.hpp"
#include "uc-client-py/frame.hpp"
#include "uc-client-py/resources.hpp"
#include "uc-client/policies.hpp"

namespace qb::ucpy {
namespace {

namespace ops = uc::ops;
using namespace uc;  // request records
using enum Resource;

// Each resource's rows live in their own namespace with C naming that resource's client class, so
// the shared row names (get, update, del) and their var_params tuples never clash; each methods()
// specialization below reaches them through a using-directive.
#define UC_ROWS_OF(R) using C = ResourceClient<R>

namespace catalog_rows {
UC_ROWS_OF(Catalog);
// Parameters are applied first and NameInto second, so the catalog's own name always ends up in
// GetCatalogRequest::name; include_browse stays at its default when omitted or passed as None.
UC_ROW(C, get, "get", ops::get_catalog, NameInto<&GetCatalogRequest::name>,
       opt("include_browse", &GetCatalogRequest::include_browse));
// Every update field is optional, so update() with no arguments sends a request that holds only
// the catalog's name, with every other member at its value-initialised default.
UC_ROW(C, update, "update", ops::update_catalog, NameInto<&UpdateCatalogRequest::name>,
       opt("owner", &UpdateCatalogRequest::owner), opt("comment", &UpdateCatalogRequest::comment),
       opt("properties", &UpdateCatalogRequest::properties),
       opt("new_name", &UpdateCatalogRequest::new_name));
// The C++ name is del because delete is a keyword; the Python method is still called "delete".
UC_ROW(C, del, "delete", ops::delete_catalog, NameInto<&DeleteCatalogRequest::name>,
       opt("force", &DeleteCatalogRequest::force));
// The catalog's schema keeps both names as given (no joining and splitting).
Method<C> schema{ClientClass<C>::name, "schema", UC_NAMES("schema_name"), 1,
                 +[](const C& self, std::span<py::Ref> a) -> PyObject* {
                   // The child's name is taken as given; an argument that fails to convert to str
                   // ends the call before any client is built.
                   UC_ARG(schema_name, arg<std::string>(a[0].get(), "schema_name"));
                   // The new Schema client gets its own copy of the handle and this catalog's name
                   // as its catalog_name, so it does not depend on the catalog object staying
                   // alive.
                   return client_into_py(ResourceClient<Schema>{
                       {handle_copy(self.client), self.name, std::move(*schema_name)}});
                 }};
// NameInto fills catalog_name from this client and the required name is the new schema's own, e.g.
// create_schema("s") on catalog "c" builds catalog_name "c", name "s".
UC_ROW(C, create_schema, "create_schema", ops::create_schema,
       NameInto<&CreateSchemaRequest::catalog_name>, req("name", &CreateSchemaRequest::name),
       opt("comment", &CreateSchemaRequest::comment),
       opt("properties", &CreateSchemaRequest::properties),
       opt("storage_root", &CreateSchemaRequest::storage_root));
// A listing row: when its result type is a list page, run_row follows every page and the Python
// call returns one list of records.
UC_ROW(C, list_schemas, "list_schemas", ops::list_schemas,
       NameInto<&ListSchemasRequest::catalog_name>,
       opt("max_results", &ListSchemasRequest::max_results),
       opt("include_browse", &ListSchemasRequest::include_browse));
}  // namespace catalog_rows

namespace connection_rows {
UC_ROWS_OF(Connection);
// UC_ROW0 rows take no Python parameters, so the request carries only what the fill writes.
UC_ROW0(C, get, "get", ops::get_connection, NameInto<&GetConnectionRequest::name>);
// option_keys_to_remove sits beside options, so one update can both set and drop connection
// options; every field is optional.
UC_ROW(C, update, "update", ops::update_connection, NameInto<&UpdateConnectionRequest::name>,
       opt("new_name", &UpdateConnectionRequest::new_name),
       opt("options", &UpdateConnectionRequest::options),
       opt("owner", &UpdateConnectionRequest::owner),
       opt("comment", &UpdateConnectionRequest::comment),
       opt("properties", &UpdateConnectionRequest::properties),
       opt("read_only", &UpdateConnectionRequest::read_only),
       opt("option_keys_to_remove", &UpdateConnectionRequest::option_keys_to_remove));
UC_ROW0(C, del, "delete", ops::delete_connection, NameInto<&DeleteConnectionRequest::name>);
}  // namespace connection_rows

namespace credential_rows {
UC_ROWS_OF(Credential);
UC_ROW0(C, get, "get", ops::get_credential, NameInto<&GetCredentialRequest::name>);
// Each credential kind (Azure service principal, managed identity, storage key, AWS IAM role, GCP
// service account) is a separate optional field, each converted by its own record type.
UC_ROW(C, update, "update", ops::update_credential, NameInto<&UpdateCredentialRequest::name>,
       opt("new_name", &UpdateCredentialRequest::new_name),
       opt("comment", &UpdateCredentialRequest::comment),
       opt("read_only", &UpdateCredentialRequest::read_only),
       opt("owner", &UpdateCredentialRequest::owner),
       opt("skip_validation", &UpdateCredentialRequest::skip_validation),
       opt("force", &UpdateCredentialRequest::force),
       opt("azure_service_principal", &UpdateCredentialRequest::azure_service_principal),
       opt("azure_managed_identity", &UpdateCredentialRequest::azure_managed_identity),
       opt("azure_storage_key", &UpdateCredentialRequest::azure_storage_key),
       opt("aws_iam_role", &UpdateCredentialRequest::aws_iam_role),
       opt("databricks_gcp_service_account",
           &UpdateCredentialRequest::databricks_gcp_service_account));
UC_ROW0(C, del, "delete", ops::delete_credential, NameInto<&DeleteCredentialRequest::name>);
}  // namespace credential_rows

namespace agent_skill_rows {
UC_ROWS_OF(AgentSkill);
// include_browse is optional, so get() with no arguments reads the skill by its name alone.
UC_ROW(C, get, "get", ops::get_agent_skill, NameInto<&GetAgentSkillRequest::name>,
       opt("include_browse", &GetAgentSkillRequest::include_browse));
UC_ROW(C, update, "update", ops::update_agent_skill, NameInto<&UpdateAgentSkillRequest::name>,
       opt("new_name", &UpdateAgentSkillRequest::new_name),
       opt("description", &UpdateAgentSkillRequest::description),
       opt("allowed_tools", &UpdateAgentSkillRequest::allowed_tools),
       opt("comment", &UpdateAgentSkillRequest::comment),
       opt("owner", &UpdateAgentSkillRequest::owner));
UC_ROW0(C, del, "delete", ops::delete_agent_skill, NameInto<&DeleteAgentSkillRequest::name>);
}  // namespace agent_skill_rows

namespace tag_policy_rows {
UC_ROWS_OF(TagPolicy);
// Tag policies are addressed by tag_key, so the client's name fills that member instead of a name
// field.
UC_ROW0(C, get, "get", ops::get_tag_policy, NameInto<&GetTagPolicyRequest::tag_key>);
// tag_policy is required: it counts toward the row's required_count, and a None value is refused
// by the record's conversion, not skipped as optional parameters are.
UC_ROW(C, update, "update", ops::update_tag_policy, NameInto<&UpdateTagPolicyRequest::tag_key>,
       req("tag_policy", &UpdateTagPolicyRequest::tag_policy),
       opt("update_mask", &UpdateTagPolicyRequest::update_mask));
UC_ROW0(C, del, "delete", ops::delete_tag_policy, NameInto<&DeleteTagPolicyRequest::tag_key>);
}  // namespace tag_policy_rows

namespace registered_model_rows {
UC_ROWS_OF(RegisteredModel);
// Registered models are addressed by full_name, so NameInto writes into that member.
UC_ROW(C, get, "get", ops::get_registered_model, NameInto<&GetRegisteredModelRequest::full_name>,
       opt("include_browse", &GetRegisteredModelRequest::include_browse));
UC_ROW(C, update, "update", ops::update_registered_model,
       NameInto<&UpdateRegisteredModelRequest::full_name>,
       opt("new_name", &UpdateRegisteredModelRequest::new_name),
       opt("comment", &UpdateRegisteredModelRequest::comment),
       opt("owner", &UpdateRegisteredModelRequest::owner));
UC_ROW(C, del, "delete", ops::delete_registered_model,
       NameInto<&DeleteRegisteredModelRequest::full_name>,
       opt("force", &DeleteRegisteredModelRequest::force));
}  // namespace registered_model_rows

namespace external_location_rows {
UC_ROWS_OF(ExternalLocation);
// The external location is read by its name alone; the row has no parameters.
UC_ROW0(C, get, "get", ops::get_external_location, NameInto<&GetExternalLocationRequest::name>);
UC_ROW(C, update, "update", ops::update_external_location,
       NameInto<&UpdateExternalLocationRequest::name>,
       opt("url", &UpdateExternalLocationRequest::url),
       opt("credential_name", &UpdateExternalLocationRequest::credential_name),
       opt("read_only", &UpdateExternalLocationRequest::read_only),
       opt("owner", &UpdateExternalLocationRequest::owner),
       opt("comment", &UpdateExternalLocationRequest::comment),
       opt("new_name", &UpdateExternalLocationRequest::new_name),
       opt("force", &UpdateExternalLocationRequest::force),
       opt("skip_validation", &UpdateExternalLocationRequest::skip_validation));
// force is optional; omitting it or passing None leaves the request's default in place.
UC_ROW(C, del, "delete", ops::delete_external_location,
       NameInto<&DeleteExternalLocationRequest::name>,
       opt("force", &DeleteExternalLocationRequest::force));
}  // namespace external_location_rows

namespace agent_rows {
UC_ROWS_OF(Agent);
// include_browse is the only option of get; update below takes every agent field as optional.
UC_ROW(C, get, "get", ops::get_agent, NameInto<&GetAgentRequest::name>,
       opt("include_browse", &GetAgentRequest::include_browse));
UC_ROW(C, update, "update", ops::update_agent, NameInto<&UpdateAgentRequest::name>,
       opt("new_name", &UpdateAgentRequest::new_name),
       opt("invocation_protocol", &UpdateAgentRequest::invocation_protocol),
       opt("endpoint", &UpdateAgentRequest::endpoint),
       opt("description", &UpdateAgentRequest::description),
       opt("capabilities", &UpdateAgentRequest::capabilities),
       opt("input_schema", &UpdateAgentRequest::input_schema),
       opt("comment", &UpdateAgentRequest::comment), opt("owner", &UpdateAgentRequest::owner));
UC_ROW0(C, del, "delete", ops::delete_agent, NameInto<&DeleteAgentRequest::name>);
}  // namespace agent_rows

namespace share_rows {
UC_ROWS_OF(Share);
// include_shared_data is the only option on reading a share.
UC_ROW(C, get, "get", ops::get_share, NameInto<&GetShareRequest::name>,
       opt("include_shared_data", &GetShareRequest::include_shared_data));
UC_ROW(C, update, "update", ops::update_share, NameInto<&UpdateShareRequest::name>,
       opt("updates", &UpdateShareRequest::updates), opt("new_name", &UpdateShareRequest::new_name),
       opt("owner", &UpdateShareRequest::owner), opt("comment", &UpdateShareRequest::comment));
// page_token and max_results are copied into the request like any other member; the share's name
// fills GetPermissionsRequest::name.
UC_ROW(C, get_permissions, "get_permissions", ops::get_permissions,
       NameInto<&GetPermissionsRequest::name>,
       opt("max_results", &GetPermissionsRequest::max_results),
       opt("page_token", &GetPermissionsRequest::page_token));
// changes and omit_permissions_list are both optional, so a call with neither still sends a
// request naming the share.
UC_ROW(C, update_permissions, "update_permissions", ops::update_permissions,
       NameInto<&UpdatePermissionsRequest::name>,
       opt("changes", &UpdatePermissionsRequest::changes),
       opt("omit_permissions_list", &UpdatePermissionsRequest::omit_permissions_list));
UC_ROW0(C, del, "delete", ops::delete_share, NameInto<&DeleteShareRequest::name>);
}  // namespace share_rows

namespace table_rows {
UC_ROWS_OF(Table);
// Tables are addressed by full_name; the three include flags are independent options.
UC_ROW(C, get, "get", ops::get_table, NameInto<&GetTableRequest::full_name>,
       opt("include_delta_metadata", &GetTableRequest::include_delta_metadata),
       opt("include_browse", &GetTableRequest::include_browse),
       opt("include_manifest_capabilities", &GetTableRequest::include_manifest_capabilities));
// Exposed under its operation's name, next to get and delete, in the table's method table.
UC_ROW0(C, get_table_exists, "get_table_exists", ops::get_table_exists,
        NameInto<&GetTableExistsRequest::full_name>);
UC_ROW0(C, del, "delete", ops::delete_table, NameInto<&DeleteTableRequest::full_name>);
}  // namespace table_rows

namespace secret_rows {
UC_ROWS_OF(Secret);
UC_ROW0(C, get, "get", ops::get_secret, NameInto<&GetSecretRequest::name>);
// This row is exposed as update_secret, not update, and values is required while comment is
// optional.
UC_ROW(C, update_secret, "update_secret", ops::update_secret, NameInto<&UpdateSecretRequest::name>,
       req("values", &UpdateSecretRequest::values), opt("comment", &UpdateSecretRequest::comment));
UC_ROW0(C, del, "delete", ops::delete_secret, NameInto<&DeleteSecretRequest::name>);
}  // namespace secret_rows

namespace volume_rows {
UC_ROWS_OF(Volume);
// Volumes are filled through NameInto<&GetVolumeRequest::name>, unlike tables, which use
// full_name.
UC_ROW(C, get, "get", ops::get_volume, NameInto<&GetVolumeRequest::name>,
       opt("include_browse", &GetVolumeRequest::include_browse));
UC_ROW(C, update, "update", ops::update_volume, NameInto<&UpdateVolumeRequest::name>,
       opt("new_name", &UpdateVolumeRequest::new_name),
       opt("comment", &UpdateVolumeRequest::comment), opt("owner", &UpdateVolumeRequest::owner));
UC_ROW0(C, del, "delete", ops::delete_volume, NameInto<&DeleteVolumeRequest::name>);
}  // namespace volume_rows

namespace function_rows {
UC_ROWS_OF(Function);
UC_ROW0(C, get, "get", ops::get_function, NameInto<&GetFunctionRequest::name>);
UC_ROW(C, update, "update", ops::update_function, NameInto<&UpdateFunctionRequest::name>,
       opt("owner", &UpdateFunctionRequest::owner));
// force is the only option of deleting a function.
UC_ROW(C, del, "delete", ops::delete_function, NameInto<&DeleteFunctionRequest::name>,
       opt("force", &DeleteFunctionRequest::force));
}  // namespace function_rows

namespace recipient_rows {
UC_ROWS_OF(Recipient);
UC_ROW0(C, get, "get", ops::get_recipient, NameInto<&GetRecipientRequest::name>);
// Every recipient field is optional, including expiration_time.
UC_ROW(C, update, "update", ops::update_recipient, NameInto<&UpdateRecipientRequest::name>,
       opt("new_name", &UpdateRecipientRequest::new_name),
       opt("owner", &UpdateRecipientRequest::owner),
       opt("comment", &UpdateRecipientRequest::comment),
       opt("properties", &UpdateRecipientRequest::properties),
       opt("expiration_time", &UpdateRecipientRequest::expiration_time));
UC_ROW0(C, del, "delete", ops::delete_recipient, NameInto<&DeleteRecipientRequest::name>);
}  // namespace recipient_rows

namespace provider_rows {
UC_ROWS_OF(Provider);
UC_ROW0(C, get, "get", ops::get_provider, NameInto<&GetProviderRequest::name>);
// recipient_profile_str is optional like the other provider fields.
UC_ROW(C, update, "update", ops::update_provider, NameInto<&UpdateProviderRequest::name>,
       opt("new_name", &UpdateProviderRequest::new_name),
       opt("owner", &UpdateProviderRequest::owner), opt("comment", &UpdateProviderRequest::comment),
       opt("recipient_profile_str", &UpdateProviderRequest::recipient_profile_str),
       opt("properties", &UpdateProviderRequest::properties));
UC_ROW0(C, del, "delete", ops::delete_provider, NameInto<&DeleteProviderRequest::name>);
}  // namespace provider_rows

namespace schema_rows {
UC_ROWS_OF(Schema);
// Schema requests take full_name, which NameInto fills from the client's names.
UC_ROW0(C, get, "get", ops::get_schema, NameInto<&GetSchemaRequest::full_name>);
UC_ROW(C, update, "update", ops::update_schema, NameInto<&UpdateSchemaRequest::full_name>,
       opt("comment", &UpdateSchemaRequest::comment),
       opt("properties", &UpdateSchemaRequest::properties),
       opt("new_name", &UpdateSchemaRequest::new_name));
UC_ROW(C, del, "delete", ops::delete_schema, NameInto<&DeleteSchemaRequest::full_name>,
       opt("force", &DeleteSchemaRequest::force));
// Each child accessor sits just before the create and list rows for the same child kind, the order
// the Schema method table also uses.
UC_CHILD_ACCESSOR(C, agent, Agent, "agent", "agent_name");
// SchemaParts writes catalog_name and schema_name separately, after the three required arguments
// (name, invocation_protocol, endpoint) are converted in order.
UC_ROW(C, create_agent, "create_agent", ops::create_agent, SchemaParts,
       req("name", &CreateAgentRequest::name),
       req("invocation_protocol", &CreateAgentRequest::invocation_protocol),
       req("endpoint", &CreateAgentRequest::endpoint),
       opt("description", &CreateAgentRequest::description),
       opt("capabilities", &CreateAgentRequest::capabilities),
       opt("input_schema", &CreateAgentRequest::input_schema),
       opt("comment", &CreateAgentRequest::comment));
// SchemaParts places the listing under this schema; the two options are applied before it.
UC_ROW(C, list_agents, "list_agents", ops::list_agents, SchemaParts,
       opt("max_results", &ListAgentsRequest::max_results),
       opt("include_browse", &ListAgentsRequest::include_browse));
UC_CHILD_ACCESSOR(C, agent_skill, AgentSkill, "agent_skill", "agent_skill_name");
// name and agent_skill_type are required; the six fields after them are optional.
UC_ROW(C, create_agent_skill, "create_agent_skill", ops::create_agent_skill, SchemaParts,
       req("name", &CreateAgentSkillRequest::name),
       req("agent_skill_type", &CreateAgentSkillRequest::agent_skill_type),
       opt("storage_location", &CreateAgentSkillRequest::storage_location),
       opt("description", &CreateAgentSkillRequest::description),
       opt("license", &CreateAgentSkillRequest::license),
       opt("allowed_tools", &CreateAgentSkillRequest::allowed_tools),
       opt("metadata", &CreateAgentSkillRequest::metadata),
       opt("comment", &CreateAgentSkillRequest::comment));
UC_ROW(C, list_agent_skills, "list_agent_skills", ops::list_agent_skills, SchemaParts,
       opt("max_results", &ListAgentSkillsRequest::max_results),
       opt("include_browse", &ListAgentSkillsRequest::include_browse));
UC_CHILD_ACCESSOR(C, function, Function, "function", "function_name");
// The function record carries its own catalog and schema names.
UC_ROW(C, create_function, "create_function", ops::create_function, NoFill,
       req("function_info", &CreateFunctionRequest::function_info));
// Functions are listed under both names from SchemaParts, although create_function above takes no
// names from the client.
UC_ROW(C, list_functions, "list_functions", ops::list_functions, SchemaParts,
       opt("max_results", &ListFunctionsRequest::max_results),
       opt("include_browse", &ListFunctionsRequest::include_browse));
UC_CHILD_ACCESSOR(C, registered_model, RegisteredModel, "registered_model",
                  "registered_model_name");
// Only name is required; comment is optional.
UC_ROW(C, create_registered_model, "create_registered_model", ops::create_registered_model,
       SchemaParts, req("name", &CreateRegisteredModelRequest::name),
       opt("comment", &CreateRegisteredModelRequest::comment));
UC_ROW(C, list_registered_models, "list_registered_models", ops::list_registered_models,
       SchemaParts, opt("max_results", &ListRegisteredModelsRequest::max_results),
       opt("include_browse", &ListRegisteredModelsRequest::include_browse));
UC_CHILD_ACCESSOR(C, table, Table, "table", "table_name");
// name, table_type and data_source_format are required and are converted before any optional
// field; a failed conversion stops the call before any request is sent.
UC_ROW(C, create_table, "create_table", ops::create_table, SchemaParts,
       req("name", &CreateTableRequest::name), req("table_type", &CreateTableRequest::table_type),
       req("data_source_format", &CreateTableRequest::data_source_format),
       opt("columns", &CreateTableRequest::columns),
       opt("storage_location", &CreateTableRequest::storage_location),
       opt("comment", &CreateTableRequest::comment),
       opt("properties", &CreateTableRequest::properties),
       opt("view_definition", &CreateTableRequest::view_definition),
       opt("view_dependencies", &CreateTableRequest::view_dependencies));
// Every listing flag is optional; omitted ones keep the request's defaults.
UC_ROW(C, list_tables, "list_tables", ops::list_tables, SchemaParts,
       opt("max_results", &ListTablesRequest::max_results),
       opt("include_delta_metadata", &ListTablesRequest::include_delta_metadata),
       opt("omit_columns", &ListTablesRequest::omit_columns),
       opt("omit_properties", &ListTablesRequest::omit_properties),
       opt("omit_username", &ListTablesRequest::omit_username),
       opt("include_browse", &ListTablesRequest::include_browse),
       opt("include_manifest_capabilities", &ListTablesRequest::include_manifest_capabilities));
UC_CHILD_ACCESSOR(C, volume, Volume, "volume", "volume_name");
// name and volume_type are required.
UC_ROW(C, create_volume, "create_volume", ops::create_volume, SchemaParts,
       req("name", &CreateVolumeRequest::name),
       req("volume_type", &CreateVolumeRequest::volume_type),
       opt("storage_location", &CreateVolumeRequest::storage_location),
       opt("comment", &CreateVolumeRequest::comment));
UC_ROW(C, list_volumes, "list_volumes", ops::list_volumes, SchemaParts,
       opt("max_results", &ListVolumesRequest::max_results),
       opt("include_browse", &ListVolumesRequest::include_browse));
}  // namespace schema_rows

namespace policy_rows {
UC_ROWS_OF(Policy);
// Parameters are applied before PolicyFill, so policy_info is already in the request when the fill
// reads it: with policy("p") given no securable and a PolicyInfo naming type TABLE and full name
// c.s.t, the request uses TABLE and c.s.t.
UC_DOC_ROW(C, create_policy, "create_policy",
           "Create the policy at `policies/{on_securable_type}/{on_securable_fullname}`:\n"
           "the securable given to `UnityCatalogClient.policy`, else the one\n"
           "`policy_info` names. Without either this raises `GenericError` and sends\n"
           "nothing.",
           ops::create_policy, PolicyFill, req("policy_info", &CreatePolicyRequest::policy_info));
// GetPolicyRequest has no policy_info, so only the accessor's securable can address it, and the
// refusal message ends without the PolicyInfo hint.
UC_ROW0(C, get, "get", ops::get_policy, PolicyFill,
        "Read the policy at `policies/{on_securable_type}/{on_securable_fullname}/{name}`.\n"
        "Without the securable given to `UnityCatalogClient.policy` this raises\n"
        "`GenericError` and sends nothing.");
// The accessor's values win: policy_info fills only the type or full name the accessor left empty.
UC_DOC_ROW(C, update, "update",
           "Update the policy at `policies/{on_securable_type}/{on_securable_fullname}/{name}`;\n"
           "a securable not given to `UnityCatalogClient.policy` is taken from\n"
           "`policy_info`. Without either this raises `GenericError` and sends nothing.",
           ops::update_policy, PolicyFill, req("policy_info", &UpdatePolicyRequest::policy_info),
           opt("update_mask", &UpdatePolicyRequest::update_mask));
// Like get, the securable can come only from the accessor.
UC_ROW0(C, del, "delete", ops::delete_policy, PolicyFill,
        "Delete the policy at `policies/{on_securable_type}/{on_securable_fullname}/{name}`.\n"
        "Without the securable given to `UnityCatalogClient.policy` this raises\n"
        "`GenericError` and sends nothing.");
}  // namespace policy_rows

}  // namespace

// Worked example: name "p", type missing, full name known, has_info true gives "PolicyClient
// cannot address the policy 'p': on_securable_type is not known. Pass it to
// UnityCatalogClient.policy() or set it on the PolicyInfo." PolicyFill calls it only when at least
// one is missing.
void refuse_unaddressed_policy(std::string_view name, bool no_type, bool no_full_name,
                               bool has_info) {
  const std::string missing = no_type && no_full_name ? "on_securable_type and on_securable_fullname"
                              : no_type               ? "on_securable_type"
                                                      : "on_securable_fullname";
  // both picks plural wording: "are" and "them" instead of "is" and "it".
  const bool both = no_type && no_full_name;
  std::string message = "PolicyClient cannot address the policy '" + std::string(name) + "': " +
                        missing + (both ? " are" : " is") + " not known. Pass " +
                        (both ? "them" : "it") + " to UnityCatalogClient.policy()" +
                        (has_info ? " or set " + std::string(both ? "them" : "it") +
                                        " on the PolicyInfo."
                                  : ".");
  // Only sets the pending Python exception; the return value is dropped, and PolicyFill then
  // returns false so row_body returns nullptr.
  uc_py_error_into_pyerr(uc::UcClientError{uc::UcClientError::Generic{std::move(message)}});
}

// Each specialization lists its namespace's rows as template arguments; that order is the order of
// the methods in the class's table.
template <>
PyMethodDef* ClientClass<ResourceClient<Catalog>>::methods() {
  using namespace catalog_rows;
  return method_table<C, get, update, del, schema, create_schema, list_schemas>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Connection>>::methods() {
  using namespace connection_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Credential>>::methods() {
  using namespace credential_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<AgentSkill>>::methods() {
  using namespace agent_skill_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<TagPolicy>>::methods() {
  using namespace tag_policy_rows;
  return method_table<C, get, update, del>();
}
// The staging table class has no row namespace and gets an empty table, so it has no request
// methods of its own.
template <>
PyMethodDef* ClientClass<ResourceClient<StagingTable>>::methods() {
  return method_table<ResourceClient<StagingTable>>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<RegisteredModel>>::methods() {
  using namespace registered_model_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<ExternalLocation>>::methods() {
  using namespace external_location_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Agent>>::methods() {
  using namespace agent_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Share>>::methods() {
  using namespace share_rows;
  return method_table<C, get, update, del, get_permissions, update_permissions>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Table>>::methods() {
  using namespace table_rows;
  return method_table<C, get, get_table_exists, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Secret>>::methods() {
  using namespace secret_rows;
  return method_table<C, get, update_secret, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Volume>>::methods() {
  using namespace volume_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Function>>::methods() {
  using namespace function_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Recipient>>::methods() {
  using namespace recipient_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Provider>>::methods() {
  using namespace provider_rows;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Policy>>::methods() {
  using namespace policy_rows;
  // create_policy comes first here, but each policy row runs through the same PolicyFill check.
  return method_table<C, create_policy, get, update, del>();
}
// The schema table puts each child kind's accessor, create and list methods together after get,
// update and delete.
template <>
PyMethodDef* ClientClass<ResourceClient<Schema>>::methods() {
  using namespace schema_rows;
  return method_table<C, get, update, del, agent, create_agent, list_agents, agent_skill,
                      create_agent_skill, list_agent_skills, function, create_function,
                      list_functions, registered_model, create_registered_model,
                      list_registered_models, table, create_table, list_tables, volume,
                      create_volume, list_volumes>();
}

}  // namespace qb::ucpy
