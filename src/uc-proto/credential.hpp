// Storage credentials and the five records of cloud-specific credential kinds.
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

// Object form only; a repeated identifier key keeps its last value. The
// client secret is redacted in debug text.
using AzureServicePrincipalCredential = std::variant<std::monostate, std::string, std::string>;
// The credential kind is told only by the variant index, since both alternatives are std::string.
// Index 0 (std::monostate) means none is set. Use std::get<kClientSecret> or
// emplace<kFederatedTokenFile>; std::get<std::string> does not compile because the type appears
// twice.
struct AzureServicePrincipal {
  std::string directory_id;
  std::string application_id;
  AzureServicePrincipalCredential credential;
  // These indices match the order of the OneofMember entries in
  // Describe<uc::AzureServicePrincipal>, counted from 1 after std::monostate. Keep the two in
  // step.
  static constexpr std::size_t kClientSecret = 1;  // client_secret
  static constexpr std::size_t kFederatedTokenFile = 2;  // federated_token_file
};

// Only access_connector_id is a plain string. The two ids are optional, so under uc equality an
// unset id stays apart from an empty one.
struct AzureManagedIdentity {
  std::string access_connector_id;
  std::optional<std::string> credential_id;
  std::optional<std::string> managed_identity_id;
};

// Both fields are required strings. Only account_key carries the redacted flag in its own field
// table.
struct AzureStorageKey {
  std::string account_name;
  std::string account_key;
};

// role_arn is the one required field. Of the optional fields, secret_access_key and session_token
// are redacted; region, access_key_id and external_id are not.
struct AwsIamRoleConfig {
  std::string role_arn;
  std::optional<std::string> region;
  std::optional<std::string> access_key_id;
  std::optional<std::string> secret_access_key;
  std::optional<std::string> session_token;
  std::optional<std::string> external_id;
};

// Every field is optional and none is redacted on its own, so a default record holds nothing.
struct DatabricksGcpServiceAccount {
  std::optional<std::string> credential_id;
  std::optional<std::string> email;
  std::optional<std::string> private_key_id;
};

// A storage credential. Its five kinds are independent optional fields (any
// combination may be present), all redacted in debug text.
struct Credential {
  std::string name;
  std::optional<std::string> id;
  rec::OpenEnum<Purpose> purpose;
  // A plain bool defaulting to false, like used_for_managed_storage, so unlike the optional fields
  // it has no unset state.
  bool read_only = false;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  bool used_for_managed_storage = false;
  std::string full_name;
  // Under uc equality an unset kind equals one holding its default record: aws_iam_role unset
  // equals aws_iam_role = AwsIamRoleConfig{}, whose role_arn is empty and whose optionals are all
  // unset.
  std::optional<AzureServicePrincipal> azure_service_principal;
  std::optional<AzureManagedIdentity> azure_managed_identity;
  std::optional<AzureStorageKey> azure_storage_key;
  std::optional<AwsIamRoleConfig> aws_iam_role;
  std::optional<DatabricksGcpServiceAccount> databricks_gcp_service_account;
};

}  // namespace qb::uc

namespace qb::rec {

// Each field name is the snake_case JSON key. The two OneofMember keys set variant index 1 and 2
// of credential, in that order.
template <>
struct Describe<uc::AzureServicePrincipal> {
  static constexpr std::string_view name = "AzureServicePrincipal";
  static constexpr auto fields = std::tuple{
      field("directory_id", &uc::AzureServicePrincipal::directory_id),
      field("application_id", &uc::AzureServicePrincipal::application_id),
      oneof("credential", &uc::AzureServicePrincipal::credential,
            OneofMember{"client_secret", {.redacted = true}, "ClientSecret"},
            OneofMember{"federated_token_file", {}, "FederatedTokenFile"}),
  };
  // Records with no flags member, such as the other four credential kinds here, follow the common
  // JSON rules.
  static constexpr RecordFlags flags = {.json_array_form = false, .json_duplicate_last_wins = true};
};

template <>
struct Describe<uc::AzureManagedIdentity> {
  static constexpr std::string_view name = "AzureManagedIdentity";
  static constexpr auto fields = std::tuple{
      field("access_connector_id", &uc::AzureManagedIdentity::access_connector_id),
      field("credential_id", &uc::AzureManagedIdentity::credential_id),
      field("managed_identity_id", &uc::AzureManagedIdentity::managed_identity_id),
  };
};

template <>
struct Describe<uc::AzureStorageKey> {
  static constexpr std::string_view name = "AzureStorageKey";
  static constexpr auto fields = std::tuple{
      field("account_name", &uc::AzureStorageKey::account_name),
      field("account_key", &uc::AzureStorageKey::account_key, {.redacted = true}),
  };
};

template <>
struct Describe<uc::AwsIamRoleConfig> {
  static constexpr std::string_view name = "AwsIamRoleConfig";
  static constexpr auto fields = std::tuple{
      field("role_arn", &uc::AwsIamRoleConfig::role_arn),
      field("region", &uc::AwsIamRoleConfig::region),
      field("access_key_id", &uc::AwsIamRoleConfig::access_key_id),
      field("secret_access_key", &uc::AwsIamRoleConfig::secret_access_key, {.redacted = true}),
      field("session_token", &uc::AwsIamRoleConfig::session_token, {.redacted = true}),
      field("external_id", &uc::AwsIamRoleConfig::external_id),
  };
};

template <>
struct Describe<uc::DatabricksGcpServiceAccount> {
  static constexpr std::string_view name = "DatabricksGcpServiceAccount";
  static constexpr auto fields = std::tuple{
      field("credential_id", &uc::DatabricksGcpServiceAccount::credential_id),
      field("email", &uc::DatabricksGcpServiceAccount::email),
      field("private_key_id", &uc::DatabricksGcpServiceAccount::private_key_id),
  };
};

// Redaction covers each nested kind as a whole, so its non-secret parts, such as account_name or
// role_arn, are hidden from debug text as well.
template <>
struct Describe<uc::Credential> {
  static constexpr std::string_view name = "Credential";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Credential::name),
      field("id", &uc::Credential::id),
      field("purpose", &uc::Credential::purpose),
      field("read_only", &uc::Credential::read_only),
      field("comment", &uc::Credential::comment),
      field("owner", &uc::Credential::owner),
      field("created_at", &uc::Credential::created_at),
      field("created_by", &uc::Credential::created_by),
      field("updated_at", &uc::Credential::updated_at),
      field("updated_by", &uc::Credential::updated_by),
      field("used_for_managed_storage", &uc::Credential::used_for_managed_storage),
      field("full_name", &uc::Credential::full_name),
      field("azure_service_principal", &uc::Credential::azure_service_principal,
          {.redacted = true}),
      field("azure_managed_identity", &uc::Credential::azure_managed_identity, {.redacted = true}),
      field("azure_storage_key", &uc::Credential::azure_storage_key, {.redacted = true}),
      field("aws_iam_role", &uc::Credential::aws_iam_role, {.redacted = true}),
      field("databricks_gcp_service_account", &uc::Credential::databricks_gcp_service_account,
          {.redacted = true}),
  };
};

}  // namespace qb::rec
