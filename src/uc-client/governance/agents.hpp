// Agents and agent skills of a schema: their request records and one
// operation row each. Get, update and delete address them by full name
// ("catalog.schema.name").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "uc-client/operation.hpp"
#include "uc-client/requests.hpp"
#include "uc-proto/records.hpp"

namespace qb::uc {

// Agents. An update sends a present protocol whatever its number, so that
// it can be reset to INVOCATION_PROTOCOL_UNSPECIFIED.
struct CreateAgentRequest {
  // Create names the agent by its parts, unlike get, update and delete: catalog, schema and short
  // name all go in the POST body, while the path stays the bare "agents".
  std::string catalog_name;
  std::string schema_name;
  std::string name;
  // Required at creation. The update record wraps the same type in std::optional, so leaving it
  // out differs from setting it to zero.
  rec::OpenEnum<InvocationProtocol> invocation_protocol;
  std::string endpoint;
  std::optional<std::string> description;
  // A plain vector, so the request cannot mark the list as unset except by leaving it empty.
  std::vector<std::string> capabilities;
  std::optional<std::string> input_schema;
  std::optional<std::string> comment;
};
// The full name "catalog.schema.name" fills the "{}" of "agents/{}". include_browse is the only
// query parameter get_agent sends.
struct GetAgentRequest {
  std::string name;
  std::optional<bool> include_browse;
};
struct UpdateAgentRequest {
  // Fills the path and is also written into the PATCH body as "name", beside new_name for a
  // rename.
  std::string name;
  std::optional<std::string> new_name;
  std::optional<rec::OpenEnum<InvocationProtocol>> invocation_protocol;
  std::optional<std::string> endpoint;
  std::optional<std::string> description;
  // Unlike the other changeable fields this is a plain vector, so an update cannot mark it as left
  // alone: an empty list looks the same as an untouched one.
  std::vector<std::string> capabilities;
  std::optional<std::string> input_schema;
  std::optional<std::string> comment;
  // The owner can be set only through an update, because the create record has no owner field.
  std::optional<std::string> owner;
};
struct DeleteAgentRequest {
  std::string name;
};
// catalog_name and schema_name name the schema to list as query parameters, not as a full name in
// the path.
struct ListAgentsRequest {
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::int32_t> max_results;
  // The token a previous list reply handed back, used to ask for the next page.
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};
// Tells ListPage the shape of the list reply: the item record, the reply record's name and the key
// of its item array, here "agents".
struct AgentsPage {
  using Item = Agent;
  static constexpr std::string_view name = "ListAgentsResponse";
  static constexpr std::string_view items = "agents";
};

// Agent skills.
struct CreateAgentSkillRequest {
  // As with agents, create names the skill by catalog, schema and short name in the body, and
  // later calls use the full name.
  std::string catalog_name;
  std::string schema_name;
  std::string name;
  // Set only here, because the update record has no skill-type field.
  rec::OpenEnum<AgentSkillType> agent_skill_type;
  std::optional<std::string> storage_location;
  std::optional<std::string> description;
  std::optional<std::string> license;
  std::vector<std::string> allowed_tools;
  // A plain Properties map. set_create_agent_skill_metadata in builders.hpp replaces it as a whole
  // rather than merging into it.
  Properties metadata;
  std::optional<std::string> comment;
};
struct GetAgentSkillRequest {
  std::string name;
  std::optional<bool> include_browse;
};
// Has no field for type, storage location, licence or metadata, so this request cannot change them
// after creation.
struct UpdateAgentSkillRequest {
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> description;
  // A plain vector, as with agent capabilities: an empty list and an untouched one cannot be told
  // apart.
  std::vector<std::string> allowed_tools;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
};
struct DeleteAgentSkillRequest {
  std::string name;
};
struct ListAgentSkillsRequest {
  std::string catalog_name;
  std::string schema_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};
// Page descriptor for ListPage, as AgentsPage, with the skill record and the item key
// "agent_skills".
struct AgentSkillsPage {
  using Item = AgentSkill;
  static constexpr std::string_view name = "ListAgentSkillsResponse";
  static constexpr std::string_view items = "agent_skills";
};

}  // namespace qb::uc

namespace qb::uc::ops {

using rec::field;
using enum Method;

// POST to "agents". path<CreateAgentRequest>() fills no placeholder and query() adds nothing, so
// every field of the record goes in the body.
inline constexpr auto create_agent = operation<CreateAgentRequest, Agent>(
    Post, "agents", path<CreateAgentRequest>(), query(),
    body(field("catalog_name", &CreateAgentRequest::catalog_name),
         field("schema_name", &CreateAgentRequest::schema_name),
         field("name", &CreateAgentRequest::name),
         field("invocation_protocol", &CreateAgentRequest::invocation_protocol),
         field("endpoint", &CreateAgentRequest::endpoint),
         field("description", &CreateAgentRequest::description),
         field("capabilities", &CreateAgentRequest::capabilities),
         field("input_schema", &CreateAgentRequest::input_schema),
         field("comment", &CreateAgentRequest::comment)));
// A GET with the full name as the only path part and include_browse as the only query parameter.
inline constexpr auto get_agent = operation<GetAgentRequest, Agent>(
    Get, "agents/{}", path(&GetAgentRequest::name),
    query(param("include_browse", &GetAgentRequest::include_browse)));
// PATCH to "agents/{}" with the full name in the path. The body repeats the name next to each
// changeable field.
inline constexpr auto update_agent = operation<UpdateAgentRequest, Agent>(
    Patch, "agents/{}", path(&UpdateAgentRequest::name), query(),
    body(field("name", &UpdateAgentRequest::name), field("new_name", &UpdateAgentRequest::new_name),
         field("invocation_protocol", &UpdateAgentRequest::invocation_protocol),
         field("endpoint", &UpdateAgentRequest::endpoint),
         field("description", &UpdateAgentRequest::description),
         field("capabilities", &UpdateAgentRequest::capabilities),
         field("input_schema", &UpdateAgentRequest::input_schema),
         field("comment", &UpdateAgentRequest::comment),
         field("owner", &UpdateAgentRequest::owner)));
// Has neither query nor body, and Nothing as its result type, so no record is read from the reply.
inline constexpr auto delete_agent =
    operation<DeleteAgentRequest, Nothing>(Delete, "agents/{}", path(&DeleteAgentRequest::name));
// A GET that puts every field of the request in the query string: the schema's two names, the
// paging pair and include_browse.
inline constexpr auto list_agents = operation<ListAgentsRequest, ListPage<AgentsPage>>(
    Get, "agents", path<ListAgentsRequest>(),
    query(param("catalog_name", &ListAgentsRequest::catalog_name),
          param("schema_name", &ListAgentsRequest::schema_name),
          param("max_results", &ListAgentsRequest::max_results),
          param("page_token", &ListAgentsRequest::page_token),
          param("include_browse", &ListAgentsRequest::include_browse)));

// POST to "agent-skills" with the whole create record as the body, the same pattern as
// create_agent.
inline constexpr auto create_agent_skill = operation<CreateAgentSkillRequest, AgentSkill>(
    Post, "agent-skills", path<CreateAgentSkillRequest>(), query(),
    body(field("catalog_name", &CreateAgentSkillRequest::catalog_name),
         field("schema_name", &CreateAgentSkillRequest::schema_name),
         field("name", &CreateAgentSkillRequest::name),
         field("agent_skill_type", &CreateAgentSkillRequest::agent_skill_type),
         field("storage_location", &CreateAgentSkillRequest::storage_location),
         field("description", &CreateAgentSkillRequest::description),
         field("license", &CreateAgentSkillRequest::license),
         field("allowed_tools", &CreateAgentSkillRequest::allowed_tools),
         field("metadata", &CreateAgentSkillRequest::metadata),
         field("comment", &CreateAgentSkillRequest::comment)));
inline constexpr auto get_agent_skill = operation<GetAgentSkillRequest, AgentSkill>(
    Get, "agent-skills/{}", path(&GetAgentSkillRequest::name),
    query(param("include_browse", &GetAgentSkillRequest::include_browse)));
// The PATCH body holds only name, new_name, description, allowed_tools, comment and owner, the
// fields UpdateAgentSkillRequest has.
inline constexpr auto update_agent_skill = operation<UpdateAgentSkillRequest, AgentSkill>(
    Patch, "agent-skills/{}", path(&UpdateAgentSkillRequest::name), query(),
    body(field("name", &UpdateAgentSkillRequest::name),
         field("new_name", &UpdateAgentSkillRequest::new_name),
         field("description", &UpdateAgentSkillRequest::description),
         field("allowed_tools", &UpdateAgentSkillRequest::allowed_tools),
         field("comment", &UpdateAgentSkillRequest::comment),
         field("owner", &UpdateAgentSkillRequest::owner)));
// Addressed by full name in the path, with no query and a Nothing result, like delete_agent.
inline constexpr auto delete_agent_skill = operation<DeleteAgentSkillRequest, Nothing>(
    Delete, "agent-skills/{}", path(&DeleteAgentSkillRequest::name));
// Lists one schema's skills. The schema comes from the query, and each reply page is read through
// AgentSkillsPage.
inline constexpr auto list_agent_skills =
    operation<ListAgentSkillsRequest, ListPage<AgentSkillsPage>>(
        Get, "agent-skills", path<ListAgentSkillsRequest>(),
        query(param("catalog_name", &ListAgentSkillsRequest::catalog_name),
              param("schema_name", &ListAgentSkillsRequest::schema_name),
              param("max_results", &ListAgentSkillsRequest::max_results),
              param("page_token", &ListAgentSkillsRequest::page_token),
              param("include_browse", &ListAgentSkillsRequest::include_browse)));

}  // namespace qb::uc::ops
