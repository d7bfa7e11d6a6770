// Principal: the user behind a run or a call.
#pragma once

#include <optional>
#include <string>
#include <tuple>

#include "control-plane-proto/equality.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"

namespace qb::cp {

// Principal's Describe is the only one here whose fields carry field numbers (1 to 4), so it
// describes a numbered wire form as well as JSON.
struct Principal {
  std::optional<std::string> organization_id;
  std::string user_id;
  std::optional<std::string> email;
  // optional<bool> keeps three states: unset, false and true.
  std::optional<bool> email_verified;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

template <>
struct qb::rec::Describe<qb::cp::Principal> {
  using R = qb::cp::Principal;
  static constexpr std::string_view name = "Principal";
  // The numbers tie each field to its encoded form; renumbering one would read old bytes into the
  // wrong field.
  static constexpr auto fields = std::tuple{
      field("organization_id", &R::organization_id,
            {.json = "organizationId", .json_alt = "organization_id", .number = 1}),
      field("user_id", &R::user_id, {.json = "userId", .json_alt = "user_id", .number = 2}),
      field("email", &R::email, {.number = 3}),
      field("email_verified", &R::email_verified,
            {.json = "emailVerified", .json_alt = "email_verified", .number = 4}),
  };
  static constexpr auto unknown = &R::unknown;
};
