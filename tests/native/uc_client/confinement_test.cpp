// Path arguments of every governance resource kind stay in their segment:
// a name that looks like a path cannot address another resource, and a dot
// segment is refused before anything is sent.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client_fixture.hpp"
#include "uc-client/client.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::ClientTest;
using test::outcome;
using test::reply;

using Run = std::function<std::string(const UcRestClient&, const std::string&)>;

// Makes a Run for operation Op. The Run copies base into a builder, writes the given name into
// every listed member with a fold over Members, sends, and returns the outcome text.
template <const auto& Op, auto... Members>
Run with_name(typename Builder<Op>::request_type base = {}) {
  // base is captured by value, so every call starts from the same preset arguments.
  return [base](const UcRestClient& client, const std::string& name) {
    Builder<Op> b{client, base};
    ((b.request.*Members = name), ...);
    return outcome(send(std::move(b)));
  };
}

// One resource kind: how to call it with a name, the HTTP method it must use, and the fixed target
// text on either side of the name's segment.
struct Kind {
  std::string_view label;
  Run run;
  std::string_view method;
  std::string_view before;  // the target around the argument, below the base path
  std::string_view after;
};

TEST_F(ClientTest, GovernancePathArgumentsStayInTheirSegment) {
  // Where a path has several arguments, the others are preset to plain values ("t", "n", "k", "f",
  // "p") so that only the argument under test varies. For the entity-type row, for example, the
  // expected target is "entity-tag-assignments/" + segment + "/n/tags/k".
  const Kind kinds[] = {
      {"recipient", with_name<ops::delete_recipient, &DeleteRecipientRequest::name>(), "DELETE",
       "recipients/", ""},
      {"provider", with_name<ops::get_provider, &GetProviderRequest::name>(), "GET", "providers/",
       ""},
      {"share", with_name<ops::delete_share, &DeleteShareRequest::name>(), "DELETE", "shares/", ""},
      {"share permissions", with_name<ops::get_permissions, &GetPermissionsRequest::name>(), "GET",
       "shares/", "/permissions"},
      {"secret", with_name<ops::update_secret, &UpdateSecretRequest::name>(), "PUT", "secrets/",
       ""},
      {"credential", with_name<ops::delete_credential, &DeleteCredentialRequest::name>(), "DELETE",
       "credentials/", ""},
      {"external location",
       with_name<ops::delete_external_location, &DeleteExternalLocationRequest::name>(), "DELETE",
       "external-locations/", ""},
      {"tag policy", with_name<ops::delete_tag_policy, &DeleteTagPolicyRequest::tag_key>(),
       "DELETE", "tag-policies/", ""},
      {"tag assignment entity type",
       with_name<ops::delete_entity_tag_assignment, &DeleteEntityTagAssignmentRequest::entity_type>(
           {.entity_name = "n", .tag_key = "k"}),
       "DELETE", "entity-tag-assignments/", "/n/tags/k"},
      {"tag assignment entity name",
       with_name<ops::get_entity_tag_assignment, &GetEntityTagAssignmentRequest::entity_name>(
           {.entity_type = "t", .tag_key = "k"}),
       "GET", "entity-tag-assignments/t/", "/tags/k"},
      {"tag assignment tag key",
       with_name<ops::update_entity_tag_assignment, &UpdateEntityTagAssignmentRequest::tag_key>(
           {.entity_type = "t", .entity_name = "n"}),
       "PATCH", "entity-tag-assignments/t/n/tags/", ""},
      {"tag assignments of an entity",
       with_name<ops::list_entity_tag_assignments, &ListEntityTagAssignmentsRequest::entity_name>(
           {.entity_type = "t"}),
       "GET", "entity-tag-assignments/t/", "/tags"},
      {"policy securable type",
       with_name<ops::delete_policy, &DeletePolicyRequest::on_securable_type>(
           {.on_securable_fullname = "f", .name = "p"}),
       "DELETE", "policies/", "/f/p"},
      {"policy securable name",
       with_name<ops::create_policy, &CreatePolicyRequest::on_securable_fullname>(
           {.on_securable_type = "t"}),
       "POST", "policies/t/", ""},
      {"policy name",
       with_name<ops::update_policy, &UpdatePolicyRequest::name>(
           {.on_securable_type = "t", .on_securable_fullname = "f"}),
       "PATCH", "policies/t/f/", ""},
      {"connection", with_name<ops::delete_connection, &DeleteConnectionRequest::name>(), "DELETE",
       "connections/", ""},
      {"agent", with_name<ops::delete_agent, &DeleteAgentRequest::name>(), "DELETE", "agents/", ""},
      {"agent skill", with_name<ops::get_agent_skill, &GetAgentSkillRequest::name>(), "GET",
       "agent-skills/", ""},
  };
  struct Case {
    std::string name;
    std::optional<std::string> segment;  // none: refused, nothing sent
  };
  // Reserved characters are percent-encoded: "/" as %2F, space as %20, "?" as %3F, "#" as %23 and
  // backslash as %5C, while dots inside a name stay. "%2E" is refused like "..", as a dot segment,
  // even though "%" in every other case is sent as "%25".
  const Case cases[] = {
      {"../catalogs/main", "..%2Fcatalogs%2Fmain"},
      {"a b?c#d\\e", "a%20b%3Fc%23d%5Ce"},
      {"c.s.x", "c.s.x"},
      // A name is never pre-encoded text: its "%" goes out as "%25".
      {"..%2F..%2Fadmin", "..%252F..%252Fadmin"},
      {"50%", "50%25"},
      {"..", std::nullopt},
      {"%2E", std::nullopt},
  };
  // One handle serves every kind and case; only the server's record and script are reset for each
  // case.
  const UcRestClient client = handle();
  for (const Kind& kind : kinds) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kind.label) + ": " + c.name);
      server().clear();
      // The record is cleared first and exactly one 200 reply is scripted, so requests() holds
      // only what this call sent.
      server().script("[" + reply(200, "{}") + "]");
      const std::string result = kind.run(client, c.name);
      const auto requests = server().requests();
      // A refused name yields the client's builder error, which quotes the name as given, and the
      // server must have recorded no request.
      if (!c.segment) {
        EXPECT_EQ(result,
                  "error Client Error: Invalid HTTP request: builder error: path "
                  "argument `" +
                      c.name + "` is a dot segment");
        EXPECT_TRUE(requests.empty());
        continue;
      }
      EXPECT_TRUE(result.starts_with("ok ")) << result;
      // A sent name makes exactly one request, whose method must match and whose target, stripped
      // of the base path, must equal before + segment + after.
      ASSERT_EQ(requests.size(), 1u);
      EXPECT_EQ(requests[0].method, kind.method);
      EXPECT_EQ(relative(requests[0]),
                std::string(kind.before) + *c.segment + std::string(kind.after));
    }
  }
}

}  // namespace
