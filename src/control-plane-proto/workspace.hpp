// Workspace and the four records of its managed-root provider. A
// Workspace's JSON departs from the common rules: a repeated key replaces
// the earlier value, there is no array form, and the audit fields answer to
// their snake_case keys only. Its debug text hides the provider's content;
// the credential records hide their secrets.
#pragma once

#include <optional>
#include <string>
#include <tuple>
#include <variant>

#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::cp {

// AwsCredentials is the provider alternative the Workspace oneof names s3. Its Describe marks
// secret_access_key and session_token as redacted; the key id, region and endpoint are not.
struct AwsCredentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::optional<std::string> session_token;
  std::optional<std::string> region;
  std::optional<std::string> endpoint;
  std::optional<bool> virtual_hosted_style;
  pb::UnknownFields unknown;
};

// The oneof names this alternative gcs; service_account_key is redacted, base_url is not.
struct GcsCredentials {
  std::string service_account_key;
  std::optional<std::string> base_url;
  pb::UnknownFields unknown;
};

// A provider given only by a path.
struct LocalFilepath {
  std::string filepath;
  pb::UnknownFields unknown;
};

// A provider with no settings: choosing this alternative is its whole content.
struct InMemory {
  pb::UnknownFields unknown;
};

// Workspace's Describe is the only one here with RecordFlags.
struct Workspace {
  std::string name;
  std::optional<std::string> id;
  std::string managed_root;
  rec::OpenEnum<WorkspaceState> state;
  std::optional<std::string> error_message;
  std::optional<std::string> comment;
  std::string organization_id;
  // The four audit fields get no JSON options, unlike the other multi-word fields.
  std::optional<rec::Timestamp> created_at;
  std::optional<std::string> created_by;
  std::optional<rec::Timestamp> updated_at;
  std::optional<std::string> updated_by;
  // monostate means no provider is set. The other alternatives come in the same order as the oneof
  // members in Describe, so keep the two lists in step.
  std::variant<std::monostate, AwsCredentials, GcsCredentials, LocalFilepath, InMemory>
      managed_root_provider;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

template <>
struct qb::rec::Describe<qb::cp::AwsCredentials> {
  using R = qb::cp::AwsCredentials;
  static constexpr std::string_view name = "AwsCredentials";
  static constexpr auto fields = std::tuple{
      field("access_key_id", &R::access_key_id,
            {.json = "accessKeyId", .json_alt = "access_key_id"}),
      field("secret_access_key", &R::secret_access_key,
            {.json = "secretAccessKey", .json_alt = "secret_access_key", .redacted = true}),
      field("session_token", &R::session_token,
            {.json = "sessionToken", .json_alt = "session_token", .redacted = true}),
      field("region", &R::region),
      field("endpoint", &R::endpoint),
      field("virtual_hosted_style", &R::virtual_hosted_style,
            {.json = "virtualHostedStyle", .json_alt = "virtual_hosted_style"}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::cp::GcsCredentials> {
  using R = qb::cp::GcsCredentials;
  static constexpr std::string_view name = "GcsCredentials";
  static constexpr auto fields = std::tuple{
      field("service_account_key", &R::service_account_key,
            {.json = "serviceAccountKey", .json_alt = "service_account_key", .redacted = true}),
      field("base_url", &R::base_url, {.json = "baseUrl", .json_alt = "base_url"}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::cp::LocalFilepath> {
  using R = qb::cp::LocalFilepath;
  static constexpr std::string_view name = "LocalFilepath";
  static constexpr auto fields = std::tuple{field("filepath", &R::filepath)};
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::cp::InMemory> {
  using R = qb::cp::InMemory;
  static constexpr std::string_view name = "InMemory";
  static constexpr auto fields = std::tuple{};
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<qb::cp::Workspace> {
  using R = qb::cp::Workspace;
  static constexpr std::string_view name = "Workspace";
  // Each oneof member is marked redacted, which hides the chosen provider's content in debug text;
  // the member names s3 and gcs differ from the types' names.
  static constexpr auto fields = std::tuple{
      field("name", &R::name),
      field("id", &R::id),
      field("managed_root", &R::managed_root, {.json = "managedRoot", .json_alt = "managed_root"}),
      field("state", &R::state),
      field("error_message", &R::error_message,
            {.json = "errorMessage", .json_alt = "error_message"}),
      field("comment", &R::comment),
      field("organization_id", &R::organization_id,
            {.json = "organizationId", .json_alt = "organization_id"}),
      field("created_at", &R::created_at),
      field("created_by", &R::created_by),
      field("updated_at", &R::updated_at),
      field("updated_by", &R::updated_by),
      oneof("managed_root_provider", &R::managed_root_provider,
            OneofMember{"s3", {.redacted = true}}, OneofMember{"gcs", {.redacted = true}},
            OneofMember{"local_filepath",
                        {.json = "localFilepath", .json_alt = "local_filepath", .redacted = true}},
            OneofMember{"in_memory",
                        {.json = "inMemory", .json_alt = "in_memory", .redacted = true}}),
  };
  static constexpr auto unknown = &R::unknown;
  // No other Describe in these files sets flags; the other records keep the defaults.
  static constexpr RecordFlags flags = {.json_array_form = false,
                                        .json_duplicate_last_wins = true};
};
