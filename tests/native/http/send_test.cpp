// Requests as the server sees them: the bearer signer's header, refused
// header values, the request line and body, and connection sharing between
// copies of a client, also across a fork and across the comings and goings
// of a worker's thread, calls that overlap, and bodies that GET and HEAD
// cannot carry.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>

#include "http/client.hpp"
#include "http/pooled_client.hpp"
#include "peer_process.hpp"
#include "platform/runtime/module_runtime.hpp"
#include "runtime/reactor_probe.hpp"
#include "scripted_server_test.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace std::chrono_literals;

using SendTest = test::ScriptedServerTest;

http::HttpClient bearer_client(std::string token) {
  return test::make_test_client(
      {.signer = std::make_shared<http::BearerTokenSigner>(std::move(token))});
}

TEST_F(SendTest, BearerTokenIsSentExactly) {
  struct Case {
    std::string token;
    std::string header;
  };
  const Case cases[] = {
      {"abc", "Bearer abc"},
      {"", "Bearer "},
      {"a\tb", "Bearer a\tb"},
      {"caf\xc3\xa9\x80", "Bearer caf\xc3\xa9\x80"},
  };
  for (const Case& c : cases) {
    auto client = bearer_client(c.token);
    auto response = client.execute(client.request("GET", server_->url("/t")));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, 200);
  }
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(requests[i].header_values("Authorization"),
              std::vector<std::string>{cases[i].header});
  }
}

TEST_F(SendTest, ForbiddenTokenBytesAreRefusedAndNothingIsSent) {
  int before = server_->connections();
  const std::string tokens[] = {"abc\n", "a\rb", std::string("a\0b", 3), "a\x7f"};
  for (const std::string& token : tokens) {
    auto client = bearer_client(token);
    auto response = client.execute(client.request("POST", server_->url("/t")).body("x"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), http::HttpError::Kind::InvalidHeader);
    EXPECT_EQ(response.error().text(),
              "Invalid HTTP header value: builder error: invalid value for header Authorization");
    // The token never shows in texts meant for people.
    EXPECT_EQ(response.error().debug_text().find(token), std::string::npos);

    auto unmapped = client.execute_unmapped(client.request("GET", server_->url("/t")));
    ASSERT_FALSE(unmapped);
    EXPECT_EQ(unmapped.error().kind(), http::UnmappedSendError::Kind::Signer);
  }
  EXPECT_EQ(server_->requests().size(), 0u);
  EXPECT_EQ(server_->connections(), before);
}

TEST_F(SendTest, UrlUserinfoIsNeverSent) {
  // With a token the server sees exactly the bearer value; without one, no
  // Authorization at all. The request line carries only the path.
  const std::string url = "http://user:s3cret@" + server_->url("/u?q=1").substr(7);
  auto plain = test::make_test_client();
  auto bearer = bearer_client("tok");
  for (const auto* client : {&plain, &bearer}) {
    auto response = client->execute(client->request("GET", url));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->url.find("s3cret"), std::string::npos);
  }
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].header_values("Authorization").empty());
  EXPECT_EQ(requests[1].header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
  for (const auto& r : requests) {
    EXPECT_EQ(r.path, "/u?q=1");
    for (const auto& [name, value] : r.headers) {
      EXPECT_EQ(value.find("s3cret"), std::string::npos) << name;
      EXPECT_EQ(value.find("dXNlcjpzM2NyZXQ"), std::string::npos) << name;  // base64 user:s3cret
    }
  }
}

TEST_F(SendTest, BearerAppendsAfterAnExistingAuthorization) {
  auto client = bearer_client("tok");
  auto response = client.execute(
      client.request("GET", server_->url("/t")).header("Authorization", "Basic eA=="));
  ASSERT_TRUE(response);
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].header_values("Authorization"),
            (std::vector<std::string>{"Basic eA==", "Bearer tok"}));
}

TEST_F(SendTest, RequestLineHeadersAndBodyArriveAsBuilt) {
  auto client = test::make_test_client();
  auto response = client.execute(client.request("PATCH", server_->url("/a/b?x=1&y=%20"))
                                     .header("Content-Type", "application/json")
                                     .header("X-Two", "1")
                                     .header("X-Two", "2")
                                     .body(std::string("{\"k\":\0}", 7)));
  ASSERT_TRUE(response) << response.error().text();
  auto post =
      client.execute(client.request("POST", server_->url("/p")).body(std::string(300000, 'z')));
  ASSERT_TRUE(post) << post.error().text();
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].method, "PATCH");
  EXPECT_EQ(requests[0].path, "/a/b?x=1&y=%20");
  EXPECT_EQ(requests[0].body, std::string("{\"k\":\0}", 7));
  EXPECT_EQ(requests[0].header_values("X-Two"), (std::vector<std::string>{"1", "2"}));
  EXPECT_EQ(requests[0].header_values("Content-Type"),
            std::vector<std::string>{"application/json"});
  EXPECT_TRUE(requests[0].header_values("Authorization").empty());
  // A large body goes out at once: no Expect: 100-continue, no invented type.
  EXPECT_EQ(requests[1].body.size(), 300000u);
  EXPECT_TRUE(requests[1].header_values("Expect").empty());
  EXPECT_TRUE(requests[1].header_values("Content-Type").empty());
}

// Calls one after the other from one thread reuse one libcurl handle and
// one connection: none may inherit the method, body or headers of the call
// before it.
TEST_F(SendTest, EachCallOnAReusedConnectionSendsOnlyItsOwnUrlMethodBodyAndHeaders) {
  struct Case {
    const char* path;  // a call to the previous call's URL is sent to it as well
    const char* method;
    const char* body;  // null: none
    const char* header;  // "X-Name" sent with value "1"; null: none
    const char* content_length;  // expected; null: absent
  };
  const Case cases[] = {
      {"/a", "POST", "abc", "X-First", "3"},  {"/a", "GET", nullptr, nullptr, nullptr},
      {"/b", "HEAD", nullptr, nullptr, nullptr}, {"/b", "GET", nullptr, "X-Fourth", nullptr},
      {"/a", "PUT", nullptr, nullptr, "0"},   {"/c?q=1", "DELETE", nullptr, nullptr, nullptr},
      {"/c?q=1", "PATCH", "p", "X-First", "1"}, {"/a", "HEAD", nullptr, "X-First", nullptr},
      {"/a", "POST", nullptr, nullptr, "0"},  {"/b", "GET", nullptr, nullptr, nullptr},
      {"/b", "GET", nullptr, nullptr, nullptr},
  };
  auto client = test::make_test_client();
  for (const Case& c : cases) {
    auto builder = client.request(c.method, server_->url(c.path));
    if (c.header != nullptr) builder.header(c.header, "1");
    if (c.body != nullptr) builder.header("Content-Type", "text/plain").body(std::string(c.body));
    auto response = client.execute(std::move(builder));
    ASSERT_TRUE(response) << c.method << ": " << response.error().text();
    EXPECT_EQ(response->url, server_->url(c.path));
    ASSERT_TRUE(response->body.read_all()) << c.method;
  }
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const auto& r = requests[i];
    SCOPED_TRACE(std::to_string(i) + " " + c.method + " " + c.path);
    EXPECT_EQ(r.method, c.method);
    EXPECT_EQ(r.path, c.path);
    EXPECT_EQ(r.body, c.body != nullptr ? c.body : "");
    EXPECT_EQ(r.header_values("Content-Length"),
              c.content_length != nullptr ? std::vector<std::string>{c.content_length}
                                          : std::vector<std::string>{});
    EXPECT_TRUE(r.header_values("Transfer-Encoding").empty());
    EXPECT_EQ(r.header_values("Content-Type").size(), c.body != nullptr ? 1u : 0u);
    for (const char* name : {"X-First", "X-Fourth"}) {
      const bool own = c.header != nullptr && std::string(c.header) == name;
      EXPECT_EQ(r.header_values(name).size(), own ? 1u : 0u) << name;
    }
    EXPECT_EQ(r.connection, requests[0].connection);
  }
}

TEST_F(SendTest, StatusLinesGiveTheirCodeAndVersionAndInterimHeadsAreDropped) {
  struct Case {
    const char* reply;  // the server's bytes, as they are
    int status;
    const char* version;
  };
  const Case cases[] = {
      {"HTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\n"
       "HTTP/1.1 200 OK\r\nX-B: 1\r\nContent-Length: 2\r\n\r\nok",
       200, "HTTP/1.1"},
      {"HTTP/1.0 202 Accepted\r\nX-B: 1\r\nContent-Length: 2\r\n\r\nok", 202, "HTTP/1.0"},
      {"HTTP/1.1 201\r\nX-B: 1\r\nContent-Length: 2\r\n\r\nok", 201, "HTTP/1.1"},
  };
  auto client = test::make_test_client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    server_->clear();
    std::string reply = R"({"fault": "raw", "body": ")";
    for (const char* p = c.reply; *p != '\0'; ++p) {
      if (*p == '\r') reply += "\\r";
      else if (*p == '\n') reply += "\\n";
      else reply += *p;
    }
    server_->script("[" + reply + R"("}])");
    auto response = client.execute(client.request("GET", server_->url("/s")));
    ASSERT_TRUE(response) << response.error().text();
    EXPECT_EQ(response->status, c.status);
    EXPECT_EQ(response->version, c.version);
    std::vector<std::string> names;
    for (const auto& h : response->headers) names.push_back(h.name);
    EXPECT_EQ(names, (std::vector<std::string>{"X-B", "Content-Length"}));
    EXPECT_EQ(response->body.read_all().value(), "ok");
  }
}

TEST_F(SendTest, ResponseHeadAndBodyAreHandedBack) {
  server_->script(R"([{"status": 201, "headers": [["X-A", "1"], ["X-A", "2"]], "body": "hello"}])");
  auto client = test::make_test_client();
  auto response = client.execute(client.request("GET", server_->url("/r")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 201);
  EXPECT_EQ(response->version, "HTTP/1.1");
  int count = 0;
  for (auto& h : response->headers) count += h.name == "X-A";
  EXPECT_EQ(count, 2);
  EXPECT_EQ(response->body.read_all().value(), "hello");
}

TEST_F(SendTest, CopiesShareOneConnectionAndTwoClientsUseTwo) {
  int before = server_->connections();
  auto first = test::make_test_client();
  auto copy = first;
  for (int i = 0; i < 3; ++i) {
    for (auto* c : {&first, &copy}) {
      auto r = c->execute(c->request("GET", server_->url("/c")));
      ASSERT_TRUE(r);
      ASSERT_TRUE(r->body.read_all());
    }
  }
  // Copies used from two threads at once still share the pool.
  std::thread a([&] { ASSERT_TRUE(first.execute(first.request("GET", server_->url("/c")))); });
  a.join();
  EXPECT_EQ(server_->connections(), before + 1);

  auto second = test::make_test_client();
  auto r = second.execute(second.request("GET", server_->url("/c")));
  ASSERT_TRUE(r);
  ASSERT_TRUE(r->body.read_all());
  EXPECT_EQ(server_->connections(), before + 2);
}

TEST_F(SendTest, AForkedChildOpensItsOwnConnectionWhileTheParentKeepsItsOwn) {
  auto client = test::make_test_client();
  auto copy = client;
  auto fetch = [](const http::HttpClient& c, const std::string& url) {
    auto r = c.execute(c.request("GET", url));
    return r && r->status == 200 && r->body.read_all().has_value();
  };
  ASSERT_TRUE(fetch(client, server_->url("/parent/1")));
  pid_t child = ::fork();
  if (child == 0) {
    // Both copies: they must share the child's one new pool.
    bool ok = fetch(client, server_->url("/child/1")) && fetch(copy, server_->url("/child/2")) &&
              fetch(client, server_->url("/child/3"));
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fetch(copy, server_->url("/parent/2")));
  ASSERT_TRUE(fetch(client, server_->url("/parent/3")));

  std::map<std::string, int> connection;
  for (const auto& r : server_->requests()) connection[r.path] = r.connection;
  ASSERT_EQ(connection.size(), 6u);
  EXPECT_EQ(connection["/parent/2"], connection["/parent/1"]);
  EXPECT_EQ(connection["/parent/3"], connection["/parent/1"]);
  EXPECT_NE(connection["/child/1"], connection["/parent/1"]);
  EXPECT_EQ(connection["/child/2"], connection["/child/1"]);
  EXPECT_EQ(connection["/child/3"], connection["/child/1"]);
}

TEST_F(SendTest, AResponseBegunBeforeAForkFailsInTheChildAndCompletesInTheParent) {
  // 16 MiB: far more than the worker buffers before it waits for the reader.
  server_->script(R"([{"status": 200, "body": ")" + std::string(1 << 20, 'a') +
                  R"(", "repeat": 16}])");
  auto client = test::make_test_client();
  auto response = client.execute(client.request("GET", server_->url("/big")));
  ASSERT_TRUE(response);
  pid_t child = ::fork();
  if (child == 0) {
    ::alarm(10);  // a child waiting for the parent's worker ends here
    auto body = response->body.read_all();
    ::_exit(!body && body.error().text().find("forked") != std::string::npos ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  auto body = response->body.read_all();
  ASSERT_TRUE(body) << body.error().text();
  EXPECT_EQ(body->size(), std::size_t{16} << 20);
}

// Through the pool's worker: its thread ends once idle while the pool keeps
// its connection, and the next call starts one again and goes out on that
// connection. A body the server holds back past the idle limit (a byte each
// 100 ms) keeps the thread: the transfer is under way even while no byte
// moves.
TEST_F(SendTest, AWorkerThreadEndsWhenIdleAndThePoolKeepsItsConnection) {
  auto runtime = rt::ModuleRuntime::create({.worker_threads = 1, .idle_limit = 50ms}).value();
  rt::Reactor& reactor = runtime->pick_reactor();
  auto client = test::make_test_client({.pool = {.stall_limit = 5s, .lanes = false}});
  auto fetch = [&](const std::string& path) {
    return runtime->block_on([&]() -> std::string {
      auto r = client.execute(client.request("GET", server_->url(path)));
      if (!r) return r.error().text();
      auto body = r->body.read_all();
      return body ? *body : body.error().text();
    });
  };
  const int before = server_->connections();
  EXPECT_EQ(fetch("/1"), "ok");
  ASSERT_TRUE(qb::testing::thread_ends(qb::testing::reactor_thread(reactor)));
  const auto started = reactor.threads_started();
  EXPECT_EQ(fetch("/2"), "ok");
  EXPECT_EQ(reactor.threads_started(), started + 1);

  server_->script(R"([{"status": 200, "body": "slow", "interval": 0.1}])");
  EXPECT_EQ(fetch("/3"), "slow");

  EXPECT_EQ(server_->connections(), before + 1);
  std::map<std::string, int> connection;
  for (const auto& r : server_->requests()) connection[r.path] = r.connection;
  EXPECT_EQ(connection["/2"], connection["/1"]);
  EXPECT_EQ(connection["/3"], connection["/1"]);
}

// Plain HTTP/1.1 never multiplexes: a call that finds the pool's connection
// busy opens another instead of queueing behind the slow one.
TEST_F(SendTest, TwoSlowCallsOnOneClientOverlap) {
  server_->script(R"([{"status": 200, "body": "slow", "delay": 1, "times": 2}])");
  auto client = test::make_test_client();
  int before = server_->connections();
  auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> threads;
  for (int i = 0; i < 2; ++i) {
    threads.emplace_back([&] {
      auto r = client.execute(client.request("GET", server_->url("/slow")));
      ASSERT_TRUE(r) << r.error().text();
      EXPECT_EQ(r->body.read_all().value(), "slow");
    });
  }
  for (auto& t : threads) t.join();
  // Each is held 1 s: one after the other would take 2 s.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1800));
  EXPECT_EQ(server_->connections(), before + 2);
}

// libcurl sends a request with a body as POST unless told otherwise: a GET
// or HEAD with a body is refused, by the builder and by the pool itself for
// a request assembled by hand, and nothing is sent.
TEST_F(SendTest, GetAndHeadWithABodyAreRefused) {
  auto client = test::make_test_client();
  auto pool = http::PooledClient::create();
  ASSERT_TRUE(pool);
  for (const char* method : {"GET", "HEAD"}) {
    auto built = client.execute(client.request(method, server_->url("/b")).body(std::string("x")));
    ASSERT_FALSE(built) << method;
    EXPECT_EQ(built.error().kind(), http::HttpError::Kind::InvalidRequest) << method;
    EXPECT_NE(built.error().text().find("cannot carry a body"), std::string::npos)
        << built.error().text();

    auto url = url::parse_url(server_->url("/b"));
    ASSERT_TRUE(url);
    http::Request raw{method, *url, {}, std::make_shared<const std::string>("x")};
    auto sent = pool->send(raw);
    ASSERT_FALSE(sent) << method;
    EXPECT_NE(sent.error().text().find("cannot carry a body"), std::string::npos)
        << sent.error().text();
  }
  EXPECT_TRUE(server_->requests().empty());
}

TEST_F(SendTest, UnsendableUrlsAreRefused) {
  auto client = test::make_test_client();
  for (const char* url : {"file:///etc/passwd", "not a url", "ftp://127.0.0.1/x"}) {
    auto response = client.execute(client.request("GET", url));
    ASSERT_FALSE(response) << url;
    EXPECT_EQ(response.error().kind(), http::HttpError::Kind::InvalidRequest) << url;
  }
}

}  // namespace
