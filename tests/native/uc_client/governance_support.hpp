// Table rows for operations that may send several requests (listings): each
// row runs one operation or drains one listing on a handle on the recording
// server, then the requests the server saw (request line, body and content
// type, in order) and the outcome are compared with the row.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "client_fixture.hpp"
#include "uc-client/client.hpp"

namespace qb::test {

template <const auto& Op>
std::string call(const uc::UcRestClient& client, typename uc::Builder<Op>::request_type request) {
  return outcome(uc::send(uc::Builder<Op>{client, std::move(request)}));
}

template <const auto& Op>
std::string drain(const uc::UcRestClient& client, typename uc::Builder<Op>::request_type request) {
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

class OperationTable : public ClientTest {
 protected:
  static void run_rows(std::span<const Row> rows) {
    const auto client = handle();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.name);
      server().clear();
      std::string script = "[";
      for (const auto& r : row.replies) script += (script.size() > 1 ? "," : "") + r;
      server().script(script + "]");
      EXPECT_EQ(row.run(client), row.outcome);
      const auto requests = server().requests();
      ASSERT_EQ(requests.size(), row.sent.size());
      for (std::size_t i = 0; i < requests.size(); ++i) {
        const auto& got = requests[i];
        const auto& want = row.sent[i];
        EXPECT_EQ(got.method + " " + relative(got), want.line);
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
};

}  // namespace qb::test
