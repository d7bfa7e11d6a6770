// Policies (row filters and column masks on one securable): their request
// records, operation rows and builders. A policy is addressed by three
// separate values, the securable's type, the securable's full name and the
// policy's name, each confined to its own path segment.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "uc-client/builder.hpp"
#include "uc-client/operation.hpp"
#include "uc-proto/governance.hpp"

namespace qb::uc {

// The securable's type and full name fill both path slots of create_policy and are also repeated
// as body members; the policy's own name travels only inside policy_info, since the create path
// has no slot for it.
struct CreatePolicyRequest {
  std::string on_securable_type;
  std::string on_securable_fullname;
  std::optional<PolicyInfo> policy_info;
};
struct GetPolicyRequest {
  std::string on_securable_type;
  std::string on_securable_fullname;
  std::string name;
};
struct DeletePolicyRequest {
  std::string on_securable_type;
  std::string on_securable_fullname;
  std::string name;
};
// Unlike create, the three address values fill the path slots and are also sent again in the body,
// next to the optional policy_info and update_mask.
struct UpdatePolicyRequest {
  std::string on_securable_type;
  std::string on_securable_fullname;
  std::string name;
  std::optional<PolicyInfo> policy_info;
  std::optional<std::string> update_mask;
};

namespace ops {

using rec::field;
using enum Method;

// POST to policies/{type}/{full name}: each value is encoded to stay inside its own segment, so a
// full name containing "/" cannot add segments, and a dot segment is refused before sending.
inline constexpr auto create_policy = operation<CreatePolicyRequest, PolicyInfo>(
    Post, "policies/{}/{}",
    path(&CreatePolicyRequest::on_securable_type, &CreatePolicyRequest::on_securable_fullname),
    query(),
    body(field("on_securable_type", &CreatePolicyRequest::on_securable_type),
         field("on_securable_fullname", &CreatePolicyRequest::on_securable_fullname),
         field("policy_info", &CreatePolicyRequest::policy_info)));
// The three path members fill the three "{}" slots in order; without a query or body list, the
// request goes out with neither.
inline constexpr auto get_policy = operation<GetPolicyRequest, PolicyInfo>(
    Get, "policies/{}/{}/{}",
    path(&GetPolicyRequest::on_securable_type, &GetPolicyRequest::on_securable_fullname,
         &GetPolicyRequest::name));
inline constexpr auto update_policy = operation<UpdatePolicyRequest, PolicyInfo>(
    Patch, "policies/{}/{}/{}",
    path(&UpdatePolicyRequest::on_securable_type, &UpdatePolicyRequest::on_securable_fullname,
         &UpdatePolicyRequest::name),
    query(),
    body(field("on_securable_type", &UpdatePolicyRequest::on_securable_type),
         field("on_securable_fullname", &UpdatePolicyRequest::on_securable_fullname),
         field("name", &UpdatePolicyRequest::name),
         field("policy_info", &UpdatePolicyRequest::policy_info),
         field("update_mask", &UpdatePolicyRequest::update_mask)));
// The result type is Nothing, so run drops the reply body without reading or decoding it.
inline constexpr auto delete_policy = operation<DeletePolicyRequest, Nothing>(
    Delete, "policies/{}/{}/{}",
    path(&DeletePolicyRequest::on_securable_type, &DeletePolicyRequest::on_securable_fullname,
         &DeletePolicyRequest::name));

}  // namespace ops

// The securable a policy is attached to.
struct Securable {
  std::string type;
  std::string full_name;
};

// Fills the aggregate in member order (type, full name, info); the info is wrapped in the
// optional, so the body always carries policy_info.
inline Builder<ops::create_policy> new_create_policy_builder(const UcRestClient& client,
                                                             Securable on, PolicyInfo info) {
  return {client, {std::move(on.type), std::move(on.full_name), std::move(info)}};
}

// Get and delete address the same policy the same way.
template <const auto& Op>
Builder<Op> new_get_or_delete_policy_builder(const UcRestClient& client, Securable on,
                                             std::string name) {
  // The brace list fills the first three members in declaration order, so it fits any Op whose
  // request record starts with the securable type, the securable full name and the policy name, as
  // GetPolicyRequest and DeletePolicyRequest do.
  return {client, {std::move(on.type), std::move(on.full_name), std::move(name)}};
}

inline Builder<ops::update_policy> new_update_policy_builder(const UcRestClient& client,
                                                             Securable on, std::string name,
                                                             PolicyInfo info) {
  // The trailing {} leaves update_mask absent; to send one, set builder.request.update_mask before
  // running the builder.
  return {client,
          {std::move(on.type), std::move(on.full_name), std::move(name), std::move(info), {}}};
}

}  // namespace qb::uc
