// A listing that would never end (instant empty pages, each with a fresh
// token; a stream of empty messages) still polls the call's interrupter
// once a period, and ends when a handler raises: in each of the three
// clients.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>

#include "control-plane-client/client.hpp"
#include "control-plane-client/runtime.hpp"
#include "file-service-client/calls.hpp"
#include "http/test_support.hpp"
#include "peer_process.hpp"
#include "platform/json/writer.hpp"
#include "platform/runtime/interrupt.hpp"
#include "scripted_server_test.hpp"
#include "uc-client/handle.hpp"
#include "uc-client/operations.hpp"
#include "uc-client/page_stream.hpp"

namespace {

using namespace qb;
using Clock = std::chrono::steady_clock;

// Raises at its second poll.
class SecondPoll final : public rt::Interrupter {
 public:
  bool poll() override { return ++polls == 2; }
  int polls = 0;
};

// Pages of `page` (its token "t@N@" made fresh on every reply) for far
// longer than the test needs, then a last page: a listing that never polls
// ends, and the test fails instead of hanging.
std::string endless_pages(std::string_view page, std::string_view last) {
  auto reply = [](std::string_view body) {
    std::string out = R"({"status":200,"counter":"@N@","body":)";
    json::append_string(out, body);
    return out + "}";
  };
  std::string times = reply(page);
  times.insert(times.size() - 1, R"(,"times":20000)");
  return "[" + times + "," + reply(last) + "]";
}

class EndlessListingTest : public test::ScriptedServerTest {
 protected:
  static url::Url at(std::string_view path) { return url::parse_url(server_->url(path)).value(); }
};

TEST_F(EndlessListingTest, EndsOnceAHandlerRaises) {
  struct Listing {
    const char* name;
    std::function<void()> script;
    // The listing's outcome as text: its error's, or what it returned.
    std::function<std::string()> run;
  };
  const Listing listings[] = {
      {"uc list_catalogs",
       [] {
         server_->script(
             endless_pages(R"({"catalogs":[],"next_page_token":"t@N@"})", R"({"catalogs":[]})"));
       },
       [] {
         auto client = uc::new_uc_rest_client(test::make_test_client(), at("/api/"));
         auto all = uc::collect(uc::pages(uc::Builder<uc::ops::list_catalogs>{client, {}}));
         return all ? "returned " + std::to_string(all->size()) : all.error().text();
       }},
      {"cp list_runs",
       [] {
         // The workspace the client ensures, then the pages.
         server_->script(R"([{"status":200,"body":"{\"name\":\"workspaces/w\",)"
                         R"(\"id\":\"0f8fad5b-d9cb-469f-a165-70867728950e\"}"}])");
         server_->script(endless_pages(R"({"runs":[],"nextPageToken":"t@N@"})", R"({"runs":[]})"));
       },
       [] {
         auto client = cpc::connect_with_http(test::make_test_client(), at("/"), "workspaces/w");
         if (!client) return client.error().text();
         auto runs = cpc::cp_runtime_list_runs(*client, std::nullopt);
         return runs ? "returned " + std::to_string(runs->size()) : runs.error().text();
       }},
      {"fs list_directory_stream",
       [] {
         // 64 KiB of empty messages (13,107 five-byte envelopes) 100,000
         // times over: a stream of 6.5 GB with no end mark.
         server_->script(R"([{"status":200,"chunked":true,"repeat":100000,)"
                         R"("headers":[["content-type","application/connect+proto"]],)"
                         R"("body_b64":")" +
                         std::string(87'380, 'A') + R"("}])");
       },
       [] {
         fs::FilesServiceConnectClient client(fs::default_connect_settings(at("/")),
                                              test::make_test_client());
         auto stream = fs::call_files_list_directory_stream(client, {});
         if (!stream) return stream.error().text();
         // Each item is dropped as it comes: the stream costs no memory.
         std::size_t items = 0;
         auto read = fs::read_server_stream(*stream, [&](fs::DirectoryEntry&&) {
           ++items;
           return std::expected<void, fs::ConnectCallError>();
         });
         return read ? "returned " + std::to_string(items) : read.error().text();
       }},
  };
  for (const Listing& listing : listings) {
    SCOPED_TRACE(listing.name);
    server_->clear();
    listing.script();
    const auto start = Clock::now();
    SecondPoll interrupter;
    std::string outcome;
    {
      rt::InterruptScope scope(&interrupter);
      outcome = listing.run();
    }
    EXPECT_NE(outcome.find("interrupted by a signal"), std::string::npos) << outcome;
    EXPECT_EQ(interrupter.polls, 2);
    // Polled when due, not on every page or piece: the second poll comes
    // two periods into the call at the earliest.
    EXPECT_GE(Clock::now() - start, 2 * rt::kInterruptPollPeriod);
  }
}

}  // namespace
