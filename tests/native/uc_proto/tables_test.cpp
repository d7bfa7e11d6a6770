// The record tables against what the later forms need of them: the type
// names that errors quote, the fields that debug text redacts, and the
// oneofs with their member keys and printed variant names.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "record_gen.hpp"

namespace {

namespace rec = qb::rec;

TEST(UcTables, TypeNamesQuotedByErrors) {
  const std::set<std::string> known = {
      "ApiErrorBody", "Recipient", "ListRecipientsResponse", "RecipientToken",
      "ListConnectionsResponse", "Connection", "AzureManagedIdentity", "AzureStorageKey",
      "AwsIamRoleConfig", "DatabricksGcpServiceAccount", "Credential", "ListCredentialsResponse",
      "ListAgentSkillsResponse", "AgentSkill", "ListModelVersionsResponse", "ModelVersion",
      "StagingTable", "ListRegisteredModelsResponse", "RegisteredModel",
      "ListExternalLocationsResponse", "ExternalLocation", "AzureAad", "R2TemporaryCredentials",
      "GcpOauthToken", "AwsTemporaryCredentials", "AzureUserDelegationSas", "Value", "TagPolicy",
      "ListTagPoliciesResponse", "EntityTagAssignment", "ListEntityTagAssignmentsResponse",
      "ListAgentsResponse", "Agent", "Share", "PrivilegeAssignment", "ListSharesResponse",
      "DataObject", "GetPermissionsResponse", "UpdatePermissionsResponse", "Column",
      "TableDependency", "FunctionDependency", "DependencyList", "Table", "ListTablesResponse",
      "GetTableExistsResponse", "ListSchemasResponse", "Schema", "ListSecretsResponse", "Secret",
      "ListVolumesResponse", "Volume", "ListCatalogsResponse", "Catalog", "FunctionRef",
      "MatchColumn", "FunctionParameterInfos", "Function", "ListFunctionsResponse",
      "FunctionParameterInfo", "ListProvidersResponse", "Provider", "AzureServicePrincipal",
      "Dependency", "FunctionArg", "PolicyInfo", "TemporaryCredential"};
  // The set collapses repeated entries, so this count proves the literal holds 67 distinct names
  // and that none was typed twice by mistake.
  ASSERT_EQ(known.size(), 67u);
  uct::for_each_record([&]<class R>(std::type_identity<R>) {
    std::string name(rec::Describe<R>::name);
    EXPECT_TRUE(known.contains(name)) << name;
    // "1" is a type mismatch for any struct, so the expected error text differs between records
    // only by the record name.
    auto read = qb::uc::decode_json<R>("1");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error().text(),
              "invalid type: integer `1`, expected struct " + name + " at line 1 column 1");
  });
}

// Walks every field of every record and builds two sets. One holds the redacted fields; the other
// holds one line per oneof, listing each member key with its variant name. Comparing each set with
// a full literal catches a field that was added as well as one that went missing.
TEST(UcTables, SecretFieldsAndOneofs) {
  std::set<std::string> redacted;
  std::set<std::string> oneofs;
  uct::for_each_record([&]<class R>(std::type_identity<R>) {
    std::string record(rec::Describe<R>::name);
    rec::for_each_field<R>([&](const auto& d) {
      // if constexpr chooses the branch by the descriptor's type at compile time. Oneof
      // descriptors carry a member list, and plain field descriptors carry a single opt flag.
      if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
        // Builds one line per oneof, for example "PolicyInfo.function: row_filter=RowFilter
        // column_mask=ColumnMask".
        std::string text = record + "." + std::string(d.name) + ":";
        for (const rec::OneofMember& m : d.members) {
          text += " " + std::string(m.name) + "=" + std::string(m.variant_name());
          // A redacted oneof member is recorded under its variant name, not its key, which is why
          // the expected set holds "AzureServicePrincipal.ClientSecret" rather than
          // "client_secret".
          if (m.opt.redacted) redacted.insert(record + "." + std::string(m.variant_name()));
        }
        oneofs.insert(text);
      } else if (d.opt.redacted) {
        redacted.insert(record + "." + std::string(d.name));
      }
    });
  });
  EXPECT_EQ(redacted, (std::set<std::string>{
                          "Secret.values",
                          "Credential.azure_service_principal",
                          "Credential.azure_managed_identity",
                          "Credential.azure_storage_key",
                          "Credential.aws_iam_role",
                          "Credential.databricks_gcp_service_account",
                          "AwsIamRoleConfig.secret_access_key",
                          "AwsIamRoleConfig.session_token",
                          "AzureStorageKey.account_key",
                          "AzureServicePrincipal.ClientSecret",
                      }));
  EXPECT_EQ(oneofs,
            (std::set<std::string>{
                "TemporaryCredential.credentials: azure_user_delegation_sas=AzureUserDelegationSas "
                "azure_aad=AzureAad aws_temp_credentials=AwsTempCredentials "
                "gcp_oauth_token=GcpOauthToken r2_temp_credentials=R2TempCredentials",
                "AzureServicePrincipal.credential: client_secret=ClientSecret "
                "federated_token_file=FederatedTokenFile",
                "PolicyInfo.function: row_filter=RowFilter column_mask=ColumnMask",
                "FunctionArg.value: alias=Alias constant=Constant",
                "Dependency.dependency: table=Table function=Function",
            }));
}

}  // namespace
