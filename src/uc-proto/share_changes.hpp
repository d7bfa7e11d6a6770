// The changes a client sends to a share (data-object updates, permission
// changes) and the two replies about its permissions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "uc-proto/enums.hpp"
#include "uc-proto/sharing.hpp"
#include "uc-proto/equality.hpp"

namespace qb::uc {

// One element of a share update: add, remove or change one data object.
struct DataObjectUpdate {
  rec::OpenEnum<Action> action;
  std::optional<DataObject> data_object;
};

// Privileges granted to and revoked from one principal.
struct PermissionsChange {
  std::string principal;
  std::vector<std::string> add;
  std::vector<std::string> remove;
};

// One page of a share's permissions; the caller pages with the token.
struct GetPermissionsResponse {
  std::vector<PrivilegeAssignment> privilege_assignments;
  std::optional<std::string> next_page_token;
};

struct UpdatePermissionsResponse {
  std::vector<PrivilegeAssignment> privilege_assignments;
};

}  // namespace qb::uc

namespace qb::rec {

template <>
struct Describe<uc::DataObjectUpdate> {
  static constexpr std::string_view name = "DataObjectUpdate";
  static constexpr auto fields = std::tuple{
      field("action", &uc::DataObjectUpdate::action),
      field("data_object", &uc::DataObjectUpdate::data_object),
  };
};

template <>
struct Describe<uc::PermissionsChange> {
  static constexpr std::string_view name = "PermissionsChange";
  static constexpr auto fields = std::tuple{
      field("principal", &uc::PermissionsChange::principal),
      field("add", &uc::PermissionsChange::add),
      field("remove", &uc::PermissionsChange::remove),
  };
};

template <>
struct Describe<uc::GetPermissionsResponse> {
  static constexpr std::string_view name = "GetPermissionsResponse";
  static constexpr auto fields = std::tuple{
      field("privilege_assignments", &uc::GetPermissionsResponse::privilege_assignments),
      field("next_page_token", &uc::GetPermissionsResponse::next_page_token),
  };
};

template <>
struct Describe<uc::UpdatePermissionsResponse> {
  static constexpr std::string_view name = "UpdatePermissionsResponse";
  static constexpr auto fields = std::tuple{
      field("privilege_assignments", &uc::UpdatePermissionsResponse::privilege_assignments),
  };
};

}  // namespace qb::rec
