// Table-driven tests of catalog operations against the scripted recording
// server: each row runs one operation (or drains one listing), then the
// requests the server saw (request line, body and content type) and the
// outcome (the result written back as JSON, "nothing", or the error text)
// are compared with the row.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "http/test_support.hpp"
#include "peer_process.hpp"
#include "platform/json/writer.hpp"
#include "platform/url/url.hpp"
#include "uc-client/client.hpp"

namespace qb::test {

// Where the handle's base URL points on the server.
inline constexpr std::string_view kBasePath = "/api/2.1/unity-catalog/";

// One scripted reply.
inline std::string reply(std::string_view body, int status = 200) {
  std::string out = "{\"status\":" + std::to_string(status) + ",\"body\":";
  json::append_string(out, body);
  out += "}";
  return out;
}

template <class T>
std::string outcome(const std::expected<T, uc::UcClientError>& result) {
  if (!result) return "error: " + result.error().text();
  if constexpr (std::is_same_v<T, uc::Nothing>) {
    return "nothing";
  } else {
    std::string out;
    if (auto ok = uc::encode_json(out, *result); !ok) return "unwritable: " + ok.error().text();
    return out;
  }
}

template <const auto& Op>
std::string call(const uc::UcRestClient& client,
                 typename uc::Builder<Op>::request_type request) {
  return outcome(uc::send(uc::Builder<Op>{client, std::move(request)}));
}

template <const auto& Op>
std::string drain(const uc::UcRestClient& client,
                  typename uc::Builder<Op>::request_type request) {
  return outcome(uc::collect(uc::pages(uc::Builder<Op>{client, std::move(request)})));
}

struct Sent {
  std::string line;                 // "GET recipients?max_results=2", below the base path
  std::optional<std::string> body;  // none: no body and no content type
};

struct Row {
  std::string_view name;
  std::function<std::string(const uc::UcRestClient&)> run;
  std::vector<std::string> replies;
  std::vector<Sent> sent;
  std::string outcome;
};

class OperationTable : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new ScriptedServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  static uc::UcRestClient client() {
    auto base = url::parse_url(server_->url(kBasePath));
    EXPECT_TRUE(base);
    return uc::new_uc_rest_client(make_test_client(), std::move(*base));
  }

  static void run_rows(std::span<const Row> rows) {
    const auto handle = client();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      server_->clear();
      if (!row.replies.empty()) {
        std::string script = "[";
        for (const auto& r : row.replies) script += (script.size() > 1 ? "," : "") + r;
        server_->script(script + "]");
      }
      EXPECT_EQ(row.run(handle), row.outcome);
      const auto requests = server_->requests();
      ASSERT_EQ(requests.size(), row.sent.size());
      for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& got = requests[i];
        const auto& want = row.sent[i];
        const auto space = want.line.find(' ');
        EXPECT_EQ(got.method + " " + got.path,
                  want.line.substr(0, space) + " " + std::string(kBasePath) +
                      want.line.substr(space + 1));
        if (want.body) {
          EXPECT_EQ(got.body, *want.body);
          EXPECT_EQ(got.header_values("content-type"),
                    std::vector<std::string>{"application/json"});
        } else {
          EXPECT_EQ(got.body, "");
          EXPECT_TRUE(got.header_values("content-type").empty());
        }
      }
    }
  }

  inline static ScriptedServer* server_ = nullptr;
};

}  // namespace qb::test
