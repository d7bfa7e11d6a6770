// List paging: how many pages are asked for, with which query, and what the
// caller gets back, for every list operation.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "control-plane-client/runtime.hpp"
#include "fixture.hpp"

namespace {

using namespace qb;
using test::kWorkspaceId;
using test::reply;

// PagingTest adds nothing to ControlPlaneTest and gets its handle from the inherited connected().
class PagingTest : public test::ControlPlaneTest {};

// The path every runs list request shares; each case appends its expected query.
const std::string kRunsPath = "/api/workspace/" + std::string(kWorkspaceId) + "/runs";

// A page of `n` runs named p<page>-<i>, then the token member as given.
std::string runs_page(int page, int n, std::string_view token_member) {
  // token_member is raw JSON member text, so a case can give the camel or snake spelling, null, or
  // an empty token. For example, runs_page(1, 2, "\"nextPageToken\":\"t\"") gives
  // {"runs":[{"name":"p1-0"},{"name":"p1-1"}],"nextPageToken":"t"}.
  std::string body = R"({"runs":[)";
  for (int i = 0; i < n; ++i) {
    if (i > 0) body += ',';
    body += R"({"name":"p)" + std::to_string(page) + "-" + std::to_string(i) + "\"}";
  }
  body += ']';
  // An empty token_member leaves the member out entirely, which is the "missing token ends" case.
  if (!token_member.empty()) body += "," + std::string(token_member);
  return reply(200, body + "}");
}

// The path with its query for each recorded request, in the order they were made.
std::vector<std::string> paths(const std::vector<test::RecordedRequest>& requests) {
  std::vector<std::string> out;
  for (const auto& r : requests) out.push_back(r.path);
  return out;
}

// Each case scripts its pages in order, then checks the item total and the query of every request.
TEST_F(PagingTest, PageCountsAndQueries) {
  struct Case {
    std::string name;
    std::optional<std::int32_t> page_size;
    std::vector<std::string> pages;
    std::size_t items;
    std::vector<std::string> queries;  // "" for none
  };
  const std::string more = R"("nextPageToken":"t")";
  // With a page size, these cases stop once the items gathered reach the size. In the first case,
  // 7 < 10 asks again and 7 + 7 = 14 stops, so page 2's token is never followed. Sizes 0, -1 and
  // the minimum stop after one page. Without a size, tokens lead on: "a b+&" is sent as a+b%2B%26,
  // next_page_token is also read, an empty page still continues, and an empty token ends.
  const Case cases[] = {
      {"size 10, pages of 7",
       10,
       {runs_page(1, 7, more), runs_page(2, 7, more)},
       14,
       {"?page_size=10", "?page_size=10&page_token=t"}},
      {"size 10, a full page ends the list", 10, {runs_page(1, 10, more)}, 10, {"?page_size=10"}},
      {"size 1, a longer page is kept whole", 1, {runs_page(1, 3, more)}, 3, {"?page_size=1"}},
      {"size 0", 0, {runs_page(1, 3, more)}, 3, {"?page_size=0"}},
      {"size -1", -1, {runs_page(1, 3, more)}, 3, {"?page_size=-1"}},
      {"size is the 32-bit minimum",
       std::numeric_limits<std::int32_t>::min(),
       {runs_page(1, 3, more)},
       3,
       {"?page_size=-2147483648"}},
      {"no size: tokens lead on, the empty one ends",
       std::nullopt,
       {runs_page(1, 2, R"("nextPageToken":"a b+&")"), runs_page(2, 0, R"("next_page_token":"x")"),
        runs_page(3, 1, R"("nextPageToken":"")")},
       3,
       {"", "?page_token=a+b%2B%26", "?page_token=x"}},
      {"null token ends", std::nullopt, {runs_page(1, 1, R"("nextPageToken":null)")}, 1, {""}},
      {"missing token ends", std::nullopt, {runs_page(1, 1, "")}, 1, {""}},
  };
  auto client = connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server_->clear();
    // The script is built by hand rather than with replies() so the 500 can be appended after the
    // pages.
    std::string script = "[";
    for (const auto& p : c.pages) script += (script.size() > 1 ? "," : "") + p;
    // A page beyond the expected ones would fail the list.
    server_->script(script + "," + reply(500, "too many pages") + "]");
    auto runs = cpc::cp_runtime_list_runs(client, c.page_size);
    ASSERT_TRUE(runs) << runs.error().text();
    EXPECT_EQ(runs->size(), c.items);
    std::vector<std::string> expected;
    for (const auto& q : c.queries) expected.push_back(kRunsPath + q);
    EXPECT_EQ(paths(server_->requests()), expected);
  }
}

// Items are concatenated in page order: p1-0 and p1-1, then p2-0.
TEST_F(PagingTest, ItemsKeepPageOrder) {
  auto client = connected();
  server_->script(test::replies(
      {runs_page(1, 2, R"("nextPageToken":"t")"), runs_page(2, 1, R"("nextPageToken":"")")}));
  auto runs = cpc::cp_runtime_list_runs(client, std::nullopt);
  ASSERT_TRUE(runs) << runs.error().text();
  std::vector<std::string> names;
  for (const auto& r : *runs) names.push_back(r.name);
  EXPECT_EQ(names, (std::vector<std::string>{"p1-0", "p1-1", "p2-0"}));
}

// After two good pages the third gets a 400. The result holds only the error, not the four runs
// already read, and all three requests were made.
TEST_F(PagingTest, FailureOnThirdPageReturnsOnlyTheError) {
  auto client = connected();
  server_->script(
      test::replies({runs_page(1, 2, R"("nextPageToken":"t")"),
                     runs_page(2, 2, R"("nextPageToken":"u")"), reply(400, "bad token")}));
  auto runs = cpc::cp_runtime_list_runs(client, std::nullopt);
  ASSERT_FALSE(runs);
  EXPECT_EQ(runs.error().kind(), cpc::ControlPlaneClientError::Kind::Http);
  EXPECT_TRUE(runs.error().text().starts_with("HTTP client error: ")) << runs.error().text();
  EXPECT_EQ(server_->requests().size(), 3u);
}

// The script holds four replies: two pages for the first list and one each for the next two lists.
// Caller "a b" follows page_size and page_token on both pages. A page of 2 below the size 5
// continues. "Runs/abc" is not taken as the runs/ prefix. A nullopt caller adds no query, while ""
// sends caller= with no value.
TEST_F(PagingTest, CallsCarryTheCallerOnEveryPage) {
  auto client = connected();
  server_->script(
      test::replies({reply(200, R"({"calls":[{},{}],"nextPageToken":"t"})"),
                     reply(200, R"({"calls":[{}]})"), reply(200, "{}"), reply(200, "{}")}));
  auto calls = cpc::cp_runtime_list_calls(client, "abc", 5, "a b");
  ASSERT_TRUE(calls) << calls.error().text();
  EXPECT_EQ(calls->size(), 3u);
  auto bare = cpc::cp_runtime_list_calls(client, "Runs/abc", std::nullopt, std::nullopt);
  ASSERT_TRUE(bare) << bare.error().text();
  auto empty_caller = cpc::cp_runtime_list_calls(client, "runs/abc", std::nullopt, "");
  ASSERT_TRUE(empty_caller) << empty_caller.error().text();
  EXPECT_EQ(
      paths(server_->requests()),
      (std::vector<std::string>{"/api/v1/runs/abc/calls?page_size=5&caller=a+b",
                                "/api/v1/runs/abc/calls?page_size=5&page_token=t&caller=a+b",
                                "/api/v1/runs/Runs/abc/calls", "/api/v1/runs/abc/calls?caller="}));
}

// The attempts page of 1 item at size 1 ends the list despite token t. The endpoints' first reply
// is a JSON array of items and token rather than an object, and it is read as a page with token u.
// The last page uses the snake_case inference_endpoints key and has no token.
TEST_F(PagingTest, AttemptsAndEndpointsPages) {
  auto client = connected();
  server_->script(
      test::replies({reply(200, R"({"attempts":[{"number":1}],"nextPageToken":"t"})"),
                     reply(200, R"([[{"name":"e1"}],"u"])"),
                     reply(200, R"({"inference_endpoints":[{"name":"e2"},{"name":"e3"}]})")}));
  auto attempts = cpc::cp_runtime_list_attempts(client, "runs/r/calls/c", 1);
  ASSERT_TRUE(attempts) << attempts.error().text();
  EXPECT_EQ(attempts->size(), 1u);
  auto endpoints = cpc::cp_runtime_list_inference_endpoints(client, std::nullopt);
  ASSERT_TRUE(endpoints) << endpoints.error().text();
  ASSERT_EQ(endpoints->size(), 3u);
  EXPECT_EQ((*endpoints)[2].name, "e3");
  const std::string ws(kWorkspaceId);
  EXPECT_EQ(
      paths(server_->requests()),
      (std::vector<std::string>{"/api/v1/runs/r/calls/c/attempts?page_size=1",
                                "/api/workspace/" + ws + "/inference-endpoints",
                                "/api/workspace/" + ws + "/inference-endpoints?page_token=u"}));
}

// The last token in each case repeats one already sent, and the list fails naming it. For a, b, c,
// b the requests send none, a, b and c, and the fourth page's b was sent in the third request, so
// no fifth request is made.
TEST_F(PagingTest, ATokenSentBeforeEndsTheList) {
  struct Case {
    std::vector<std::string> tokens;  // each page's next token; the last one repeats
    std::vector<std::string> queries;
  };
  const Case cases[] = {
      {{"t", "t"}, {"", "?page_token=t"}},
      {{"a", "b", "a"}, {"", "?page_token=a", "?page_token=b"}},
      {{"a", "b", "c", "b"}, {"", "?page_token=a", "?page_token=b", "?page_token=c"}},
  };
  auto client = connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tokens.back());
    server_->clear();
    std::string script = "[";
    for (std::size_t i = 0; i < c.tokens.size(); ++i) {
      script +=
          runs_page(static_cast<int>(i), 1, R"("nextPageToken":")" + c.tokens[i] + "\"") + ",";
    }
    // The final page without a token is never requested. If the repeat went unnoticed, the list
    // would end here successfully and ASSERT_FALSE would fail.
    server_->script(script + runs_page(9, 1, "") + "]");
    auto runs = cpc::cp_runtime_list_runs(client, std::nullopt);
    ASSERT_FALSE(runs);
    EXPECT_EQ(runs.error().text(), "malformed response: the server repeated the page token \"" +
                                       c.tokens.back() +
                                       "\" it was sent, so the listing would never end");
    std::vector<std::string> expected;
    for (const auto& q : c.queries) expected.push_back(kRunsPath + q);
    EXPECT_EQ(paths(server_->requests()), expected);
  }
}

// Duplicate members are refused. The camel and snake spellings of the token count as the same
// field, and the error names it nextPageToken. A bare integer is refused with the response type's
// name in the message.
TEST_F(PagingTest, MalformedPages) {
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      {R"({"calls":[],"calls":[]})", "malformed response: duplicate field `calls`"},
      {R"({"nextPageToken":"a","next_page_token":"b"})",
       "malformed response: duplicate field `nextPageToken`"},
      {"7", "malformed response: invalid type: integer `7`, expected struct ListCallsResponse"},
  };
  auto client = connected();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server_->script(test::replies({reply(200, c.body)}));
    // Every case fails on the first page, so one scripted reply per case is enough.
    auto calls = cpc::cp_runtime_list_calls(client, "r", std::nullopt, std::nullopt);
    ASSERT_FALSE(calls);
    EXPECT_TRUE(calls.error().text().starts_with(c.text)) << calls.error().text();
  }
}

}  // namespace
