// Secrets, credentials, external locations and connections: their request
// records and one operation row each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record/values.hpp"
#include "uc-client/operation.hpp"
#include "uc-client/requests.hpp"
#include "uc-proto/records.hpp"

namespace qb::uc {

// Secrets (update is a PUT with the create body).
struct CreateSecretRequest {
  // Secrets are addressed by one name: the body's "name" at creation and the "{}" of "secrets/{}"
  // afterwards.
  std::string name;
  // A Properties map written under "values". The update record carries the same map type under the
  // same key.
  Properties values;
  std::optional<std::string> comment;
};
struct GetSecretRequest {
  std::string name;
};
// The same three fields as the create record. update_secret sends them with PUT to "secrets/{}".
struct UpdateSecretRequest {
  std::string name;
  Properties values;
  std::optional<std::string> comment;
};
struct DeleteSecretRequest {
  // Deletes by name alone, with no force flag, unlike external locations.
  std::string name;
};
// Only paging; secrets are listed without a filter.
struct ListSecretsRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
// Page descriptor for ListPage, with the Secret record and the item key "secrets".
struct SecretsPage {
  using Item = Secret;
  static constexpr std::string_view name = "ListSecretsResponse";
  static constexpr std::string_view items = "secrets";
};

// Credentials. The five kinds are independent: every one present is sent.
struct CreateCredentialRequest {
  std::string name;
  // Required at creation. The update record has no purpose field, so this request cannot change
  // it.
  rec::OpenEnum<Purpose> purpose;
  std::optional<std::string> comment;
  std::optional<bool> read_only;
  // Present in both create and update, and sent as a body field only when the caller sets it.
  std::optional<bool> skip_validation;
  // This and the four fields after it are each their own record type and their own body field of
  // the same name.
  std::optional<AzureServicePrincipal> azure_service_principal;
  std::optional<AzureManagedIdentity> azure_managed_identity;
  std::optional<AzureStorageKey> azure_storage_key;
  std::optional<AwsIamRoleConfig> aws_iam_role;
  std::optional<DatabricksGcpServiceAccount> databricks_gcp_service_account;
};
struct GetCredentialRequest {
  std::string name;
};
// Renamed through new_name, while name keeps addressing the current credential in the path and the
// body.
struct UpdateCredentialRequest {
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> comment;
  std::optional<bool> read_only;
  std::optional<std::string> owner;
  std::optional<bool> skip_validation;
  // Only update carries force for credentials; create has no such field.
  std::optional<bool> force;
  // The same five optional credential blocks as the create record, each written as its own body
  // field.
  std::optional<AzureServicePrincipal> azure_service_principal;
  std::optional<AzureManagedIdentity> azure_managed_identity;
  std::optional<AzureStorageKey> azure_storage_key;
  std::optional<AwsIamRoleConfig> aws_iam_role;
  std::optional<DatabricksGcpServiceAccount> databricks_gcp_service_account;
};
struct DeleteCredentialRequest {
  // Only the name; delete_credential has no query parameters.
  std::string name;
};
// An absent purpose lists every credential; PURPOSE_UNSPECIFIED is a filter.
struct ListCredentialsRequest {
  std::optional<rec::OpenEnum<Purpose>> purpose;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
// Page descriptor for ListPage, with the Credential record and the item key "credentials".
struct CredentialsPage {
  using Item = Credential;
  static constexpr std::string_view name = "ListCredentialsResponse";
  static constexpr std::string_view items = "credentials";
};

// External locations: `url` and `credential_name` are plain at creation and
// optional in an update (an empty one is then sent).
struct CreateExternalLocationRequest {
  std::string name;
  // A plain string at creation, so every create body carries a url field.
  std::string url;
  // Names a credential created through create_credential; only its name is sent.
  std::string credential_name;
  std::optional<bool> read_only;
  std::optional<std::string> comment;
  std::optional<bool> skip_validation;
};
struct GetExternalLocationRequest {
  std::string name;
};
// new_list_external_locations_builder leaves the listing's fields absent, while this update
// request is filled field by field.
struct UpdateExternalLocationRequest {
  std::string name;
  std::optional<std::string> url;
  std::optional<std::string> credential_name;
  std::optional<bool> read_only;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  // The rename field sits between comment and force here; the body is written in the order listed
  // in update_external_location.
  std::optional<std::string> new_name;
  // On update, force is a body field; on delete it is a query parameter.
  std::optional<bool> force;
  std::optional<bool> skip_validation;
};
struct DeleteExternalLocationRequest {
  std::string name;
  // Optional, sent in the query string of the DELETE because that request has no body.
  std::optional<bool> force;
};
// Unfiltered except for include_browse, which sits beside the paging pair in the query.
struct ListExternalLocationsRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
  std::optional<bool> include_browse;
};
// Page descriptor for ListPage, with the ExternalLocation record and the item key
// "external_locations".
struct ExternalLocationsPage {
  using Item = ExternalLocation;
  static constexpr std::string_view name = "ListExternalLocationsResponse";
  static constexpr std::string_view items = "external_locations";
};

// Connections.
struct CreateConnectionRequest {
  // Connections are addressed by one name, set in the body at creation and placed in the path
  // afterwards.
  std::string name;
  // Set only at creation, because the update record has no connection type.
  rec::OpenEnum<ConnectionType> connection_type;
  // A plain map, separate from properties; both go in the create body under their own keys.
  Properties options;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<bool> read_only;
};
struct GetConnectionRequest {
  std::string name;
};
struct UpdateConnectionRequest {
  // new_update_connection_builder in builders.hpp presets this name, and options, properties and
  // the removal list start empty.
  std::string name;
  std::optional<std::string> new_name;
  // A plain map, so an update cannot tell "no option changes" from an empty set. Keys to drop are
  // named in option_keys_to_remove instead.
  Properties options;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  Properties properties;
  std::optional<bool> read_only;
  // Option key names, sent as the "option_keys_to_remove" body array in the same PATCH as options.
  std::vector<std::string> option_keys_to_remove;
};
struct DeleteConnectionRequest {
  std::string name;
};
// Only paging; connections are listed without a filter.
struct ListConnectionsRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
// Page descriptor for ListPage, with the Connection record and the item key "connections".
struct ConnectionsPage {
  using Item = Connection;
  static constexpr std::string_view name = "ListConnectionsResponse";
  static constexpr std::string_view items = "connections";
};

}  // namespace qb::uc

namespace qb::uc::ops {

using rec::field;
using enum Method;

// POST to "secrets" with name, values and comment as the body and no query.
inline constexpr auto create_secret = operation<CreateSecretRequest, Secret>(
    Post, "secrets", path<CreateSecretRequest>(), query(),
    body(field("name", &CreateSecretRequest::name), field("values", &CreateSecretRequest::values),
         field("comment", &CreateSecretRequest::comment)));
// Name in the path and nothing else.
inline constexpr auto get_secret =
    operation<GetSecretRequest, Secret>(Get, "secrets/{}", path(&GetSecretRequest::name));
// The only PUT in these operation rows. The body fields match create_secret's, and the name also
// fills the path.
inline constexpr auto update_secret = operation<UpdateSecretRequest, Secret>(
    Put, "secrets/{}", path(&UpdateSecretRequest::name), query(),
    body(field("name", &UpdateSecretRequest::name), field("values", &UpdateSecretRequest::values),
         field("comment", &UpdateSecretRequest::comment)));
// Deletes by name with no query or body.
inline constexpr auto delete_secret =
    operation<DeleteSecretRequest, Nothing>(Delete, "secrets/{}", path(&DeleteSecretRequest::name));
// Unfiltered paging over all secrets.
inline constexpr auto list_secrets = operation<ListSecretsRequest, ListPage<SecretsPage>>(
    Get, "secrets", path<ListSecretsRequest>(),
    query(param("max_results", &ListSecretsRequest::max_results),
          param("page_token", &ListSecretsRequest::page_token)));

// POST to "credentials". Each of the five credential blocks is a separate body field, written when
// present.
inline constexpr auto create_credential = operation<CreateCredentialRequest, Credential>(
    Post, "credentials", path<CreateCredentialRequest>(), query(),
    body(field("name", &CreateCredentialRequest::name),
         field("purpose", &CreateCredentialRequest::purpose),
         field("comment", &CreateCredentialRequest::comment),
         field("read_only", &CreateCredentialRequest::read_only),
         field("skip_validation", &CreateCredentialRequest::skip_validation),
         field("azure_service_principal", &CreateCredentialRequest::azure_service_principal),
         field("azure_managed_identity", &CreateCredentialRequest::azure_managed_identity),
         field("azure_storage_key", &CreateCredentialRequest::azure_storage_key),
         field("aws_iam_role", &CreateCredentialRequest::aws_iam_role),
         field("databricks_gcp_service_account",
               &CreateCredentialRequest::databricks_gcp_service_account)));
// Name in the path and nothing else.
inline constexpr auto get_credential = operation<GetCredentialRequest, Credential>(
    Get, "credentials/{}", path(&GetCredentialRequest::name));
// PATCH to "credentials/{}". The body has the name, rename, flags, owner and the same five
// credential blocks as creation.
inline constexpr auto update_credential = operation<UpdateCredentialRequest, Credential>(
    Patch, "credentials/{}", path(&UpdateCredentialRequest::name), query(),
    body(field("name", &UpdateCredentialRequest::name),
         field("new_name", &UpdateCredentialRequest::new_name),
         field("comment", &UpdateCredentialRequest::comment),
         field("read_only", &UpdateCredentialRequest::read_only),
         field("owner", &UpdateCredentialRequest::owner),
         field("skip_validation", &UpdateCredentialRequest::skip_validation),
         field("force", &UpdateCredentialRequest::force),
         field("azure_service_principal", &UpdateCredentialRequest::azure_service_principal),
         field("azure_managed_identity", &UpdateCredentialRequest::azure_managed_identity),
         field("azure_storage_key", &UpdateCredentialRequest::azure_storage_key),
         field("aws_iam_role", &UpdateCredentialRequest::aws_iam_role),
         field("databricks_gcp_service_account",
               &UpdateCredentialRequest::databricks_gcp_service_account)));
// Deletes by name with no query or body.
inline constexpr auto delete_credential = operation<DeleteCredentialRequest, Nothing>(
    Delete, "credentials/{}", path(&DeleteCredentialRequest::name));
// The purpose filter joins the paging pair in the query. new_list_credentials_builder starts it
// absent, which lists every credential.
inline constexpr auto list_credentials =
    operation<ListCredentialsRequest, ListPage<CredentialsPage>>(
        Get, "credentials", path<ListCredentialsRequest>(),
        query(param("purpose", &ListCredentialsRequest::purpose),
              param("max_results", &ListCredentialsRequest::max_results),
              param("page_token", &ListCredentialsRequest::page_token)));

// POST to "external-locations" with the six create fields as the body.
inline constexpr auto create_external_location =
    operation<CreateExternalLocationRequest, ExternalLocation>(
        Post, "external-locations", path<CreateExternalLocationRequest>(), query(),
        body(field("name", &CreateExternalLocationRequest::name),
             field("url", &CreateExternalLocationRequest::url),
             field("credential_name", &CreateExternalLocationRequest::credential_name),
             field("read_only", &CreateExternalLocationRequest::read_only),
             field("comment", &CreateExternalLocationRequest::comment),
             field("skip_validation", &CreateExternalLocationRequest::skip_validation)));
// Name in the path and nothing else.
inline constexpr auto get_external_location =
    operation<GetExternalLocationRequest, ExternalLocation>(
        Get, "external-locations/{}", path(&GetExternalLocationRequest::name));
// PATCH with every optional field of the update record in the body, including force and
// skip_validation.
inline constexpr auto update_external_location =
    operation<UpdateExternalLocationRequest, ExternalLocation>(
        Patch, "external-locations/{}", path(&UpdateExternalLocationRequest::name), query(),
        body(field("name", &UpdateExternalLocationRequest::name),
             field("url", &UpdateExternalLocationRequest::url),
             field("credential_name", &UpdateExternalLocationRequest::credential_name),
             field("read_only", &UpdateExternalLocationRequest::read_only),
             field("owner", &UpdateExternalLocationRequest::owner),
             field("comment", &UpdateExternalLocationRequest::comment),
             field("new_name", &UpdateExternalLocationRequest::new_name),
             field("force", &UpdateExternalLocationRequest::force),
             field("skip_validation", &UpdateExternalLocationRequest::skip_validation)));
// The one delete here with a query parameter: force, taken from the request when present.
inline constexpr auto delete_external_location = operation<DeleteExternalLocationRequest, Nothing>(
    Delete, "external-locations/{}", path(&DeleteExternalLocationRequest::name),
    query(param("force", &DeleteExternalLocationRequest::force)));
// A GET with max_results, page_token and include_browse in the query.
inline constexpr auto list_external_locations =
    operation<ListExternalLocationsRequest, ListPage<ExternalLocationsPage>>(
        Get, "external-locations", path<ListExternalLocationsRequest>(),
        query(param("max_results", &ListExternalLocationsRequest::max_results),
              param("page_token", &ListExternalLocationsRequest::page_token),
              param("include_browse", &ListExternalLocationsRequest::include_browse)));

// POST to "connections" with both maps, options and properties, in the body.
inline constexpr auto create_connection = operation<CreateConnectionRequest, Connection>(
    Post, "connections", path<CreateConnectionRequest>(), query(),
    body(field("name", &CreateConnectionRequest::name),
         field("connection_type", &CreateConnectionRequest::connection_type),
         field("options", &CreateConnectionRequest::options),
         field("comment", &CreateConnectionRequest::comment),
         field("properties", &CreateConnectionRequest::properties),
         field("read_only", &CreateConnectionRequest::read_only)));
// Name in the path and nothing else.
inline constexpr auto get_connection = operation<GetConnectionRequest, Connection>(
    Get, "connections/{}", path(&GetConnectionRequest::name));
// PATCH carrying new option values and the keys to remove in one body.
inline constexpr auto update_connection = operation<UpdateConnectionRequest, Connection>(
    Patch, "connections/{}", path(&UpdateConnectionRequest::name), query(),
    body(field("name", &UpdateConnectionRequest::name),
         field("new_name", &UpdateConnectionRequest::new_name),
         field("options", &UpdateConnectionRequest::options),
         field("owner", &UpdateConnectionRequest::owner),
         field("comment", &UpdateConnectionRequest::comment),
         field("properties", &UpdateConnectionRequest::properties),
         field("read_only", &UpdateConnectionRequest::read_only),
         field("option_keys_to_remove", &UpdateConnectionRequest::option_keys_to_remove)));
// Deletes by name with no query or body.
inline constexpr auto delete_connection = operation<DeleteConnectionRequest, Nothing>(
    Delete, "connections/{}", path(&DeleteConnectionRequest::name));
// Unfiltered paging over all connections.
inline constexpr auto list_connections =
    operation<ListConnectionsRequest, ListPage<ConnectionsPage>>(
        Get, "connections", path<ListConnectionsRequest>(),
        query(param("max_results", &ListConnectionsRequest::max_results),
              param("page_token", &ListConnectionsRequest::page_token)));

}  // namespace qb::uc::ops
