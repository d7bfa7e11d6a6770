// Connecting: the ensure request as the server sees it, the base path, the
// bearer token, and every way the ensure reply can fail the connection.
#include <gtest/gtest.h>

#include <string>

#include "control-plane-client/runtime.hpp"
#include "fixture.hpp"

namespace {

using namespace qb;
using test::kWorkspaceId;
using test::replies;
using test::reply;

// The tests use the fixture's server_, which records requests and plays scripted or default
// replies.
class ConnectTest : public test::ControlPlaneTest {};

// A valid ensure reply: the workspace name plus kWorkspaceId as the id.
const std::string kGoodReply =
    R"({"name":"workspaces/default","id":")" + std::string(kWorkspaceId) + "\"}";

TEST_F(ConnectTest, EnsureRequestAsSent) {
  struct Case {
    std::string base_path;
    std::string workspace;
    std::string path;
    std::string body;
  };
  // The cases show how the base path is joined. "/api" and "/api/" both give "/api/v1/...", and
  // "/" gives "/v1/...". A query and fragment on the base are dropped. An empty workspace sends
  // "{}", and quotes and backslashes in a name are escaped in the JSON body.
  const Case cases[] = {
      {"/api", "workspaces/default", "/api/v1/workspaces:ensure",
       R"({"name":"workspaces/default"})"},
      {"/", "workspaces/default", "/v1/workspaces:ensure", R"({"name":"workspaces/default"})"},
      {"/api/", "", "/api/v1/workspaces:ensure", "{}"},
      {"/api?q=1#f", "a\"b\\c", "/api/v1/workspaces:ensure", R"({"name":"a\"b\\c"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_path);
    // Clears the recorded requests so that each case sees only its own single POST.
    server_->clear();
    auto client = connect_with(kGoodReply, c.workspace, c.base_path);
    ASSERT_TRUE(client) << client.error().text();
    auto requests = server_->requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].path, c.path);
    EXPECT_EQ(requests[0].body, c.body);
    EXPECT_EQ(test::content_type(requests[0]), "application/json");
  }
  // Pins the expected ensure body at 29 characters.
  EXPECT_EQ(std::string(R"({"name":"workspaces/default"})").size(), 29u);
}

TEST_F(ConnectTest, HandleKeepsTheServersNameAndAnyUuidForm) {
  // Uppercase, braced, urn-prefixed and unhyphenated forms of one UUID. Each must come back as
  // kWorkspaceId through uuid_text.
  const std::string ids[] = {
      "0F8FAD5B-D9CB-469F-A165-70867728950E",
      "{0f8fad5b-d9cb-469f-a165-70867728950e}",
      "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e",
      "0f8fad5bd9cb469fa16570867728950e",
  };
  for (const std::string& id : ids) {
    SCOPED_TRACE(id);
    server_->clear();
    auto client = connect_with(R"({"name":"workspaces/other","id":")" + id + "\"}");
    ASSERT_TRUE(client) << client.error().text();
    // The handle keeps the name from the reply, "workspaces/other", not the name the client asked
    // for.
    EXPECT_EQ(client->workspace_name, "workspaces/other");
    EXPECT_EQ(text::uuid_text(client->workspace_id), kWorkspaceId);

    // Later paths carry the id in its canonical form.
    server_->script(replies({reply(200, "{}")}));
    // A later call builds its path from the stored id, so whatever form the server sent, the path
    // holds the canonical text.
    ASSERT_TRUE(cpc::cp_runtime_list_runs(*client, std::nullopt));
    EXPECT_EQ(server_->requests().back().path,
              "/api/workspace/" + std::string(kWorkspaceId) + "/runs");
  }
}

TEST_F(ConnectTest, EnsureFailures) {
  struct Case {
    std::string reply;
    std::string text;  // exact, or a prefix when `prefix`
    bool prefix = false;
  };
  // A missing id and a null id give the same text, and an empty id reports length 0. Other bad
  // ids, the 404 reply and the array or empty bodies are matched only by prefix, since the rest of
  // each text comes from lower layers.
  const Case cases[] = {
      {reply(200, R"({"name":"w"})"), "workspace response is missing a valid UUID: missing id"},
      {reply(200, R"({"name":"w","id":null})"),
       "workspace response is missing a valid UUID: missing id"},
      {reply(200, R"({"id":""})"),
       "workspace response is missing a valid UUID: : invalid length: found 0"},
      {reply(200, R"({"id":"abc"})"), "workspace response is missing a valid UUID: abc: ", true},
      {reply(404, "no such workspace"), "HTTP client error: Object not found: ", true},
      {reply(200, "[]"), "malformed response: ", true},
      {reply(200, ""), "malformed response: ", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_->script(replies({c.reply}));
    // Calls connect_with_http directly with workspace "w", so each case makes one ensure request
    // against its scripted reply.
    auto client = cpc::connect_with_http(test::make_test_client(), base(), "w");
    ASSERT_FALSE(client);
    if (c.prefix) {
      EXPECT_TRUE(client.error().text().starts_with(c.text)) << client.error().text();
    } else {
      EXPECT_EQ(client.error().text(), c.text);
    }
  }
}

// A base URL that cannot take a path fails as MalformedUrl before any request is made, so the
// server records none.
TEST_F(ConnectTest, BaseUrlThatCannotTakeAPathSendsNothing) {
  auto client = cpc::connect_with_http(test::make_test_client(),
                                       url::parse_url("mailto:someone@example.com").value(), "w");
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().kind(), cpc::ControlPlaneClientError::Kind::MalformedUrl);
  EXPECT_EQ(client.error().text(), "malformed URL: relative URL with a cannot-be-a-base base");
  EXPECT_EQ(server_->requests().size(), 0u);
}

TEST_F(ConnectTest, TokenSignsEveryRequestAndNoTokenNone) {
  server_->set_default(reply(200, kGoodReply));
  auto with_token = cpc::cp_runtime_connect_with_token(base(), "secret", "w");
  ASSERT_TRUE(with_token) << with_token.error().text();
  auto empty_token = cpc::cp_runtime_connect_with_token(base(), "", "w");
  ASSERT_TRUE(empty_token) << empty_token.error().text();
  auto without = cpc::cp_runtime_connect(base(), "w");
  ASSERT_TRUE(without) << without.error().text();
  ASSERT_TRUE(cpc::cp_runtime_get_run(*with_token, "r"));

  auto requests = server_->requests();
  // The three connects send one ensure request each, and get_run sends the fourth, in call order.
  ASSERT_EQ(requests.size(), 4u);
  EXPECT_EQ(requests[0].header_values("authorization"), std::vector<std::string>{"Bearer secret"});
  // An empty token still sends "Bearer " with nothing after it; only cp_runtime_connect leaves the
  // header out.
  EXPECT_EQ(requests[1].header_values("authorization"), std::vector<std::string>{"Bearer "});
  EXPECT_TRUE(requests[2].header_values("authorization").empty());
  // The handle from cp_runtime_connect_with_token signs its later calls too, not only the ensure
  // request.
  EXPECT_EQ(requests[3].header_values("authorization"), std::vector<std::string>{"Bearer secret"});
  server_->set_default(reply(200, "ok"));
}

}  // namespace
