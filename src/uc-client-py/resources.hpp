// The eighteen resource client classes: names and method tables.
#pragma once

#include <string_view>

#include "uc-client-py/clients.hpp"

namespace qb::ucpy {

constexpr std::string_view resource_class_name(Resource r) {
  switch (r) {
    case Resource::Catalog:
      return "CatalogClient";
    case Resource::Connection:
      return "ConnectionClient";
    case Resource::Credential:
      return "CredentialClient";
    case Resource::ExternalLocation:
      return "ExternalLocationClient";
    case Resource::Recipient:
      return "RecipientClient";
    case Resource::Schema:
      return "SchemaClient";
    case Resource::Share:
      return "ShareClient";
    case Resource::StagingTable:
      return "StagingTableClient";
    case Resource::Table:
      return "TableClient";
    case Resource::TagPolicy:
      return "TagPolicyClient";
    case Resource::Volume:
      return "VolumeClient";
    case Resource::AgentSkill:
      return "AgentSkillClient";
    case Resource::Agent:
      return "AgentClient";
    case Resource::Function:
      return "FunctionClient";
    case Resource::Policy:
      return "PolicyClient";
    case Resource::Provider:
      return "ProviderClient";
    case Resource::RegisteredModel:
      return "RegisteredModelClient";
    case Resource::Secret:
      return "SecretClient";
  }
  return {};
}

template <Resource R>
struct ClientClass<ResourceClient<R>> {
  static constexpr std::string_view name = resource_class_name(R);
  static constexpr std::string_view type_name = name;
  static constexpr std::string_view doc = {};
  static PyMethodDef* methods();  // resource_methods.cpp
};

// Builds the value of a resource client from a handle and the names as the
// accessors give them: a three-part value splits the joined full name at its
// first two dots, a schema value at its first dot, so a dot inside a name
// shifts the parts while the rejoined full name stays what the caller named.
template <Resource R>
ResourceClient<R> resource_value(const uc::UcRestClient& client, std::span<std::string> names);

}  // namespace qb::ucpy
