// The control-plane tests' fixture: one scripted server per suite, replies
// written as JSON, and a handle connected to the server's /api base path
// (on a transport with a fake clock, so retry pauses cost nothing).
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>

#include "control-plane-client/client.hpp"
#include "http/test_support.hpp"
#include "peer_process.hpp"
#include "scripted_server_test.hpp"
#include "platform/json/writer.hpp"
#include "platform/url/url.hpp"

namespace qb::test {

inline constexpr std::string_view kWorkspaceId = "0f8fad5b-d9cb-469f-a165-70867728950e";

// One canned reply.
inline std::string reply(int status, std::string_view body) {
  std::string out = "{\"status\":" + std::to_string(status) + ",\"body\":";
  json::append_string(out, body);
  out += '}';
  return out;
}

inline std::string replies(std::initializer_list<std::string> each) {
  std::string out = "[";
  for (const std::string& r : each) {
    if (out.size() > 1) out += ',';
    out += r;
  }
  return out + "]";
}

inline std::string content_type(const RecordedRequest& r) {
  auto values = r.header_values("content-type");
  return values.empty() ? std::string() : values.front();
}

class ControlPlaneTest : public ScriptedServerTest {
 protected:
  static url::Url base(std::string_view path = "/api") {
    return url::parse_url(server_->url(path)).value();
  }

  // Connects through an ensure reply with `workspace_json`.
  static std::expected<cpc::ControlPlaneClient, cpc::ControlPlaneClientError> connect_with(
      std::string_view workspace_json, std::string workspace = "workspaces/default",
      std::string_view path = "/api") {
    server_->script(replies({reply(200, workspace_json)}));
    return cpc::connect_with_http(make_test_client(), base(path), std::move(workspace));
  }

  // A handle on the server; its ensure request is forgotten.
  static cpc::ControlPlaneClient connected() {
    auto client =
        connect_with(R"({"name":"workspaces/default","id":")" + std::string(kWorkspaceId) + "\"}");
    EXPECT_TRUE(client) << client.error().text();
    server_->clear();
    return std::move(*client);
  }
};

}  // namespace qb::test
