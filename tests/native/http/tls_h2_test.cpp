// TLS and HTTP/2 against nginx with a trustme certificate authority.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <barrier>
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
  static http::HttpClient client_trusting(const char* ca_file) {
    if (ca_file != nullptr) {
      ::setenv("SSL_CERT_FILE", ca_file, 1);
    } else {
      ::unsetenv("SSL_CERT_FILE");
    }
    test::TestClientOptions options;
    options.retry.max_retries = 1;
    auto client = test::make_test_client(options);
    ::unsetenv("SSL_CERT_FILE");
    return client;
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

TEST_F(TlsTest, ConcurrentRequestsShareOneHttp2Connection) {
  auto client = client_trusting(nginx_->ca_file().c_str());
  constexpr int kThreads = 6;
  std::barrier start(kThreads);
  std::vector<std::string> connections(kThreads);
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) {
    threads.emplace_back([&, i] {
      auto copy = client;
      start.arrive_and_wait();
      auto response = copy.execute(copy.request("GET", nginx_->url("/files/blob")));
      ASSERT_TRUE(response) << response.error().text();
      EXPECT_EQ(response->version, "HTTP/2");
      EXPECT_EQ(response->body.read_all().value().size(), 256u * 1024);
      connections[i] = http::find_header(response->headers, "x-connection")->value;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(std::set<std::string>(connections.begin(), connections.end()).size(), 1u);
}

}  // namespace
