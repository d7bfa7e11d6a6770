// The method tables of the eighteen resource client classes: one row per
// method, naming its operation and how the object's names and the Python
// arguments fill the request.
#include "uc-client-py/accessors.hpp"
#include "uc-client-py/classes/classes.hpp"
#include "uc-client-py/frame.hpp"
#include "uc-client-py/resources.hpp"

namespace qb::ucpy {
namespace {

namespace ops = uc::ops;
using namespace uc;  // request records
using enum Resource;

#define UC_ROWS_OF(R) using C = ResourceClient<R>

namespace catalog {
UC_ROWS_OF(Catalog);
UC_ROW(C, get, "get", ops::get_catalog, NameInto<&GetCatalogRequest::name>,
       opt("include_browse", &GetCatalogRequest::include_browse));
UC_ROW(C, update, "update", ops::update_catalog, NameInto<&UpdateCatalogRequest::name>,
       opt("owner", &UpdateCatalogRequest::owner), opt("comment", &UpdateCatalogRequest::comment),
       opt("properties", &UpdateCatalogRequest::properties),
       opt("new_name", &UpdateCatalogRequest::new_name));
UC_ROW(C, del, "delete", ops::delete_catalog, NameInto<&DeleteCatalogRequest::name>,
       opt("force", &DeleteCatalogRequest::force));
}  // namespace catalog

namespace connection {
UC_ROWS_OF(Connection);
UC_ROW0(C, get, "get", ops::get_connection, NameInto<&GetConnectionRequest::name>);
UC_ROW(C, update, "update", ops::update_connection, NameInto<&UpdateConnectionRequest::name>,
       opt("new_name", &UpdateConnectionRequest::new_name),
       opt("options", &UpdateConnectionRequest::options),
       opt("owner", &UpdateConnectionRequest::owner),
       opt("comment", &UpdateConnectionRequest::comment),
       opt("properties", &UpdateConnectionRequest::properties),
       opt("read_only", &UpdateConnectionRequest::read_only),
       opt("option_keys_to_remove", &UpdateConnectionRequest::option_keys_to_remove));
UC_ROW0(C, del, "delete", ops::delete_connection, NameInto<&DeleteConnectionRequest::name>);
}  // namespace connection

namespace credential {
UC_ROWS_OF(Credential);
UC_ROW0(C, get, "get", ops::get_credential, NameInto<&GetCredentialRequest::name>);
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
}  // namespace credential

namespace agent_skill {
UC_ROWS_OF(AgentSkill);
UC_ROW(C, get, "get", ops::get_agent_skill, NameInto<&GetAgentSkillRequest::name>,
       opt("include_browse", &GetAgentSkillRequest::include_browse));
UC_ROW(C, update, "update", ops::update_agent_skill, NameInto<&UpdateAgentSkillRequest::name>,
       opt("new_name", &UpdateAgentSkillRequest::new_name),
       opt("description", &UpdateAgentSkillRequest::description),
       opt("allowed_tools", &UpdateAgentSkillRequest::allowed_tools),
       opt("comment", &UpdateAgentSkillRequest::comment),
       opt("owner", &UpdateAgentSkillRequest::owner));
UC_ROW0(C, del, "delete", ops::delete_agent_skill, NameInto<&DeleteAgentSkillRequest::name>);
}  // namespace agent_skill

namespace tag_policy {
UC_ROWS_OF(TagPolicy);
UC_ROW0(C, get, "get", ops::get_tag_policy, NameInto<&GetTagPolicyRequest::tag_key>);
UC_ROW(C, update, "update", ops::update_tag_policy, NameInto<&UpdateTagPolicyRequest::tag_key>,
       req("tag_policy", &UpdateTagPolicyRequest::tag_policy),
       opt("update_mask", &UpdateTagPolicyRequest::update_mask));
UC_ROW0(C, del, "delete", ops::delete_tag_policy, NameInto<&DeleteTagPolicyRequest::tag_key>);
}  // namespace tag_policy

namespace registered_model {
UC_ROWS_OF(RegisteredModel);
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
}  // namespace registered_model

namespace external_location {
UC_ROWS_OF(ExternalLocation);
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
UC_ROW(C, del, "delete", ops::delete_external_location,
       NameInto<&DeleteExternalLocationRequest::name>,
       opt("force", &DeleteExternalLocationRequest::force));
}  // namespace external_location

namespace agent {
UC_ROWS_OF(Agent);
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
}  // namespace agent

namespace share {
UC_ROWS_OF(Share);
UC_ROW(C, get, "get", ops::get_share, NameInto<&GetShareRequest::name>,
       opt("include_shared_data", &GetShareRequest::include_shared_data));
UC_ROW(C, update, "update", ops::update_share, NameInto<&UpdateShareRequest::name>,
       opt("updates", &UpdateShareRequest::updates), opt("new_name", &UpdateShareRequest::new_name),
       opt("owner", &UpdateShareRequest::owner), opt("comment", &UpdateShareRequest::comment));
UC_ROW(C, get_permissions, "get_permissions", ops::get_permissions,
       NameInto<&GetPermissionsRequest::name>,
       opt("max_results", &GetPermissionsRequest::max_results),
       opt("page_token", &GetPermissionsRequest::page_token));
UC_ROW(C, update_permissions, "update_permissions", ops::update_permissions,
       NameInto<&UpdatePermissionsRequest::name>,
       opt("changes", &UpdatePermissionsRequest::changes),
       opt("omit_permissions_list", &UpdatePermissionsRequest::omit_permissions_list));
UC_ROW0(C, del, "delete", ops::delete_share, NameInto<&DeleteShareRequest::name>);
}  // namespace share

namespace table {
UC_ROWS_OF(Table);
UC_ROW(C, get, "get", ops::get_table, NameInto<&GetTableRequest::full_name>,
       opt("include_delta_metadata", &GetTableRequest::include_delta_metadata),
       opt("include_browse", &GetTableRequest::include_browse),
       opt("include_manifest_capabilities", &GetTableRequest::include_manifest_capabilities));
UC_ROW0(C, get_table_exists, "get_table_exists", ops::get_table_exists,
        NameInto<&GetTableExistsRequest::full_name>);
UC_ROW0(C, del, "delete", ops::delete_table, NameInto<&DeleteTableRequest::full_name>);
}  // namespace table

namespace secret {
UC_ROWS_OF(Secret);
UC_ROW0(C, get, "get", ops::get_secret, NameInto<&GetSecretRequest::name>);
UC_ROW(C, update_secret, "update_secret", ops::update_secret, NameInto<&UpdateSecretRequest::name>,
       req("values", &UpdateSecretRequest::values), opt("comment", &UpdateSecretRequest::comment));
UC_ROW0(C, del, "delete", ops::delete_secret, NameInto<&DeleteSecretRequest::name>);
}  // namespace secret

namespace volume {
UC_ROWS_OF(Volume);
UC_ROW(C, get, "get", ops::get_volume, NameInto<&GetVolumeRequest::name>,
       opt("include_browse", &GetVolumeRequest::include_browse));
UC_ROW(C, update, "update", ops::update_volume, NameInto<&UpdateVolumeRequest::name>,
       opt("new_name", &UpdateVolumeRequest::new_name),
       opt("comment", &UpdateVolumeRequest::comment), opt("owner", &UpdateVolumeRequest::owner));
UC_ROW0(C, del, "delete", ops::delete_volume, NameInto<&DeleteVolumeRequest::name>);
}  // namespace volume

namespace function {
UC_ROWS_OF(Function);
UC_ROW0(C, get, "get", ops::get_function, NameInto<&GetFunctionRequest::name>);
UC_ROW(C, update, "update", ops::update_function, NameInto<&UpdateFunctionRequest::name>,
       opt("owner", &UpdateFunctionRequest::owner));
UC_ROW(C, del, "delete", ops::delete_function, NameInto<&DeleteFunctionRequest::name>,
       opt("force", &DeleteFunctionRequest::force));
}  // namespace function

namespace recipient {
UC_ROWS_OF(Recipient);
UC_ROW0(C, get, "get", ops::get_recipient, NameInto<&GetRecipientRequest::name>);
UC_ROW(C, update, "update", ops::update_recipient, NameInto<&UpdateRecipientRequest::name>,
       opt("new_name", &UpdateRecipientRequest::new_name),
       opt("owner", &UpdateRecipientRequest::owner),
       opt("comment", &UpdateRecipientRequest::comment),
       opt("properties", &UpdateRecipientRequest::properties),
       opt("expiration_time", &UpdateRecipientRequest::expiration_time));
UC_ROW0(C, del, "delete", ops::delete_recipient, NameInto<&DeleteRecipientRequest::name>);
}  // namespace recipient

namespace provider {
UC_ROWS_OF(Provider);
UC_ROW0(C, get, "get", ops::get_provider, NameInto<&GetProviderRequest::name>);
UC_ROW(C, update, "update", ops::update_provider, NameInto<&UpdateProviderRequest::name>,
       opt("new_name", &UpdateProviderRequest::new_name),
       opt("owner", &UpdateProviderRequest::owner), opt("comment", &UpdateProviderRequest::comment),
       opt("recipient_profile_str", &UpdateProviderRequest::recipient_profile_str),
       opt("properties", &UpdateProviderRequest::properties));
UC_ROW0(C, del, "delete", ops::delete_provider, NameInto<&DeleteProviderRequest::name>);
}  // namespace provider

namespace schema {
UC_ROWS_OF(Schema);
UC_ROW0(C, get, "get", ops::get_schema, NameInto<&GetSchemaRequest::full_name>);
UC_ROW(C, update, "update", ops::update_schema, NameInto<&UpdateSchemaRequest::full_name>,
       opt("comment", &UpdateSchemaRequest::comment),
       opt("properties", &UpdateSchemaRequest::properties),
       opt("new_name", &UpdateSchemaRequest::new_name));
UC_ROW(C, del, "delete", ops::delete_schema, NameInto<&DeleteSchemaRequest::full_name>,
       opt("force", &DeleteSchemaRequest::force));
}  // namespace schema

}  // namespace

template <>
PyMethodDef* ClientClass<ResourceClient<Catalog>>::methods() {
  using namespace catalog;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Connection>>::methods() {
  using namespace connection;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Credential>>::methods() {
  using namespace credential;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<AgentSkill>>::methods() {
  using namespace agent_skill;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<TagPolicy>>::methods() {
  using namespace tag_policy;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<StagingTable>>::methods() {
  return method_table<ResourceClient<StagingTable>>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<RegisteredModel>>::methods() {
  using namespace registered_model;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<ExternalLocation>>::methods() {
  using namespace external_location;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Agent>>::methods() {
  using namespace agent;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Share>>::methods() {
  using namespace share;
  return method_table<C, get, update, del, get_permissions, update_permissions>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Table>>::methods() {
  using namespace table;
  return method_table<C, get, get_table_exists, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Secret>>::methods() {
  using namespace secret;
  return method_table<C, get, update_secret, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Volume>>::methods() {
  using namespace volume;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Function>>::methods() {
  using namespace function;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Recipient>>::methods() {
  using namespace recipient;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Provider>>::methods() {
  using namespace provider;
  return method_table<C, get, update, del>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Policy>>::methods() {
  return method_table<ResourceClient<Policy>>();
}
template <>
PyMethodDef* ClientClass<ResourceClient<Schema>>::methods() {
  using namespace schema;
  return method_table<C, get, update, del>();
}

}  // namespace qb::ucpy
