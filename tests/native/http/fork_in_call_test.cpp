// A signal handler that a call's wait runs may fork and return in both
// processes. The child's call fails at once, touching nothing the call
// began (its connection, handles, lock, worker), and the child's next call
// works on connections of its own; the parent's call goes on and gets its
// reply whole. Each wait is tried: the head's, the body's, a retry's pause,
// on a lane and on the worker, and a poll made inside libcurl's body
// callback, which libcurl goes on from in both processes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <expected>
#include <string>
#include <thread>

#include "http/client.hpp"
#include "http/pooled_client.hpp"
#include "platform/child_process.hpp"
#include "platform/runtime/interrupt.hpp"
#include "scripted_server_test.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using ForkInCallTest = test::ScriptedServerTest;

// A handler that forks at the first poll from `at` on, and returns in both
// processes without raising.
class ForkingInterrupter final : public rt::Interrupter {
 public:
  explicit ForkingInterrupter(Clock::duration at) : at_(Clock::now() + at) {}
  bool poll() override {
    if (child_ < 0 && Clock::now() >= at_) {
      std::fflush(nullptr);
      forked_at = Clock::now();
      child_ = ::fork();
    }
    return false;
  }
  bool forked() const { return child_ >= 0; }
  bool in_child() const { return child_ == 0; }
  pid_t child() const { return child_; }
  Clock::time_point forked_at;

 private:
  Clock::time_point at_;
  pid_t child_ = -1;
};

// The whole body of a GET, or the error's text.
std::expected<std::string, std::string> fetch(const http::HttpClient& client,
                                              const std::string& url) {
  auto response = client.execute(client.request("GET", url));
  if (!response) return std::unexpected(response.error().text());
  auto body = response->body.read_all();
  if (!body) return std::unexpected(body.error().text());
  return std::move(*body);
}

// The child's exit code: 0 when its call failed with the fork's words
// within a second of the fork, and its next call (outside the handler's
// scope, as the next call of a program) was served.
template <class T>
int child_verdict(const std::expected<T, std::string>& outcome, Clock::time_point forked_at,
                  const http::HttpClient& client, const std::string& next_url) {
  if (outcome || outcome.error().find("before this process was forked") == std::string::npos) {
    std::fprintf(stderr, "child: %s\n", outcome ? "served" : outcome.error().c_str());
    return 1;
  }
  if (Clock::now() - forked_at > 1s) return 2;
  auto next = fetch(client, next_url);
  if (!next || *next != "served") return 3;
  return 0;
}

enum class Wait { Head, Body, Pause };

struct Case {
  const char* name;
  Wait wait;
  bool lanes;
  std::chrono::milliseconds fork_at;
};

// The server answers after 0.6 s: the head, the body (a byte every 0.1 s
// after the head), or a retry (a 503 first, then a pause of 0.6 s).
constexpr Case kCases[] = {
    {"head on a lane, early", Wait::Head, true, 200ms},
    {"head on a lane, late", Wait::Head, true, 450ms},
    {"head on the worker", Wait::Head, false, 200ms},
    {"body on a lane", Wait::Body, true, 200ms},
    {"body on the worker", Wait::Body, false, 450ms},
    {"retry pause on a lane", Wait::Pause, true, 200ms},
    {"retry pause on the worker", Wait::Pause, false, 450ms},
};

TEST_F(ForkInCallTest, TheChildOfAHandlerFailsAtOnceAndTheParentIsServed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server_->clear();
    server_->set_default(R"({"status": 200, "body": "served"})");
    switch (c.wait) {
      case Wait::Head:
        server_->script(R"([{"status": 200, "body": "served", "delay": 0.6}])");
        break;
      case Wait::Body:
        server_->script(R"([{"status": 200, "body": "served", "interval": 0.1}])");
        break;
      case Wait::Pause:
        server_->script(R"([{"status": 503}])");
        break;
    }
    // The real clock, so that a pause waits (and polls) for real.
    http::RetryConfig retry;
    retry.backoff.init_backoff = 600ms;
    auto pool = http::PooledClient::create({.lanes = c.lanes}).value();
    const http::HttpClient client(std::make_shared<http::NoopSigner>(),
                                  std::make_shared<http::PooledRequestService>(pool), pool,
                                  retry);
    const auto start = Clock::now();
    std::expected<std::string, std::string> outcome;
    ForkingInterrupter forking(c.fork_at);
    {
      rt::InterruptScope scope(&forking);
      outcome = fetch(client, server_->url("/call"));
    }
    if (forking.in_child()) {
      ::_exit(child_verdict(outcome, forking.forked_at, client, server_->url("/next")));
    }
    ASSERT_TRUE(forking.forked());
    EXPECT_EQ(outcome, "served");
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(qb::testing::wait_child(forking.child()), "exit 0");
  }
}

// A reader may poll inside a piece that libcurl's callback hands it (a long
// piece of work on it): a handler forking there leaves the child inside
// libcurl, on the parent's connection. Reading on there would take the
// parent's bytes; the child's transfer ends instead, and the parent reads
// the body whole.
TEST_F(ForkInCallTest, AChildForkedInsideTheBodyCallbackLeavesTheConnectionToItsParent) {
  constexpr std::size_t kSize = std::size_t{8} << 20;
  server_->script(R"([{"status": 200, "body": ")" + std::string(1 << 20, 'a') +
                  R"(", "repeat": 8}])");
  server_->set_default(R"({"status": 200, "body": "served"})");
  auto client = test::make_test_client({.pool = {.stall_limit = 3s}});
  ForkingInterrupter forking(0ms);
  std::expected<bool, std::string> ended;
  std::size_t got = 0;
  {
    rt::InterruptScope scope(&forking);
    auto response = client.execute(client.request("GET", server_->url("/big")));
    ASSERT_TRUE(response);
    auto sink = [&](std::string_view piece) {
      got += piece.size();
      if (!forking.forked()) {
        std::this_thread::sleep_for(rt::kInterruptPollPeriod + 20ms);
        (void)rt::poll_if_due();
      }
      return true;
    };
    auto read = response->body.read_pieces(http::PieceSink(sink));
    if (read) {
      ended = *read;
    } else {
      ended = std::unexpected(read.error().text());
    }
  }
  if (forking.in_child()) {
    ::_exit(child_verdict(ended, forking.forked_at, client, server_->url("/next")));
  }
  ASSERT_TRUE(forking.forked());
  EXPECT_EQ(ended, true);
  EXPECT_EQ(got, kSize);
  EXPECT_EQ(qb::testing::wait_child(forking.child()), "exit 0");
}

}  // namespace
