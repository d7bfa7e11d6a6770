// Connections to outside systems, agents and agent skills.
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

// Plain records for connections to outside systems, agents and agent skills, each described to the
// record layer by a rec::Describe specialization below. Each Describe gives the type name as text
// and a tuple of field entries whose keys match the member names. Non-optional members cannot be
// absent and hold their default until set, while std::optional members can be absent. Every
// Describe lists each member of its record once, in declaration order, and none marks a field as
// redacted. A new member needs a matching field line, or it is left out of the description.
struct Connection {
  std::string name;
  std::optional<std::string> connection_id;
  rec::OpenEnum<ConnectionType> connection_type;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
  // options and properties are two separate maps, and nothing here ties one to the other.
  rec::Map<std::string> options;
  rec::Map<std::string> properties;
  // Defaults to false, so an unset record reads as writable.
  bool read_only = false;
  // The url may be absent, while full_name below is always present.
  std::optional<std::string> url;
  std::string full_name;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
};

struct Agent {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string full_name;
  // The agent's id is a plain string, unlike Connection::connection_id, which is optional.
  std::string agent_id;
  // Always present, as is the endpoint that follows.
  rec::OpenEnum<InvocationProtocol> invocation_protocol;
  std::string endpoint;
  std::optional<std::string> description;
  // Possibly empty list; the record does not constrain its entries.
  std::vector<std::string> capabilities;
  std::optional<std::string> input_schema;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> metastore_id;
};

struct AgentSkill {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string full_name;
  // A plain string, so a skill always has a storage location value, possibly empty.
  std::string storage_location;
  std::string agent_skill_id;
  rec::OpenEnum<AgentSkillType> agent_skill_type;
  std::optional<std::string> description;
  std::optional<std::string> license;
  // Allowed tools are a list, while metadata below is a string map.
  std::vector<std::string> allowed_tools;
  rec::Map<std::string> metadata;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> metastore_id;
};

}  // namespace qb::uc

namespace qb::rec {

// All 14 Connection members are listed, in declaration order.
template <>
struct Describe<uc::Connection> {
  static constexpr std::string_view name = "Connection";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Connection::name),
      field("connection_id", &uc::Connection::connection_id),
      field("connection_type", &uc::Connection::connection_type),
      field("comment", &uc::Connection::comment),
      field("owner", &uc::Connection::owner),
      field("options", &uc::Connection::options),
      field("properties", &uc::Connection::properties),
      field("read_only", &uc::Connection::read_only),
      field("url", &uc::Connection::url),
      field("full_name", &uc::Connection::full_name),
      field("created_at", &uc::Connection::created_at),
      field("created_by", &uc::Connection::created_by),
      field("updated_at", &uc::Connection::updated_at),
      field("updated_by", &uc::Connection::updated_by),
  };
};

// All 17 Agent members are listed, in declaration order.
template <>
struct Describe<uc::Agent> {
  static constexpr std::string_view name = "Agent";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Agent::name),
      field("catalog_name", &uc::Agent::catalog_name),
      field("schema_name", &uc::Agent::schema_name),
      field("full_name", &uc::Agent::full_name),
      field("agent_id", &uc::Agent::agent_id),
      field("invocation_protocol", &uc::Agent::invocation_protocol),
      field("endpoint", &uc::Agent::endpoint),
      field("description", &uc::Agent::description),
      field("capabilities", &uc::Agent::capabilities),
      field("input_schema", &uc::Agent::input_schema),
      field("owner", &uc::Agent::owner),
      field("comment", &uc::Agent::comment),
      field("created_at", &uc::Agent::created_at),
      field("created_by", &uc::Agent::created_by),
      field("updated_at", &uc::Agent::updated_at),
      field("updated_by", &uc::Agent::updated_by),
      field("metastore_id", &uc::Agent::metastore_id),
  };
};

// All 18 AgentSkill members are listed, in declaration order.
template <>
struct Describe<uc::AgentSkill> {
  static constexpr std::string_view name = "AgentSkill";
  static constexpr auto fields = std::tuple{
      field("name", &uc::AgentSkill::name),
      field("catalog_name", &uc::AgentSkill::catalog_name),
      field("schema_name", &uc::AgentSkill::schema_name),
      field("full_name", &uc::AgentSkill::full_name),
      field("storage_location", &uc::AgentSkill::storage_location),
      field("agent_skill_id", &uc::AgentSkill::agent_skill_id),
      field("agent_skill_type", &uc::AgentSkill::agent_skill_type),
      field("description", &uc::AgentSkill::description),
      field("license", &uc::AgentSkill::license),
      field("allowed_tools", &uc::AgentSkill::allowed_tools),
      field("metadata", &uc::AgentSkill::metadata),
      field("owner", &uc::AgentSkill::owner),
      field("comment", &uc::AgentSkill::comment),
      field("created_at", &uc::AgentSkill::created_at),
      field("created_by", &uc::AgentSkill::created_by),
      field("updated_at", &uc::AgentSkill::updated_at),
      field("updated_by", &uc::AgentSkill::updated_by),
      field("metastore_id", &uc::AgentSkill::metastore_id),
  };
};

}  // namespace qb::rec
