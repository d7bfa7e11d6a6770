// Policies, function references and tags: reading, and the request members
// written from them; the credential kind members written likewise.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "json/read_cases.hpp"
#include "uc-proto/json.hpp"
#include "uc-proto/records.hpp"

namespace {

namespace uc = qb::uc;
using qb::rec::Box;

// Runs every case through jt::check with the qb::json::unity_catalog setting.
template <class R>
void check(const std::vector<jt::Case<R>>& cases) {
  jt::check<R>(cases, qb::json::unity_catalog);
}

// Alias and constant both hold a string, so the FunctionArg oneof alternative is chosen by index
// rather than by type.
uc::FunctionArg alias(std::string s) {
  return {uc::FunctionArgValue{std::in_place_index<uc::FunctionArg::kAlias>, std::move(s)}};
}
uc::FunctionArg constant(std::string s) {
  return {uc::FunctionArgValue{std::in_place_index<uc::FunctionArg::kConstant>, std::move(s)}};
}
// Builds the oneof `function` with its row_filter alternative chosen by index, wrapping the
// FunctionRef in a Box.
uc::PolicyInfoFunction row_filter(uc::FunctionRef ref) {
  return uc::PolicyInfoFunction{std::in_place_index<uc::PolicyInfo::kRowFilter>, Box(std::move(
      ref))};
}
// Same as row_filter, but with the column_mask alternative chosen.
uc::PolicyInfoFunction column_mask(uc::FunctionRef ref) {
  return uc::PolicyInfoFunction{std::in_place_index<uc::PolicyInfo::kColumnMask>,
                                Box(std::move(ref))};
}

// The members `write` adds to a fresh request body, as the body's text.
template <class F>
std::string body(F&& write) {
  std::string out;
  qb::json::ObjectWriter object(out);
  write(object);
  object.close();
  return out;
}

// At the top level of PolicyInfo, a repeated plain field takes its last value, and a later null
// resets policy_type. Inside a FunctionRef or a MatchColumn, a repeated field is refused. Setting
// the oneof twice is refused, even with the same member. A null member counts as unset.
TEST(UcGovernance, PolicyInfoReading) {
  using P = uc::PolicyInfo;
  const std::string twice = "multiple oneof fields set for 'function'";
  // A struct may also be given as an array of its fields in order. ["f",[]] reads as function_name
  // "f" with an empty `using`, while a third element fails as trailing characters. An unknown etag
  // is skipped at any depth, and {} in `using` is an argument with no value.
  check<P>({
      {R"({"name":"a","name":"b","etag":{"x":[1]}})", P{.name = "b"}},
      {R"({"policy_type":"POLICY_TYPE_ROW_FILTER","policy_type":null})", P{}},
      {R"({"row_filter":{},"column_mask":{}})", twice},
      {R"({"row_filter":{},"row_filter":{}})", twice},
      {R"({"row_filter":null,"column_mask":{"function_name":"m"}})",
       P{.function = column_mask({.function_name = "m"})}},
      {R"({"row_filter":["f",[]]})", P{.function = row_filter({.function_name = "f"})}},
      {R"({"row_filter":["f",[],1]})", "trailing characters"},
      {R"({"row_filter":{"function_name":"f","function_name":"g"}})",
       "duplicate field `function_name`"},
      {R"({"row_filter":{"etag":1,"using":[{"alias":"a","etag":2},{"constant":"c"},{}]}})",
       P{.function = row_filter({.using_ = {alias("a"), constant("c"), {}}})}},
      {R"({"row_filter":"f"})", "invalid type: string \"f\", expected struct FunctionRef"},
      {R"({"match_columns":[{"alias":"a","condition":"c","etag":0},["b","d"]]})",
       P{.match_columns = {{"a", "c"}, {"b", "d"}}}},
      {R"({"match_columns":null})", P{}},
      {R"({"match_columns":[{"alias":"a","alias":"b"}]})", "duplicate field `alias`"},
      {R"({"match_columns":[1]})", "invalid type: integer `1`, expected struct MatchColumn"},
      {"[]", "invalid type: sequence, expected struct PolicyInfo"},
      {"null", "invalid type: null, expected struct PolicyInfo"},
  });
  // A null list reads as empty. A null alias leaves the constant as the only member set. Both
  // members set, or the alias given twice, breaks the `value` oneof.
  check<std::vector<uc::FunctionArg>>({
      {"null", std::vector<uc::FunctionArg>{}},
      {R"([{"alias":null,"constant":"c"}])", std::vector{constant("c")}},
      {R"([{"alias":"a","constant":"c"}])", "multiple oneof fields set for 'value'"},
      {R"([{"alias":"a","alias":"b"}])", "multiple oneof fields set for 'value'"},
      {R"([{"alias":1}])", "invalid type: integer `1`, expected a string"},
      {R"([["a"]])", "invalid type: sequence, expected struct FunctionArg"},
      {"[null]", "invalid type: null, expected struct FunctionArg"},
      {"{}", "invalid type: map, expected a sequence"},
  });
}

// The expected texts show how each member is written. Members left unset are omitted. A known
// policy_type is written by name, and an unknown one such as 7 as a bare number. Timestamps are
// written as quoted strings, so -42 becomes "-42".
TEST(UcGovernance, RequestMembersAreWrittenByteForByte) {
  uc::PolicyInfo policy{.name = "p1",
                        .policy_type = {2},
                        .function = column_mask({.function_name = "mask_ssn",
                                                 .using_ = {alias("ssn")}})};
  EXPECT_EQ(body([&](auto& o) { ASSERT_TRUE(uc::encode_member_json(o, "policy_info", policy)); }),
            R"({"policy_info":{"name":"p1","policy_type":"POLICY_TYPE_COLUMN_MASK",)"
            R"("column_mask":{"function_name":"mask_ssn","using":[{"alias":"ssn"}]}}})");

  // This record shows three separate treatments of empty values. The empty id is still written as
  // "id":"". The empty condition in the first match column is dropped. An empty match column is
  // written as {}.
  uc::PolicyInfo full{.name = "n",
                      .id = "",
                      .on_securable_type = "TABLE",
                      .on_securable_fullname = "a.b.c",
                      .policy_type = {7},
                      .to_principals = {"u"},
                      .except_principals = {"v", "w"},
                      .when_condition = "x > 1",
                      .match_columns = {{"a", ""}, {}},
                      .comment = "\"q\"\n",
                      .created_at = -42,
                      .updated_at = 0,
                      .function = row_filter({.using_ = {constant(""), {}}})};
  // The comment's quote and newline come out as JSON escapes. The row filter has no function name,
  // so only `using` is written, with constant("") kept and the empty argument written as {}.
  EXPECT_EQ(body([&](auto& o) { ASSERT_TRUE(uc::encode_member_json(o, "policy_info", full)); }),
            R"({"policy_info":{"name":"n","id":"","on_securable_type":"TABLE",)"
            R"("on_securable_fullname":"a.b.c","policy_type":7,"to_principals":["u"],)"
            R"("except_principals":["v","w"],"when_condition":"x > 1",)"
            R"("match_columns":[{"alias":"a"},{}],"comment":"\"q\"\n","created_at":"-42",)"
            R"("updated_at":"0","row_filter":{"using":[{"constant":""},{}]}}})");

  // A tag value with an empty name is written as {}, and a created_at of 0 is still written as
  // "0". A default EntityTagAssignment writes {}, yet an empty tag_value set alongside other
  // members is kept.
  uc::TagPolicy tag{.tag_key = "pii", .values = {{"a"}, {""}}, .created_at = 0};
  uc::EntityTagAssignment none;
  uc::EntityTagAssignment assignment{"t", "n", "k", ""};
  // All three members go into one object. The same key may appear more than once, and the writer
  // keeps them in call order.
  EXPECT_EQ(body([&](auto& o) {
              ASSERT_TRUE(uc::encode_member_json(o, "tag_policy", tag));
              ASSERT_TRUE(uc::encode_member_json(o, "tag_assignment", none));
              ASSERT_TRUE(uc::encode_member_json(o, "tag_assignment", assignment));
            }),
            R"({"tag_policy":{"tag_key":"pii","values":[{"name":"a"},{}],"created_at":"0"},)"
            R"("tag_assignment":{},)"
            R"("tag_assignment":{"entity_type":"t","entity_name":"n","tag_key":"k",)"
            R"("tag_value":""}})");
}

// For each credential kind, a member set to an empty string is still written. When no Azure
// credential alternative is chosen, nothing is written for it. A chosen alternative is written
// after directory_id and application_id.
TEST(UcGovernance, CredentialKindMembers) {
  using ASP = uc::AzureServicePrincipal;
  ASP secret{.credential = uc::AzureServicePrincipalCredential{
                 std::in_place_index<ASP::kClientSecret>, ""}};
  ASP ids{.directory_id = "d"};
  ASP file{.directory_id = "d",
           .application_id = "a",
           .credential = uc::AzureServicePrincipalCredential{
               std::in_place_index<ASP::kFederatedTokenFile>, "/f"}};
  EXPECT_EQ(body([&](auto& o) {
              ASSERT_TRUE(uc::encode_member_json(o, "azure_service_principal", secret));
              ASSERT_TRUE(uc::encode_member_json(o, "azure_service_principal", ids));
              ASSERT_TRUE(uc::encode_member_json(o, "azure_service_principal", file));
            }),
            R"({"azure_service_principal":{"client_secret":""},)"
            R"("azure_service_principal":{"directory_id":"d"},)"
            R"("azure_service_principal":{"directory_id":"d","application_id":"a",)"
            R"("federated_token_file":"/f"}})");
  // AzureStorageKey{} writes an empty object. An AWS region of "" and an empty credential_id are
  // both kept in the output.
  EXPECT_EQ(body([&](auto& o) {
              ASSERT_TRUE(uc::encode_member_json(o, "azure_managed_identity",
                                                 uc::AzureManagedIdentity{"c", "", "m"}));
              ASSERT_TRUE(uc::encode_member_json(o, "azure_storage_key", uc::AzureStorageKey{}));
              ASSERT_TRUE(uc::encode_member_json(o, "aws_iam_role",
                                                 uc::AwsIamRoleConfig{.region = ""}));
              ASSERT_TRUE(uc::encode_member_json(
                  o, "databricks_gcp_service_account",
                  uc::DatabricksGcpServiceAccount{.email = "e", .private_key_id = "k"}));
            }),
            R"({"azure_managed_identity":{"access_connector_id":"c","credential_id":"",)"
            R"("managed_identity_id":"m"},"azure_storage_key":{},"aws_iam_role":{"region":""},)"
            R"("databricks_gcp_service_account":{"email":"e","private_key_id":"k"}})");
}

}  // namespace
