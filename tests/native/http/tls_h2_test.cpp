// TLS and HTTP/2 against nginx with a trustme certificate authority.
#include <gtest/gtest.h>
#include <sched.h>
#include <stdlib.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <barrier>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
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

// A directory holding `ca_file` under its subject-hash name, as libcurl's
// CAPATH wants it.
std::string hashed_dir(const std::string& ca_file) {
  std::string dir = test::make_temp_dir();
  std::filesystem::copy_file(ca_file, dir + "/ca.pem");
  test::run_or_throw({"openssl", "rehash", dir});
  return dir;
}

struct RootsCase {
  std::optional<std::string> file;  // SSL_CERT_FILE; nullopt: unset
  std::optional<std::string> dir;   // SSL_CERT_DIR
  bool trusted;

  std::string describe() const {
    return "SSL_CERT_FILE=" + file.value_or("(unset)") + " SSL_CERT_DIR=" + dir.value_or("(unset)");
  }
};

// Runs the cases in a child process whose /etc/ssl/certs (the system's
// bundle and directory) is `store`: each case's client made under its
// variables, then every client called again in reverse order. One letter per
// call, 't' trusted or 'r' refused; nullopt when the child cannot have a
// mount namespace of its own.
std::optional<std::string> outcomes_with_store(const std::string& store,
                                               const std::vector<RootsCase>& cases,
                                               const std::string& url) {
  int out[2];
  if (::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    // The namespace the tests run in already keeps its mounts to itself
    // (in a chroot "/" is no mount point, and this may fail harmlessly).
    const bool isolated = ::unshare(CLONE_NEWNS) == 0;
    if (isolated) ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (!isolated || ::mount(store.c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) != 0) {
      ::_exit(3);
    }
    auto set = [](const char* name, const std::optional<std::string>& value) {
      value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    };
    std::vector<http::HttpClient> clients;
    auto call = [&](http::HttpClient& client) {
      const char outcome = client.execute(client.request("GET", url)) ? 't' : 'r';
      if (::write(out[1], &outcome, 1) != 1) ::_exit(4);
    };
    for (const RootsCase& c : cases) {
      set("SSL_CERT_FILE", c.file);
      set("SSL_CERT_DIR", c.dir);
      test::TestClientOptions options;
      options.retry.max_retries = 0;
      call(clients.emplace_back(test::make_test_client(options)));
    }
    ::unsetenv("SSL_CERT_FILE");
    ::unsetenv("SSL_CERT_DIR");
    for (auto c = clients.rbegin(); c != clients.rend(); ++c) call(*c);
    ::_exit(0);
  }
  ::close(out[1]);
  std::string outcomes;
  char buffer[64];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) outcomes.append(buffer, n);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 3) return std::nullopt;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  return outcomes;
}

TEST_F(TlsTest, EitherCertificateVariableReplacesTheSystemRoots) {
  // The system store trusts the server's CA (b) alone; a is another CA.
  const std::string other = test::make_temp_dir();
  test::run_or_throw({"python3.14", test::source_dir() + "/tests/peers/make_tls_certs.py", other});
  const std::string a_file = other + "/ca.pem", b_file = nginx_->ca_file();
  const std::string a_dir = hashed_dir(a_file), b_dir = hashed_dir(b_file);
  const std::string store = hashed_dir(b_file);
  std::filesystem::copy_file(b_file, store + "/ca-certificates.crt");

  const std::vector<RootsCase> cases = {
      {{}, {}, true},         // neither: the system's roots
      {a_file, {}, false},    // a file alone: its roots only
      {b_file, {}, true},     //
      {{}, a_dir, false},     // a directory alone: its roots only
      {{}, b_dir, true},      //
      {a_file, b_dir, true},  // both: the roots of either
      {b_file, a_dir, true},  //
      {"", {}, true},         // empty counts as unset
      {"", b_dir, true},      //
      {a_file, "", false},    //
      {"", a_dir, false},     //
  };
  const auto outcomes = outcomes_with_store(store, cases, nginx_->url("/hello"));
  for (const std::string& dir : {other, a_dir, b_dir, store}) {
    test::run_or_throw({"rm", "-rf", dir});
  }
  if (!outcomes) GTEST_SKIP() << "no mount namespace of its own for a child";
  ASSERT_EQ(outcomes->size(), 2 * cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const char expected = cases[i].trusted ? 't' : 'r';
    EXPECT_EQ((*outcomes)[i], expected) << cases[i].describe();
    // Called again after every other pool: none took another's roots or sessions.
    EXPECT_EQ((*outcomes)[2 * cases.size() - 1 - i], expected) << "again: " << cases[i].describe();
  }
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
  // One hold more than a call alone (whose handshake both include, and
  // which a loaded machine or a sanitizer makes long): overlapping calls
  // would add next to nothing.
  EXPECT_GT(queued.count() - one.count(), 0.5);
}

}  // namespace
