// Shares with their data objects and permissions, recipients with their
// tokens, and providers.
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

// One object in a share. Only name and data_object_type are plain members, and every other scalar
// is optional, so an absent value stays distinct from zero, false or "". partitions is a plain
// vector, so an absent list and an empty one look the same.
struct DataObject {
  std::string name;
  rec::OpenEnum<DataObjectType> data_object_type;
  std::optional<std::int64_t> added_at;
  std::optional<std::string> added_by;
  std::optional<std::string> comment;
  std::optional<std::string> shared_as;
  std::vector<std::string> partitions;
  std::optional<bool> enable_cdf;
  // Unlike data_object_type, this enum may be absent altogether.
  std::optional<rec::OpenEnum<HistoryStatus>> history_data_sharing_status;
  std::optional<std::int64_t> start_version;
};

// id is optional while name is a plain string, so a Share built with only a name has nullopt for
// id, owner and every timestamp. objects keeps its DataObjects in order.
struct Share {
  std::optional<std::string> id;
  std::string name;
  std::vector<DataObject> objects;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::string> storage_location;
  std::optional<std::string> storage_root;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
};

// One principal and its privileges. This is the element type that the permission replies in
// share_changes.hpp carry in their privilege_assignments lists.
struct PrivilegeAssignment {
  std::string principal;
  std::vector<std::string> privileges;
};

// Unlike the other records here, every member is plain: the timestamps default to 0 and the
// strings to "". A token lacking a value therefore cannot be told apart from one holding 0 or "".
struct RecipientToken {
  std::string id;
  std::int64_t created_at = 0;
  std::string created_by;
  std::string activation_url;
  std::int64_t expiration_time = 0;
  std::int64_t updated_at = 0;
  std::string updated_by;
};

// tokens and properties are plain containers, empty when none are given. Apart from name and
// authentication_type, every other member is optional.
struct Recipient {
  std::optional<std::string> id;
  std::string name;
  rec::OpenEnum<AuthenticationType> authentication_type;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  rec::Map<std::string> properties;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::vector<RecipientToken> tokens;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
};

// Shaped like Recipient, but with its own authentication enum, and it carries
// recipient_profile_str in place of a token list.
struct Provider {
  std::optional<std::string> id;
  std::string name;
  rec::OpenEnum<ProviderAuthenticationType> authentication_type;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::string> recipient_profile_str;
  rec::Map<std::string> properties;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
};

}  // namespace qb::uc

namespace qb::rec {

// Pairs each member with its field name, under the record name "DataObject". A member left out of
// this tuple has no entry in the description, so a new struct member needs a line here too.
template <>
struct Describe<uc::DataObject> {
  static constexpr std::string_view name = "DataObject";
  // The ten entries follow the struct's member order, one per member.
  static constexpr auto fields = std::tuple{
      field("name", &uc::DataObject::name),
      field("data_object_type", &uc::DataObject::data_object_type),
      field("added_at", &uc::DataObject::added_at),
      field("added_by", &uc::DataObject::added_by),
      field("comment", &uc::DataObject::comment),
      field("shared_as", &uc::DataObject::shared_as),
      field("partitions", &uc::DataObject::partitions),
      field("enable_cdf", &uc::DataObject::enable_cdf),
      field("history_data_sharing_status", &uc::DataObject::history_data_sharing_status),
      field("start_version", &uc::DataObject::start_version),
  };
};

// Eleven entries, one per Share member, in member order. objects is the vector of DataObject
// described above.
template <>
struct Describe<uc::Share> {
  static constexpr std::string_view name = "Share";
  static constexpr auto fields = std::tuple{
      field("id", &uc::Share::id),
      field("name", &uc::Share::name),
      field("objects", &uc::Share::objects),
      field("owner", &uc::Share::owner),
      field("comment", &uc::Share::comment),
      field("storage_location", &uc::Share::storage_location),
      field("storage_root", &uc::Share::storage_root),
      field("created_at", &uc::Share::created_at),
      field("created_by", &uc::Share::created_by),
      field("updated_at", &uc::Share::updated_at),
      field("updated_by", &uc::Share::updated_by),
  };
};

// Two entries, principal then privileges, matching the struct.
template <>
struct Describe<uc::PrivilegeAssignment> {
  static constexpr std::string_view name = "PrivilegeAssignment";
  static constexpr auto fields = std::tuple{
      field("principal", &uc::PrivilegeAssignment::principal),
      field("privileges", &uc::PrivilegeAssignment::privileges),
  };
};

// Lists all seven RecipientToken members, including the timestamps that default to 0.
template <>
struct Describe<uc::RecipientToken> {
  static constexpr std::string_view name = "RecipientToken";
  static constexpr auto fields = std::tuple{
      field("id", &uc::RecipientToken::id),
      field("created_at", &uc::RecipientToken::created_at),
      field("created_by", &uc::RecipientToken::created_by),
      field("activation_url", &uc::RecipientToken::activation_url),
      field("expiration_time", &uc::RecipientToken::expiration_time),
      field("updated_at", &uc::RecipientToken::updated_at),
      field("updated_by", &uc::RecipientToken::updated_by),
  };
};

// Eleven entries, one per Recipient member, in member order, with tokens described as a list of
// RecipientToken.
template <>
struct Describe<uc::Recipient> {
  static constexpr std::string_view name = "Recipient";
  static constexpr auto fields = std::tuple{
      field("id", &uc::Recipient::id),
      field("name", &uc::Recipient::name),
      field("authentication_type", &uc::Recipient::authentication_type),
      field("owner", &uc::Recipient::owner),
      field("comment", &uc::Recipient::comment),
      field("properties", &uc::Recipient::properties),
      field("created_at", &uc::Recipient::created_at),
      field("created_by", &uc::Recipient::created_by),
      field("tokens", &uc::Recipient::tokens),
      field("updated_at", &uc::Recipient::updated_at),
      field("updated_by", &uc::Recipient::updated_by),
  };
};

// Eleven entries, one per Provider member; recipient_profile_str keeps the member's own name as
// its field name.
template <>
struct Describe<uc::Provider> {
  static constexpr std::string_view name = "Provider";
  static constexpr auto fields = std::tuple{
      field("id", &uc::Provider::id),
      field("name", &uc::Provider::name),
      field("authentication_type", &uc::Provider::authentication_type),
      field("owner", &uc::Provider::owner),
      field("comment", &uc::Provider::comment),
      field("recipient_profile_str", &uc::Provider::recipient_profile_str),
      field("properties", &uc::Provider::properties),
      field("created_at", &uc::Provider::created_at),
      field("created_by", &uc::Provider::created_by),
      field("updated_at", &uc::Provider::updated_at),
      field("updated_by", &uc::Provider::updated_by),
  };
};

}  // namespace qb::rec
