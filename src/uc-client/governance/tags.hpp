// Tag policies and entity tag assignments: their request records and one
// operation row each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "uc-client/operation.hpp"
#include "uc-proto/records.hpp"

namespace qb::uc {

// Tag policies, addressed by their tag key.
struct CreateTagPolicyRequest {
  // The only body field of create_tag_policy, written under the key "tag_policy"; while it is
  // unset it holds its default and is left out of the body.
  std::optional<TagPolicy> tag_policy;
};
struct GetTagPolicyRequest {
  // Fills the single "{}" of "tag-policies/{}" and stays within that one segment, so a key "k"
  // gives "tag-policies/k".
  std::string tag_key;
};
struct UpdateTagPolicyRequest {
  // Sent twice: it fills the path slot and is also written into the body under "tag_key", ahead of
  // tag_policy and update_mask.
  std::string tag_key;
  std::optional<TagPolicy> tag_policy;
  // A body field like tag_policy: it is left out while unset, so a request without a mask sends no
  // "update_mask" key at all.
  std::optional<std::string> update_mask;
};
struct DeleteTagPolicyRequest {
  // Only the path carries it; the delete row has no query and no body, and its reply is dropped
  // unread.
  std::string tag_key;
};
struct ListTagPoliciesRequest {
  // Optional query parameters: each goes on the URL only when set, so a request with neither set
  // is a plain GET of "tag-policies".
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
// Page spec for ListPage: the reply is read as a record called by name, with its TagPolicy items
// under the key items, plus next_page_token.
struct TagPoliciesPage {
  using Item = TagPolicy;
  static constexpr std::string_view name = "ListTagPoliciesResponse";
  static constexpr std::string_view items = "tag_policies";
};

// Entity tag assignments, addressed by entity type, entity name and tag key.
struct CreateEntityTagAssignmentRequest {
  std::optional<EntityTagAssignment> tag_assignment;
};
struct GetEntityTagAssignmentRequest {
  // These fill the three slots of "entity-tag-assignments/{}/{}/tags/{}" in this order; for
  // example "tables", "main.sales.orders" and "pii" give
  // "entity-tag-assignments/tables/main.sales.orders/tags/pii".
  std::string entity_type;
  std::string entity_name;
  std::string tag_key;
};
struct UpdateEntityTagAssignmentRequest {
  // The three address fields fill the path and are also repeated in the body under their own
  // names, ahead of tag_assignment and update_mask.
  std::string entity_type;
  std::string entity_name;
  std::string tag_key;
  std::optional<EntityTagAssignment> tag_assignment;
  std::optional<std::string> update_mask;
};
struct DeleteEntityTagAssignmentRequest {
  std::string entity_type;
  std::string entity_name;
  std::string tag_key;
};
struct ListEntityTagAssignmentsRequest {
  // Only these two address the list; its path "entity-tag-assignments/{}/{}/tags" has two slots
  // and takes no tag key.
  std::string entity_type;
  std::string entity_name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};

}  // namespace qb::uc

namespace qb::uc::ops {

using rec::field;
using enum Method;

// There are no path fields, so path<CreateTagPolicyRequest>() names the request type explicitly to
// get an empty tuple that matches the zero slots of "tag-policies".
inline constexpr auto create_tag_policy = operation<CreateTagPolicyRequest, TagPolicy>(
    Post, "tag-policies", path<CreateTagPolicyRequest>(), query(),
    body(field("tag_policy", &CreateTagPolicyRequest::tag_policy)));
inline constexpr auto get_tag_policy = operation<GetTagPolicyRequest, TagPolicy>(
    Get, "tag-policies/{}", path(&GetTagPolicyRequest::tag_key));
// The empty query() is passed only to reach the body argument; the body writes tag_key, tag_policy
// and update_mask in that order.
inline constexpr auto update_tag_policy = operation<UpdateTagPolicyRequest, TagPolicy>(
    Patch, "tag-policies/{}", path(&UpdateTagPolicyRequest::tag_key), query(),
    body(field("tag_key", &UpdateTagPolicyRequest::tag_key),
         field("tag_policy", &UpdateTagPolicyRequest::tag_policy),
         field("update_mask", &UpdateTagPolicyRequest::update_mask)));
inline constexpr auto delete_tag_policy = operation<DeleteTagPolicyRequest, Nothing>(
    Delete, "tag-policies/{}", path(&DeleteTagPolicyRequest::tag_key));
inline constexpr auto list_tag_policies =
    operation<ListTagPoliciesRequest, ListPage<TagPoliciesPage>>(
        Get, "tag-policies", path<ListTagPoliciesRequest>(),
        query(param("max_results", &ListTagPoliciesRequest::max_results),
              param("page_token", &ListTagPoliciesRequest::page_token)));

inline constexpr auto create_entity_tag_assignment =
    operation<CreateEntityTagAssignmentRequest, EntityTagAssignment>(
        Post, "entity-tag-assignments", path<CreateEntityTagAssignmentRequest>(), query(),
        body(field("tag_assignment", &CreateEntityTagAssignmentRequest::tag_assignment)));
// Three slots and three member pointers: if the template and the path list disagree in count,
// building this constant row fails.
inline constexpr auto get_entity_tag_assignment =
    operation<GetEntityTagAssignmentRequest, EntityTagAssignment>(
        Get, "entity-tag-assignments/{}/{}/tags/{}",
        path(&GetEntityTagAssignmentRequest::entity_type,
             &GetEntityTagAssignmentRequest::entity_name, &GetEntityTagAssignmentRequest::tag_key));
inline constexpr auto update_entity_tag_assignment =
    operation<UpdateEntityTagAssignmentRequest, EntityTagAssignment>(
        Patch, "entity-tag-assignments/{}/{}/tags/{}",
        path(&UpdateEntityTagAssignmentRequest::entity_type,
             &UpdateEntityTagAssignmentRequest::entity_name,
             &UpdateEntityTagAssignmentRequest::tag_key),
        query(),
        body(field("entity_type", &UpdateEntityTagAssignmentRequest::entity_type),
             field("entity_name", &UpdateEntityTagAssignmentRequest::entity_name),
             field("tag_key", &UpdateEntityTagAssignmentRequest::tag_key),
             field("tag_assignment", &UpdateEntityTagAssignmentRequest::tag_assignment),
             field("update_mask", &UpdateEntityTagAssignmentRequest::update_mask)));
inline constexpr auto delete_entity_tag_assignment =
    operation<DeleteEntityTagAssignmentRequest, Nothing>(
        Delete, "entity-tag-assignments/{}/{}/tags/{}",
        path(&DeleteEntityTagAssignmentRequest::entity_type,
             &DeleteEntityTagAssignmentRequest::entity_name,
             &DeleteEntityTagAssignmentRequest::tag_key));
// One page only: the caller gets the token back and pages itself.
inline constexpr auto list_entity_tag_assignments =
    operation<ListEntityTagAssignmentsRequest, ListEntityTagAssignmentsResponse>(
        Get, "entity-tag-assignments/{}/{}/tags",
        path(&ListEntityTagAssignmentsRequest::entity_type,
             &ListEntityTagAssignmentsRequest::entity_name),
        query(param("max_results", &ListEntityTagAssignmentsRequest::max_results),
              param("page_token", &ListEntityTagAssignmentsRequest::page_token)));

}  // namespace qb::uc::ops
