// Servers that misbehave: a reply head cut short, a silent server, a
// trickling one, a body that never ends, and a call whose thread is asked
// to stop (the binding layer's interrupter) while it waits.
#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "http/client.hpp"
#include "peer_process.hpp"
#include "scripted_server_test.hpp"
#include "platform/runtime/interrupt.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// This process's peak RSS in KiB. The peak getrusage reports would do
// instead only in a process that started small: it begins at the RSS of
// the parent (the test runner) when that forked this process.
long peak_rss_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  }
  return -1;
}

// Lowers the peak to the RSS now, so that a later peak is this test's own.
long reset_peak_rss_kib() {
  std::ofstream("/proc/self/clear_refs") << "5";
  return peak_rss_kib();
}

class HostilePeerTest : public test::ScriptedServerTest {
 protected:
  static http::HttpClient short_stall_client(std::uint64_t max_retries = 1) {
    test::TestClientOptions options;
    options.pool.stall_limit = 300ms;
    options.retry.max_retries = max_retries;
    return test::make_test_client(options);
  }
};

const http::RetryError::RetriesExhausted* exhausted_of(const http::UnmappedSendError& e) {
  return e.retry_error() ? e.retry_error()->get_if<http::RetryError::RetriesExhausted>() : nullptr;
}

TEST_F(HostilePeerTest, AHeadCutShortIsRetriedAndNamed) {
  const std::string cut = R"({"fault": "raw", "body": "HTTP/1.1 200 OK\r\nContent-Type: appl"})";
  server_->script("[" + cut + R"(, {"status": 200, "body": "whole"}])");
  auto client = test::make_test_client();
  auto response = client.execute(client.request("POST", server_->url("/cut")).body("x"));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->body.read_all().value(), "whole");
  EXPECT_EQ(server_->requests().size(), 2u);

  server_->clear();
  server_->set_default(cut);
  test::TestClientOptions options;
  options.retry.max_retries = 1;
  auto once = test::make_test_client(options);
  auto failed = once.execute_unmapped(once.request("GET", server_->url("/cut")));
  ASSERT_FALSE(failed);
  auto* exhausted = exhausted_of(failed.error());
  ASSERT_NE(exhausted, nullptr);
  EXPECT_EQ(exhausted->retries, 1u);
  EXPECT_EQ(exhausted->source.failure_class(), http::FailureClass::UnexpectedEof);
  // The text says what happened instead of ending in "failed: ".
  const std::string text = exhausted->source.text();
  EXPECT_TRUE(text.starts_with("request to " + server_->url("/cut") + " failed: ")) << text;
  EXPECT_GT(text.size(), ("request to " + server_->url("/cut") + " failed: ").size()) << text;
}

TEST_F(HostilePeerTest, ASilentServerEndsAtTheStallLimitUnderTheRetryRules) {
  server_->set_default(R"({"delay": 20, "status": 200})");
  auto client = short_stall_client();
  const auto start = Clock::now();
  auto get = client.execute_unmapped(client.request("GET", server_->url("/silent")));
  ASSERT_FALSE(get);
  auto* exhausted = exhausted_of(get.error());
  ASSERT_NE(exhausted, nullptr);
  // A timeout of a GET is retried: two stalls, then the budget is used up.
  EXPECT_EQ(exhausted->retries, 1u);
  EXPECT_EQ(exhausted->source.failure_class(), http::FailureClass::Timeout);
  EXPECT_EQ(exhausted->source.text(),
            "request to " + server_->url("/silent") + " failed: no data moved for 300ms");
  EXPECT_LT(Clock::now() - start, 5s);

  // A POST may have been acted on: its stall is not repeated.
  auto post = client.execute_unmapped(client.request("POST", server_->url("/silent")).body("x"));
  ASSERT_FALSE(post);
  ASSERT_NE(exhausted_of(post.error()), nullptr);
  EXPECT_EQ(exhausted_of(post.error())->retries, 0u);
  EXPECT_EQ(server_->requests().size(), 3u);
}

TEST_F(HostilePeerTest, ACallPastTheBoundWaitsButNotForeverBehindAnUnreadBody) {
  // The pool's one connection is held by a response nobody reads: a second
  // call waits for it, and ends at the stall limit since nothing moves.
  server_->set_default(R"({"status": 200, "body": ")" + std::string(4096, 'x') +
                       R"(", "repeat": 1024})");
  test::TestClientOptions options;
  options.pool.stall_limit = 300ms;
  options.pool.max_host_connections = 1;
  options.retry.max_retries = 1;
  auto client = test::make_test_client(options);
  std::optional<http::Response> held;
  {
    auto response = client.execute(client.request("GET", server_->url("/held")));
    ASSERT_TRUE(response) << response.error().text();
    held = std::move(*response);
  }
  const auto start = Clock::now();
  auto waiting = client.execute_unmapped(client.request("GET", server_->url("/waiting")));
  ASSERT_FALSE(waiting);
  auto* exhausted = exhausted_of(waiting.error());
  ASSERT_NE(exhausted, nullptr);
  EXPECT_EQ(exhausted->source.text(),
            "request to " + server_->url("/waiting") + " failed: no data moved for 300ms");
  EXPECT_GE(Clock::now() - start, 600ms);  // both attempts waited the limit
  EXPECT_LT(Clock::now() - start, 5s);
  EXPECT_EQ(server_->requests().size(), 1u);

  // Once the reader lets go, the connection serves the next call.
  held.reset();
  auto next = client.execute(client.request("GET", server_->url("/next")));
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->status, 200);
}

TEST_F(HostilePeerTest, ATricklingBodyEndsWhenItStallsButNotWhileItMoves) {
  auto client = short_stall_client();
  // One byte every 100 ms: 1.2 s in all, far beyond the stall limit, but
  // never 300 ms without a byte.
  server_->script(R"([{"status": 200, "body": "abcdefghijkl", "interval": 0.1}])");
  auto moving = client.execute(client.request("GET", server_->url("/moving")));
  ASSERT_TRUE(moving) << moving.error().text();
  auto whole = moving->body.read_all();
  ASSERT_TRUE(whole) << whole.error().text();
  EXPECT_EQ(*whole, "abcdefghijkl");

  // One byte every second: the head arrives, the body stalls.
  server_->script(R"([{"status": 200, "body": "abc", "interval": 1}])");
  auto slow = client.execute(client.request("GET", server_->url("/slow")));
  ASSERT_TRUE(slow) << slow.error().text();
  auto body = slow->body.read_all();
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().kind(), http::ClientError::Kind::Body);
  EXPECT_EQ(body.error().failure_class(), http::FailureClass::Timeout);
  EXPECT_EQ(body.error().text(),
            "reading the body from " + server_->url("/slow") + " failed: no data moved for 300ms");
  // The failure stays: the body is not taken for complete.
  EXPECT_FALSE(slow->body.next_chunk());
}

TEST_F(HostilePeerTest, ABodyThatNeverEndsFailsAtTheLimitWithMemoryBounded) {
  // 64 KiB chunks, 100,000 of them (6.4 GB): as good as endless.
  server_->script(R"([{"status": 200, "chunked": true, "repeat": 100000, "body": ")" +
                  std::string(64 << 10, 'x') + R"("}])");
  auto client = test::make_test_client();
  auto response = client.execute(client.request("GET", server_->url("/endless")));
  ASSERT_TRUE(response) << response.error().text();
  // Only the read is measured: the client's own start (its thread, the
  // transport's buffers) is not part of what a body may cost.
  const long before = reset_peak_rss_kib();
  auto body = response->body.read_all(8 << 20);
  ASSERT_FALSE(body);
  EXPECT_EQ(body.error().text(), "reading the body from " + server_->url("/endless") +
                                     " failed: the body is larger than the limit of 8 MiB");
  const long after = peak_rss_kib();
  // The peak grew by no more than the limit and a few pieces: the text
  // never doubles past the limit. The sanitizers add shadow memory and ASan
  // keeps freed blocks in quarantine: there only a loose bound holds (still
  // far below a body read on without a limit).
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  constexpr long kGrowthKiB = 128 << 10;
#else
  constexpr long kGrowthKiB = 12 << 10;
#endif
  ASSERT_GT(before, 0);
  EXPECT_LT(after - before, kGrowthKiB) << "KiB";
  EXPECT_EQ(http::size_text(http::kReplyBodyLimit), "256 MiB");

  // The connection was dropped, the client is fine.
  auto next = client.execute(client.request("GET", server_->url("/after")));
  ASSERT_TRUE(next) << next.error().text();

  // A body announced larger than the limit fails the same way, after reading
  // up to the limit.
  server_->script(R"([{"status": 200, "repeat": 200, "body": ")" + std::string(64 << 10, 'x') +
                  R"("}])");
  auto announced = client.execute(client.request("GET", server_->url("/announced")));
  ASSERT_TRUE(announced) << announced.error().text();
  auto length = http::announced_length(announced->headers);
  EXPECT_EQ(length, 200u << 16);
  auto refused = announced->body.read_all(8 << 20, length);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "reading the body from " + server_->url("/announced") +
                                        " failed: the body is larger than the limit of 8 MiB");
}

// Stops the call at its `after`-th poll.
class CountingInterrupter final : public rt::Interrupter {
 public:
  explicit CountingInterrupter(int after) : after_(after) {}
  bool poll() override { return ++polls >= after_; }
  int polls = 0;

 private:
  int after_;
};

TEST_F(HostilePeerTest, AnInterruptedCallAbandonsItsWaitAndSendsNothingMore) {
  server_->set_default(R"({"delay": 20, "status": 200})");
  auto client = test::make_test_client();  // the default 30 s stall limit
  {
    CountingInterrupter stop(3);
    rt::InterruptScope scope(&stop);
    const auto start = Clock::now();
    auto head = client.execute_unmapped(client.request("GET", server_->url("/head")));
    ASSERT_FALSE(head);
    ASSERT_NE(exhausted_of(head.error()), nullptr);
    EXPECT_EQ(exhausted_of(head.error())->retries, 0u);
    EXPECT_EQ(exhausted_of(head.error())->source.text(),
              "request to " + server_->url("/head") + " failed: interrupted by a signal");
    EXPECT_EQ(stop.polls, 3);
    EXPECT_LT(Clock::now() - start, 1s);
    // Raised stays raised for the scope: nothing more is sent.
    EXPECT_FALSE(client.execute(client.request("GET", server_->url("/more"))));
  }
  {
    server_->script(R"([{"status": 200, "body": "abc", "interval": 20}])");
    auto response = client.execute(client.request("GET", server_->url("/body")));
    ASSERT_TRUE(response);
    CountingInterrupter stop(2);
    rt::InterruptScope scope(&stop);
    auto body = response->body.read_all();
    ASSERT_FALSE(body);
    EXPECT_EQ(body.error().text(),
              "reading the body from " + server_->url("/body") + " failed: interrupted by a signal");
  }
  {
    // A retry pause of 10 s, on the real clock.
    server_->set_default(R"({"status": 503})");
    http::RetryConfig retry;
    retry.backoff.init_backoff = 10s;
    auto pool = http::PooledClient::create().value();
    http::HttpClient slow_retries(std::make_shared<http::NoopSigner>(),
                                  std::make_shared<http::PooledRequestService>(pool), pool, retry);
    CountingInterrupter stop(2);
    rt::InterruptScope scope(&stop);
    const auto start = Clock::now();
    auto paused = slow_retries.execute_unmapped(slow_retries.request("GET", server_->url("/p")));
    ASSERT_FALSE(paused);
    ASSERT_NE(exhausted_of(paused.error()), nullptr);
    EXPECT_EQ(paused.error().retry_error()->status(), 503);
    EXPECT_LT(Clock::now() - start, 1s);
  }
  // Only the first request of each case reached the server.
  EXPECT_EQ(server_->requests().size(), 3u);
  // Without an interrupter the client works as before.
  server_->set_default(R"({"status": 200, "body": "ok"})");
  auto after = client.execute(client.request("GET", server_->url("/after")));
  ASSERT_TRUE(after);
}

}  // namespace
