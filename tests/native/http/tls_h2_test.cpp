// TLS and HTTP/2 against nginx with a trustme certificate authority.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <barrier>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

#include "peer_process.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;

class TlsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { nginx_ = new test::TlsNginx(); }
  static void TearDownTestSuite() {
    delete nginx_;
    nginx_ = nullptr;
  }
  // The CA variables are read when a client is made.
  static http::HttpClient client_trusting(const char* ca_file, http::PoolSettings pool = {}) {
    if (ca_file != nullptr) {
      ::setenv("SSL_CERT_FILE", ca_file, 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    test::TestClientOptions options;
    options.retry.max_retries = 1;
    options.pool = pool;
    auto client = test::make_test_client(options);
    ::unsetenv("SSL_CERT_FILE");
    return client;
  }

  static http::HttpClient client_bounded(std::size_t max_host_connections) {
    http::PoolSettings pool;
    pool.max_host_connections = max_host_connections;
    return client_trusting(nginx_->ca_file().c_str(), pool);
  }

  // Connections nginx has accepted so far, asked over a pool of its own (so
  // the count includes the asking one).
  static long accepted() {
    auto client = client_trusting(nginx_->ca_file().c_str());
    auto response = client.execute(client.request("GET", nginx_->url("/status")));
    if (!response) throw std::runtime_error(response.error().text());
    // "Active connections: N \nserver accepts handled requests\n A H R \n..."
    const std::string text = response->body.read_all().value();
    return std::stol(text.substr(text.find("requests\n") + 9));
  }

  // Runs `calls` on `threads` threads at once, each on its own copy of
  // `client`; the time from the start to the last one's end.
  static std::chrono::duration<double> in_threads(
      const http::HttpClient& client, int threads,
      const std::function<void(http::HttpClient&, int)>& calls) {
    std::barrier start(threads + 1);
    std::vector<std::thread> running;
    for (int i = 0; i < threads; ++i) {
      running.emplace_back([&, i] {
        auto copy = client;
        start.arrive_and_wait();
        calls(copy, i);
      });
    }
    start.arrive_and_wait();
    const auto began = std::chrono::steady_clock::now();
    for (auto& t : running) t.join();
    return std::chrono::steady_clock::now() - began;
  }

  static void get_whole(http::HttpClient& client, std::string_view path) {
    auto response = client.execute(client.request("GET", nginx_->url(path)));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->version, "HTTP/2");
    EXPECT_EQ(response->body.read_all().value().size(), 256u * 1024);
  }

  static test::TlsNginx* nginx_;
};

test::TlsNginx* TlsTest::nginx_ = nullptr;

TEST_F(TlsTest, TrustComesFromSslCertFile) {
  auto trusting = client_trusting(nginx_->ca_file().c_str());
  auto response = trusting.execute(trusting.request("GET", nginx_->url("/hello")));
  ASSERT_TRUE(response) << response.error().text();
  EXPECT_EQ(response->version, "HTTP/2");
  EXPECT_EQ(response->body.read_all().value(), "hello HTTP/2.0");

  auto untrusting = client_trusting(nullptr);
  auto refused = untrusting.execute_unmapped(untrusting.request("GET", nginx_->url("/hello")));
  ASSERT_FALSE(refused);
  auto* exhausted = refused.error().retry_error()->get_if<http::RetryError::RetriesExhausted>();
  ASSERT_NE(exhausted, nullptr);
  EXPECT_EQ(exhausted->source.failure_class(), http::FailureClass::Connect);
}

TEST_F(TlsTest, ConnectionsToAHostStayWithinThePoolBound) {
  // Eight threads mixing downloads, small GETs and POSTs, some responses
  // dropped unread, on a pool bounded to two connections: every call is
  // served, on no more than two connections.
  auto client = client_bounded(2);
  const long before = accepted();
  in_threads(client, 8, [](http::HttpClient& c, int thread) {
    for (int i = 0; i < 6; ++i) {
      switch ((thread + i) % 3) {
        case 0: get_whole(c, "/files/blob"); break;
        case 1: {
          auto response = c.execute(c.request("POST", nginx_->url("/hello")).body("x"));
          ASSERT_TRUE(response) << response.error().text();
          EXPECT_EQ(response->body.read_all().value(), "hello HTTP/2.0");
          break;
        }
        default: {
          auto dropped = c.execute(c.request("GET", nginx_->url("/files/blob")));
          ASSERT_TRUE(dropped) << dropped.error().text();
        }
      }
    }
  });
  const long opened = accepted() - before - 1;
  EXPECT_GE(opened, 1);
  EXPECT_LE(opened, 2);
}

TEST_F(TlsTest, ANewConnectionResumesTheSessionOfAnother) {
  auto client = client_bounded(4);
  struct Served {
    http::Response response;
    std::string connection;
    std::string session_reused;  // "r" or "."
  };
  auto get = [&](std::string_view path) {
    auto response = client.execute(client.request("GET", nginx_->url(path)));
    if (!response) throw std::runtime_error(response.error().text());
    std::string connection = http::find_header(response->headers, "x-connection")->value;
    std::string reused = http::find_header(response->headers, "x-session-reused")->value;
    return Served{std::move(*response), std::move(connection), std::move(reused)};
  };
  const std::string first = [&] {
    Served served = get("/hello");
    EXPECT_EQ(served.session_reused, ".");  // a full handshake
    return served.connection;
  }();  // read to its end and let go
  // The first connection busy, the next call opens a second one, which
  // resumes the session the first one got.
  Served held = get("/files/blob");
  EXPECT_EQ(held.connection, first);
  Served second = get("/hello");
  EXPECT_NE(second.connection, first);
  EXPECT_EQ(second.session_reused, "r");
}

TEST_F(TlsTest, HeldCallsOverlapAndCallsPastTheBoundWait) {
  // The server holds each call about a second. Two calls on one client
  // overlap; on a client bounded to one connection the second waits for the
  // first (and does not fail for it).
  auto client = client_bounded(32);
  const auto one = in_threads(client, 1, [](http::HttpClient& c, int) { get_whole(c, "/held/blob"); });
  ASSERT_GT(one.count(), 0.5);
  const auto two = in_threads(client, 2, [](http::HttpClient& c, int) { get_whole(c, "/held/blob"); });
  EXPECT_LT(two.count(), 1.5 * one.count());

  auto single = client_bounded(1);
  const auto queued = in_threads(single, 2, [](http::HttpClient& c, int) { get_whole(c, "/held/blob"); });
  EXPECT_GT(queued.count(), 1.7 * one.count());
}

}  // namespace
