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
#include <functional>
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

// A handler that forks at the first poll once armed (from the start, or
// at `at` after its making), and returns in both processes without raising.
class ForkingInterrupter final : public rt::Interrupter {
 public:
  ForkingInterrupter() = default;
  explicit ForkingInterrupter(Clock::duration at) : at_(Clock::now() + at) {}
  void arm() { at_ = Clock::now(); }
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
  Clock::time_point at_ = Clock::time_point::max();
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

enum class Wait { Head, Body, Pause, Lane };

struct Case {
  const char* name;
  Wait wait;
  bool lanes;
  std::chrono::milliseconds fork_at;
};

// The server answers after 0.6 s: the head, the body (a byte every 0.1 s
// after the head), a retry (a 503 first, then a pause of 0.6 s), or the
// call of another thread holding the pool's one connection, which the call
// waits for.
constexpr Case kCases[] = {
    {"head on a lane, early", Wait::Head, true, 200ms},
    {"head on a lane, late", Wait::Head, true, 450ms},
    {"head on the worker", Wait::Head, false, 200ms},
    {"body on a lane", Wait::Body, true, 200ms},
    {"body on the worker", Wait::Body, false, 450ms},
    {"retry pause on a lane", Wait::Pause, true, 200ms},
    {"retry pause on the worker", Wait::Pause, false, 450ms},
    {"the wait for a lane", Wait::Lane, true, 200ms},
};

TEST_F(ForkInCallTest, TheChildOfAHandlerFailsAtOnceAndTheParentIsServed) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    server_->clear();
    server_->set_default(R"({"status": 200, "body": "served"})");
    switch (c.wait) {
      case Wait::Head:
      case Wait::Lane:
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
    auto pool =
        http::PooledClient::create(
            {.max_host_connections = c.wait == Wait::Lane ? 1u : 32u, .lanes = c.lanes})
            .value();
    const http::HttpClient client(std::make_shared<http::NoopSigner>(),
                                  std::make_shared<http::PooledRequestService>(pool), pool,
                                  retry);
    const auto start = Clock::now();
    std::thread holder;
    if (c.wait == Wait::Lane) {
      holder = std::thread([&] { EXPECT_EQ(fetch(client, server_->url("/hold")), "served"); });
      while (server_->requests().empty()) std::this_thread::sleep_for(5ms);
    }
    std::expected<std::string, std::string> outcome;
    ForkingInterrupter forking(c.fork_at);
    {
      rt::InterruptScope scope(&forking);
      outcome = fetch(client, server_->url("/call"));
    }
    if (forking.in_child()) {
      ::_exit(child_verdict(outcome, forking.forked_at, client, server_->url("/next")));
    }
    if (holder.joinable()) holder.join();
    ASSERT_TRUE(forking.forked());
    EXPECT_EQ(outcome, "served");
    EXPECT_LT(Clock::now() - start, 5s);
    EXPECT_EQ(qb::testing::wait_child(forking.child()), "exit 0");
  }
}

// A reader may poll inside a piece that libcurl's callback hands it (a long
// piece of work on it): a handler forking there leaves the child inside
// libcurl, on the parent's connection. Reading on there would take the
// parent's bytes; ending the transfer there would, over TLS, send the
// parent's connection an alert or a frame of the child's. The child's
// transfer ends on sockets that lead nowhere; the parent reads the body
// whole and its connection serves its next call.
TEST_F(ForkInCallTest, AChildForkedInsideTheBodyCallbackLeavesTheConnectionToItsParent) {
  server_->set_default(R"({"status": 200, "body": "served"})");
  test::TlsNginx nginx;
  struct Peer {
    const char* name;
    std::string url;
    std::size_t size;
    std::string script;                 // the scripted server's big reply
    // Connections accepted so far. Between two counts one more is opened
    // by other than the parent: the child's own next call to the scripted
    // server, or the count's own query to nginx.
    std::function<long()> connections;
  };
  const Peer peers[] = {
      {"HTTP/1.1", server_->url("/big"), std::size_t{8} << 20,
       R"([{"status": 200, "body": ")" + std::string(1 << 20, 'a') + R"(", "repeat": 8}])",
       [] { return long{server_->connections()}; }},
      {"HTTP/2 over TLS", nginx.url("/files/blob"), std::size_t{256} << 10, "", [&] {
         ::setenv("SSL_CERT_FILE", nginx.ca_file().c_str(), 1);
         auto status = test::make_test_client();
         ::unsetenv("SSL_CERT_FILE");
         auto response = status.execute(status.request("GET", nginx.url("/status")));
         const std::string text = response.value().body.read_all().value();
         return std::stol(text.substr(text.find("requests\n") + 9));
       }},
  };
  for (const Peer& peer : peers) {
    SCOPED_TRACE(peer.name);
    ::setenv("SSL_CERT_FILE", nginx.ca_file().c_str(), 1);
    auto client = test::make_test_client({.pool = {.stall_limit = 3s}});
    ::unsetenv("SSL_CERT_FILE");
    // A first call opens the connection that the others reuse.
    ASSERT_TRUE(fetch(client, peer.url));
    if (!peer.script.empty()) server_->script(peer.script);
    const long opened = peer.connections();
    ForkingInterrupter forking;
    std::expected<bool, std::string> ended;
    std::size_t got = 0;
    int pieces = 0;
    {
      rt::InterruptScope scope(&forking);
      auto response = client.execute(client.request("GET", peer.url));
      ASSERT_TRUE(response);
      // From the second piece on: the first may be bytes that came with the
      // head, handed over outside libcurl.
      auto sink = [&](std::string_view piece) {
        got += piece.size();
        if (!forking.forked() && ++pieces > 1) {
          std::this_thread::sleep_for(rt::kInterruptPollPeriod + 20ms);
          forking.arm();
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
    EXPECT_EQ(got, peer.size);
    EXPECT_EQ(qb::testing::wait_child(forking.child()), "exit 0");
    auto next = fetch(client, peer.url);
    EXPECT_TRUE(next) << next.error();
    EXPECT_EQ(peer.connections(), opened + 1) << "the parent's connection was spoilt";
  }
}

}  // namespace
