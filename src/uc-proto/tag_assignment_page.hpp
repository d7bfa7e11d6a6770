// One page of the tag assignments of an entity, returned whole: the caller
// pages by passing its token back.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "uc-proto/equality.hpp"
#include "uc-proto/governance.hpp"

namespace qb::uc {

struct ListEntityTagAssignmentsResponse {
  std::vector<EntityTagAssignment> tag_assignments;
  std::optional<std::string> next_page_token;
};

}  // namespace qb::uc

namespace qb::rec {

template <>
struct Describe<uc::ListEntityTagAssignmentsResponse> {
  static constexpr std::string_view name = "ListEntityTagAssignmentsResponse";
  static constexpr auto fields = std::tuple{
      field("tag_assignments", &uc::ListEntityTagAssignmentsResponse::tag_assignments),
      field("next_page_token", &uc::ListEntityTagAssignmentsResponse::next_page_token),
  };
};

}  // namespace qb::rec
