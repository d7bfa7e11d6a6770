// Builders with preset fields for the governance sub-clients: the update
// builders of a sub-client holding one name and the builders that take a
// caller's record (the policy builders are in policies.hpp). Every other
// field of the request starts absent, empty or zero.
#pragma once

#include <string>
#include <utility>

#include "uc-client/builder.hpp"
#include "uc-client/builders.hpp"
#include "uc-client/governance/operations.hpp"

namespace qb::uc {

// A builder for the resource a sub-client names by its one stored name.
template <const auto& Op>
Builder<Op> new_named_builder(const UcRestClient& client, std::string name) {
  Builder<Op> b{client, {}};
  b.request.name = std::move(name);
  return b;
}

inline Builder<ops::update_recipient> new_update_recipient_builder(const UcRestClient& client,
                                                                   std::string name) {
  return new_named_builder<ops::update_recipient>(client, std::move(name));
}

inline Builder<ops::update_provider> new_update_provider_builder(const UcRestClient& client,
                                                                 std::string name) {
  return new_named_builder<ops::update_provider>(client, std::move(name));
}

inline Builder<ops::update_connection> new_update_connection_builder(const UcRestClient& client,
                                                                     std::string name) {
  return new_named_builder<ops::update_connection>(client, std::move(name));
}

inline Builder<ops::list_credentials> new_list_credentials_builder(const UcRestClient& client) {
  return new_unfiltered_list_builder<ops::list_credentials>(client);
}

inline Builder<ops::list_external_locations> new_list_external_locations_builder(
    const UcRestClient& client) {
  return new_unfiltered_list_builder<ops::list_external_locations>(client);
}

inline Builder<ops::create_tag_policy> new_create_tag_policy_builder(const UcRestClient& client,
                                                                     TagPolicy tag_policy) {
  return {client, {.tag_policy = std::move(tag_policy)}};
}

// The caller sets `update_mask` afterwards.
inline Builder<ops::update_tag_policy> new_update_tag_policy_builder(const UcRestClient& client,
                                                                     std::string tag_key,
                                                                     TagPolicy tag_policy) {
  return {client, {.tag_key = std::move(tag_key), .tag_policy = std::move(tag_policy)}};
}

inline Builder<ops::create_entity_tag_assignment> new_create_entity_tag_assignment_builder(
    const UcRestClient& client, EntityTagAssignment tag_assignment) {
  return {client, {.tag_assignment = std::move(tag_assignment)}};
}

// Replaces (never merges) the metadata of a create-agent-skill builder.
inline Builder<ops::create_agent_skill> set_create_agent_skill_metadata(
    Builder<ops::create_agent_skill> builder, const Properties& metadata) {
  builder.request.metadata = Properties(metadata.begin(), metadata.end());
  return builder;
}

}  // namespace qb::uc
