// Paged list streams: which pages are requested with which query, what is
// yielded, and how errors and limits end a stream.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "client_fixture.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::ClientTest;

// Wraps a body in a reply with status 200. test::reply builds the JSON object that the recording
// server takes as one scripted reply.
std::string ok(std::string_view body) { return test::reply(200, body); }

// Every yielded item as its catalog name, an error as "error <text>".
template <const auto& Op>
std::vector<std::string> drain(PageStream<Op> stream, std::size_t limit = 100) {
  // Takes at most `limit` items, so a stream that would never end still lets the test finish. The
  // default of 100 is far above any case here.
  std::vector<std::string> out;
  // The size check comes before next(), so once `limit` items are taken, no further item is pulled
  // and no further page is requested.
  while (out.size() < limit) {
    auto item = stream.next();
    // An empty optional from next() is the stream's own end, after its last record or after the
    // item that carried its error.
    if (!item) break;
    // The outer optional holds a result. When it holds a value, `->name` reads the record's name.
    // When it holds an error, the error's text is prefixed with "error " so records and failures
    // sit in one list.
    out.push_back(*item ? (*item)->name : "error " + item->error().text());
  }
  // An error item is kept like a record, so each case can show whether anything came after it.
  return out;
}

// One table row for the paging test. The row is run against a freshly scripted server.
struct Case {
  std::string name;
  // When empty, no max_results query parameter is sent. When set, it is sent as given, even when
  // the value is 0 or negative.
  std::optional<std::int32_t> max_results;
  // Each entry is one reply object. The entries are joined into the JSON array that the server
  // plays back in order, one per request.
  std::vector<std::string> replies;
  // Request targets with the client's base path stripped by relative(), including their query
  // strings.
  std::vector<std::string> targets;
  // What drain() returns for the stream.
  std::vector<std::string> yielded;
};

// Inherits the shared recording server and the client factory from ClientTest.
class PagingTest : public ClientTest {};

TEST_F(PagingTest, PagesRequestedAndRecordsYielded) {
  // In the "limit stops fetching" row, the first page gives 2 records, and 2 < 3, so the token t1
  // is followed. After the second page the count is 4 ≥ 3, so t2 is never requested, but all 4
  // records are still yielded. A limit of 0, or INT_MIN, is met at once by the first page. INT_MAX
  // is never met, so only the tokens decide.
  const Case cases[] = {
      {"follows tokens until a page has none",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"c"},{"name":"d"}],"next_page_token":"t2"})"),
        ok(R"({"catalogs":[{"name":"e"}]})")},
       {"catalogs", "catalogs?page_token=t1", "catalogs?page_token=t2"},
       {"a", "b", "c", "d", "e"}},
      {"a limit stops fetching, not yielding",
       3,
       {ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"c"},{"name":"d"}],"next_page_token":"t2"})")},
       {"catalogs?max_results=3", "catalogs?max_results=3&page_token=t1"},
       {"a", "b", "c", "d"}},
      {"a limit reached by the first page",
       2,
       {ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t1"})")},
       {"catalogs?max_results=2"},
       {"a", "b"}},
      {"an empty token ends the stream",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":""})")},
       {"catalogs"},
       {"a"}},
      {"a null token ends the stream",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":null})")},
       {"catalogs"},
       {"a"}},
      {"pages without records go on by their token",
       std::nullopt,
       {ok(R"({"next_page_token":"t1"})"), ok(R"({"catalogs":null,"next_page_token":"t2"})"),
        ok(R"([[{"name":"a"}]])")},
       {"catalogs", "catalogs?page_token=t1", "catalogs?page_token=t2"},
       {"a"}},
      {"a limit of 0 still fetches one page",
       0,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":"t1"})")},
       {"catalogs?max_results=0"},
       {"a"}},
      {"the smallest limit is one page, not a wrap-around",
       INT_MIN,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":"t1"})")},
       {"catalogs?max_results=-2147483648"},
       {"a"}},
      {"the largest limit follows the tokens",
       INT_MAX,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"b"}]})")},
       {"catalogs?max_results=2147483647", "catalogs?max_results=2147483647&page_token=t1"},
       {"a", "b"}},
      {"a page that is not a page is an error",
       std::nullopt,
       {ok(R"("catalogs")")},
       {"catalogs"},
       {"error Malformed response: invalid type: string \"catalogs\", expected struct "
        "ListCatalogsResponse at line 1 column 10"}},
      {"a failing second page ends after its error",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t1"})"),
        R"({"status":404,"body":"gone"})"},
       {"catalogs", "catalogs?page_token=t1"},
       {"a", "b",
        "error API error: Resource not found: Object not found: Client error with status 404 Not "
        "Found: gone"}},
      {"a repeated token ends the stream with an error, that page's records dropped",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"c"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"d"}]})")},
       {"catalogs", "catalogs?page_token=t1"},
       {"a", "b",
        "error Malformed response: the server repeated the page token \"t1\" it was sent, so "
        "the listing would never end"}},
      {"a token sent pages before ends the stream too (alternating tokens)",
       std::nullopt,
       {ok(R"({"catalogs":[{"name":"a"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"b"}],"next_page_token":"t2"})"),
        ok(R"({"catalogs":[{"name":"c"}],"next_page_token":"t1"})"),
        ok(R"({"catalogs":[{"name":"d"}]})")},
       {"catalogs", "catalogs?page_token=t1", "catalogs?page_token=t2"},
       {"a", "b",
        "error Malformed response: the server repeated the page token \"t1\" it was sent, so "
        "the listing would never end"}},
      {"a repeated key is an error",
       std::nullopt,
       {ok(R"({"catalogs":[],"catalogs":[]})")},
       {"catalogs"},
       {"error Malformed response: duplicate field `catalogs` at line 1 column 25"}},
      {"a page array with a third element is an error",
       std::nullopt,
       {ok(R"([[],"t",1])")},
       {"catalogs"},
       {"error Malformed response: trailing characters at line 1 column 9"}},
  };
  // One client serves every case. Each case differs only in its script and its builder.
  const UcRestClient client = handle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sent before each case's script, so the requests read back below belong to this case alone.
    server().clear();
    std::string script = "[";
    // A comma is added only once something follows the opening bracket. For example, two replies
    // r1 and r2 give "[r1,r2]".
    for (const auto& r : c.replies) script += (script.size() > 1 ? "," : "") + r;
    server().script(script + "]");
    // A token left in the builder is never sent with the first page.
    Builder<ops::list_catalogs> b{client, {.max_results = c.max_results, .page_token = "stale"}};
    // The builder is moved into pages(), so the stream owns its query and carries its own next
    // token.
    EXPECT_EQ(drain(pages(std::move(b))), c.yielded);
    std::vector<std::string> targets;
    // relative() strips the base path, so targets compare as short strings such as
    // "catalogs?page_token=t1".
    for (const auto& r : server().requests()) targets.push_back(relative(r));
    EXPECT_EQ(targets, c.targets);
  }
}

// Tokens t0 to t49 are all different, so the repeated-token check never ends this stream. Only the
// caller's limit stops it.
TEST_F(PagingTest, ATokenThatNeverEndsIsBoundedByTheCaller) {
  std::string script = "[";
  for (int page = 0; page < 50; ++page) {
    if (page > 0) script += ',';
    script += ok(R"({"catalogs":[{"name":"a"},{"name":"b"}],"next_page_token":"t)" +
                 std::to_string(page) + "\"}");
  }
  server().script(script + "]");
  auto stream = pages(Builder<ops::list_catalogs>{handle(), {}});
  // With 2 records per page, the 7th record is the first one on page 4 (2+2+2+1).
  EXPECT_EQ(drain(std::move(stream), 7).size(), 7u);
  EXPECT_EQ(server().requests().size(), 4u);  // one page ahead of what was taken, no more
}

TEST_F(PagingTest, PageQueryKeepsTheListOrderAndSizeHintIsOpen) {
  server().script("[" + ok(R"({"tables":[],"next_page_token":"t1"})") + "," +
                  ok(R"({"tables":[{"name":"x"}]})") + "]");
  // The list parameters come from the builder's arguments. The paging query must add page_token
  // after them.
  auto stream = pages(new_schema_list_tables_builder(handle(), "main", "s"));
  // The first page yields nothing yet still carries a token, so no lower bound above 0 can be
  // promised.
  EXPECT_EQ(stream.size_hint().first, 0u);
  // No upper bound is known, because the number of pages is decided by the server's tokens.
  EXPECT_FALSE(stream.size_hint().second);
  // collect() drains the whole stream into one result. The result holds an error if any page
  // fails.
  auto all = collect(std::move(stream));
  ASSERT_TRUE(all);
  // The empty first page is skipped, so only x from the second page is collected.
  ASSERT_EQ(all->size(), 1u);
  auto requests = server().requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(relative(requests[0]), "tables?catalog_name=main&schema_name=s");
  EXPECT_EQ(relative(requests[1]), "tables?catalog_name=main&schema_name=s&page_token=t1");
}

}  // namespace
