// UnityCatalogClient: the accessors of the eighteen resource clients and the
// list and create operations of the root.
#include "uc-client-py/accessors.hpp"
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {
namespace {

using Root = UnityCatalogClient;
using enum Resource;

UC_ACCESSOR(Root, agent, Agent, "agent", "catalog_name", "schema_name", "agent_name");
UC_ACCESSOR(Root, share, Share, "share", "share_name");
UC_ACCESSOR(Root, table, Table, "table", "catalog_name", "schema_name", "table_name");
UC_ACCESSOR(Root, policy, Policy, "policy", "policy_name");
UC_ACCESSOR(Root, schema, Schema, "schema", "catalog_name", "schema_name");
UC_ACCESSOR(Root, secret, Secret, "secret", "secret_name");
UC_ACCESSOR(Root, volume, Volume, "volume", "catalog_name", "schema_name", "volume_name");
UC_ACCESSOR(Root, catalog, Catalog, "catalog", "catalog_name");
UC_ACCESSOR(Root, function, Function, "function", "catalog_name", "schema_name", "function_name");
UC_ACCESSOR(Root, provider, Provider, "provider", "provider_name");
UC_ACCESSOR(Root, recipient, Recipient, "recipient", "recipient_name");
UC_ACCESSOR(Root, connection, Connection, "connection", "connection_name");
UC_ACCESSOR(Root, credential, Credential, "credential", "credential_name");
UC_ACCESSOR(Root, tag_policy, TagPolicy, "tag_policy", "tag_policy_name");
UC_ACCESSOR(Root, agent_skill, AgentSkill, "agent_skill", "catalog_name", "schema_name",
            "agent_skill_name");
UC_ACCESSOR(Root, staging_table, StagingTable, "staging_table", "staging_table_name");
UC_ACCESSOR(Root, registered_model, RegisteredModel, "registered_model", "catalog_name",
            "schema_name", "registered_model_name");
UC_ACCESSOR(Root, external_location, ExternalLocation, "external_location",
            "external_location_name");

}  // namespace

PyMethodDef* ClientClass<UnityCatalogClient>::methods() {
  return method_table<Root, agent, share, table, policy, schema, secret, volume, catalog, function,
                      provider, recipient, connection, credential, tag_policy, agent_skill,
                      staging_table, registered_model, external_location>();
}

}  // namespace qb::ucpy
