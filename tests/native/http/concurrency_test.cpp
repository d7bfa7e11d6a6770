// Many threads on one client: every request gets its own answer, bodies are
// not mixed up, and copies made on the fly share the pool. Run under
// ThreadSanitizer by ./dev test --tsan.
#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <thread>

#include "peer_process.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;

TEST(Concurrency, SixteenThreadsHammerOneClient) {
  test::ScriptedServer server;
  server.script(R"([{"status": 503, "times": 8}])");
  test::ScopedLogCapture log;
  auto client = test::make_test_client();
  constexpr int kThreads = 16;
  constexpr int kRequests = 25;
  std::barrier start(kThreads);
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      start.arrive_and_wait();
      for (int i = 0; i < kRequests; ++i) {
        auto copy = client;
        std::string path = "/t" + std::to_string(t) + "/" + std::to_string(i);
        auto response = (i % 2 == 0)
                            ? copy.execute(copy.request("GET", server.url(path)))
                            : copy.execute(copy.request("POST", server.url(path)).body(path));
        if (!response) {
          ADD_FAILURE() << response.error().text();
          continue;
        }
        // Drop every fifth body unread: abandoned transfers race the worker.
        if (i % 5 == 4) continue;
        auto body = response->body.read_all();
        if (body && *body == "ok") ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kThreads * kRequests - kThreads * kRequests / 5);
  EXPECT_EQ(log->messages().size(), 8u);
  EXPECT_EQ(server.requests().size(), std::size_t{kThreads * kRequests + 8});
}

}  // namespace
