// The retry loop and the classification, against the scripted server (and a
// scripted request service where the pooled client cannot produce the case).
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "http/backoff.hpp"
#include "http/client.hpp"
#include "http/error_body.hpp"
#include "peer_process.hpp"
#include "scripted_server_test.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace std::chrono_literals;
using Kind = http::HttpError::Kind;

using RetryTest = test::ScriptedServerTest;

TEST_F(RetryTest, ServerErrorEveryTimeUsesTheWholeBudget) {
  server_->set_default(R"({"status": 503, "body": "busy"})");
  test::ScopedLogCapture log;
  std::shared_ptr<test::FakeClock> clock;
  // The client's time comes from a FakeClock handed back through `clock`, and the retry text's
  // elapsed time ("in 1s") is measured on it.
  auto client = test::make_test_client({}, &clock);
  // execute_unmapped hands back the retry loop's own RetryError; execute, used further down, maps
  // it to an HttpError Kind while keeping the RetryError reachable through retry_error().
  auto response = client.execute_unmapped(client.request("GET", server_->url("/busy")));
  ASSERT_FALSE(response);
  const http::RetryError* retry = response.error().retry_error();
  ASSERT_NE(retry, nullptr);
  auto* exhausted = retry->get_if<http::RetryError::RetriesExhausted>();
  ASSERT_NE(exhausted, nullptr);
  // `retries` counts retries, not attempts: ten retries after the first try make the eleven
  // requests the server records below.
  EXPECT_EQ(exhausted->retries, 10u);
  EXPECT_EQ(exhausted->max_retries, 10u);
  EXPECT_EQ(exhausted->source.status(), 503);
  // The last reply stays reachable, status and body.
  EXPECT_EQ(retry->status(), 503);
  EXPECT_EQ(retry->reply_body(), "busy");
  EXPECT_EQ(server_->requests().size(), 11u);

  const std::string status_error =
      "HTTP status server error (503 Service Unavailable) for url (" + server_->url("/busy") + ")";
  auto messages = log->messages();
  // One log line per retry and none for the first attempt, so ten lines for eleven requests.
  ASSERT_EQ(messages.size(), 10u);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(messages[i], "Encountered server error, backing off for 0.1 seconds, retry " +
                               std::to_string(i + 1) + " of 10: " + status_error);
  }
  EXPECT_EQ(log->targets()[0], "quillbrook_http::retry");
  // Ten pauses of 100 ms on the fake clock.
  EXPECT_EQ(retry->text(), "Error after 10 retries in 1s, max_retries:10, retry_timeout:180s, "
                           "source:" + status_error);

  // A 500 whose body is JSON with an error_code still maps to Kind::Generic; the body comes back
  // byte for byte through reply_body() and does not appear in the error text.
  server_->set_default(
      R"({"status": 500, "body": "{\"error_code\":\"INTERNAL_ERROR\",\"message\":\"boom\"}"})");
  auto classified = client.execute(client.request("GET", server_->url("/busy")));
  ASSERT_FALSE(classified);
  EXPECT_EQ(classified.error().kind(), Kind::Generic);
  const http::RetryError* source = classified.error().retry_error();
  ASSERT_NE(source, nullptr);
  ASSERT_NE(source->get_if<http::RetryError::RetriesExhausted>(), nullptr);
  EXPECT_EQ(source->status(), 500);
  EXPECT_EQ(source->reply_body(), R"({"error_code":"INTERNAL_ERROR","message":"boom"})");
  EXPECT_TRUE(source->text().ends_with(
      "source:HTTP status server error (500 Internal Server Error) for url (" +
      server_->url("/busy") + ")"));
}

// Each client status ends the loop after one request with no log line. The body travels
// base64-encoded so that invalid UTF-8 bytes can pass through the JSON command line, and an empty
// body is shown as "No Body". 304, 302 without Location and the unknown 499 take the same path.
TEST_F(RetryTest, ClientErrorsEndAfterOneAttemptWithTheirBody) {
  struct Case {
    int status;
    std::string body_b64;
    Kind kind;
    std::string text;
  };
  const Case cases[] = {
      {404, "YWJj", Kind::NotFound,
       "Object not found: Client error with status 404 Not Found: abc"},
      {409, "", Kind::AlreadyExists,
       "Object at location already exists: Client error with status 409 Conflict: No Body"},
      // "ok\xff\xc3" : invalid sequences become U+FFFD each.
      {400, "b2v/ww==", Kind::Generic,
       "Generic error: Client error with status 400 Bad Request: ok\xEF\xBF\xBD\xEF\xBF\xBD"},
      {412, "", Kind::Precondition,
       "Request precondition failure: Client error with status 412 Precondition Failed: No Body"},
      {403, "", Kind::PermissionDenied,
       "The operation lacked the necessary privileges to complete: Client error with status 403 "
       "Forbidden: No Body"},
      {401, "", Kind::Unauthenticated,
       "The operation lacked valid authentication credentials: Client error with status 401 "
       "Unauthorized: No Body"},
      {405, "", Kind::Generic,
       "Generic error: Client error with status 405 Method Not Allowed: No Body"},
      {422, "", Kind::Generic,
       "Generic error: Client error with status 422 Unprocessable Content: No Body"},
      {429, "", Kind::Generic,
       "Generic error: Client error with status 429 Too Many Requests: No Body"},
      {304, "", Kind::NotModified,
       "Object not modified: Client error with status 304 Not Modified: No Body"},
      {302, "", Kind::Generic,
       "Generic error: Received redirect without LOCATION, this normally indicates an incorrectly "
       "configured region"},
      {499, "", Kind::Generic,
       "Generic error: Client error with status 499 <unknown status code>: No Body"},
  };
  test::ScopedLogCapture log;
  auto client = test::make_test_client();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    // Clearing before each case makes requests().size() count only this case's requests.
    server_->clear();
    server_->set_default(R"({"status": )" + std::to_string(c.status) + R"(, "body_b64": ")" +
                         c.body_b64 + "\"}");
    // A POST is used so that the body, not the method, is what differs between cases; client
    // errors are not retried for any method.
    auto response = client.execute(client.request("POST", server_->url("/x")).body("q"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().kind(), c.kind);
    EXPECT_EQ(response.error().text(), c.text);
    EXPECT_EQ(server_->requests().size(), 1u);
  }
  EXPECT_TRUE(log->messages().empty());
}

// A 302 that carries a Location is still a Client error, and its body ("b") is not kept.
TEST_F(RetryTest, RedirectWithLocationIsAClientErrorWithoutBody) {
  server_->set_default(R"({"status": 302, "headers": [["Location", "/elsewhere"]], "body": "b"})");
  auto client = test::make_test_client();
  auto response = client.execute_unmapped(client.request("GET", server_->url("/r")));
  ASSERT_FALSE(response);
  auto* c = response.error().retry_error()->get_if<http::RetryError::Client>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->status, 302);
  EXPECT_FALSE(c->body);
  // Not followed.
  EXPECT_EQ(server_->requests().size(), 1u);
}

// Unmapped, a 404 stays the Client variant with its status and raw body, where execute would give
// Kind::NotFound and a text.
TEST_F(RetryTest, UnmappedNotFoundKeepsStatusAndBody) {
  server_->set_default(R"({"status": 404, "body": "abc"})");
  auto client = test::make_test_client();
  auto response = client.execute_unmapped(client.request("GET", server_->url("/n")));
  ASSERT_FALSE(response);
  ASSERT_EQ(response.error().kind(), http::UnmappedSendError::Kind::Retry);
  auto* c = response.error().retry_error()->get_if<http::RetryError::Client>();
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->status, 404);
  EXPECT_EQ(c->body, "abc");
}

TEST_F(RetryTest, ServerErrorThenSuccess) {
  // The first entry, with "times": 2, answers 500 twice before the 200 entry is used, so DELETE
  // succeeds on the third request after two logged retries.
  server_->script(R"([{"status": 500, "times": 2}, {"status": 200, "body": "done"}])");
  test::ScopedLogCapture log;
  auto client = test::make_test_client();
  auto response = client.execute(client.request("DELETE", server_->url("/d")));
  ASSERT_TRUE(response);
  EXPECT_EQ(response->body.read_all().value(), "done");
  EXPECT_EQ(log->messages().size(), 2u);
}

TEST_F(RetryTest, ResetMidPostIsRetried) {
  // The reset drops the connection mid-request; the POST is retried as a transport error, and the
  // second request must carry the whole body again.
  server_->script(R"([{"fault": "reset"}, {"status": 200, "body": "ok"}])");
  test::ScopedLogCapture log;
  auto client = test::make_test_client();
  auto response = client.execute(client.request("POST", server_->url("/p")).body("payload"));
  ASSERT_TRUE(response) << response.error().text();
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].body, "payload");
  auto messages = log->messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_TRUE(messages[0].starts_with(
      "Encountered transport error backing off for 0.1 seconds, retry 1 of 10: "))
      << messages[0];
}

TEST_F(RetryTest, TimeoutRetriesOnlyIdempotentRequests) {
  test::TestClientOptions options;
  // A 300 ms timeout against a 2 s delay makes the first attempt time out in both halves.
  options.pool.timeout = 300ms;
  auto client = test::make_test_client(options);

  server_->script(R"([{"delay": 2, "status": 200}, {"status": 200, "body": "second"}])");
  auto get = client.execute(client.request("GET", server_->url("/slow")));
  ASSERT_TRUE(get) << get.error().text();
  EXPECT_EQ(get->body.read_all().value(), "second");

  // Clearing drops the GET's recorded requests and script, so the POST's count starts at zero.
  server_->clear();
  server_->script(R"([{"delay": 2, "status": 200}, {"status": 200}])");
  auto post = client.execute_unmapped(client.request("POST", server_->url("/slow")).body("x"));
  ASSERT_FALSE(post);
  auto* exhausted = post.error().retry_error()->get_if<http::RetryError::RetriesExhausted>();
  ASSERT_NE(exhausted, nullptr);
  // Zero retries: a timed-out POST is not retried, so only one request ever reaches the server.
  EXPECT_EQ(exhausted->retries, 0u);
  EXPECT_EQ(exhausted->source.failure_class(), http::FailureClass::Timeout);
  EXPECT_EQ(server_->requests().size(), 1u);
}

TEST_F(RetryTest, ConnectFailuresAreRetriedThenExhausted) {
  test::TestClientOptions options;
  options.retry.max_retries = 2;
  auto client = test::make_test_client(options);
  // Nothing listens on a port that was just free, so each attempt fails to connect; with
  // max_retries 2 that is three attempts.
  auto port = test::free_port();
  auto response =
      client.execute(client.request("GET", "http://127.0.0.1:" + std::to_string(port) + "/"));
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().kind(), Kind::Generic);
  auto* exhausted = response.error().retry_error()->get_if<http::RetryError::RetriesExhausted>();
  ASSERT_NE(exhausted, nullptr);
  EXPECT_EQ(exhausted->retries, 2u);
  EXPECT_EQ(exhausted->source.failure_class(), http::FailureClass::Connect);
}

TEST_F(RetryTest, TimeLimitStopsRetriesEvenWithRetriesLeft) {
  server_->set_default(R"({"status": 500})");
  std::shared_ptr<test::FakeClock> clock;
  test::TestClientOptions options;
  options.retry.retry_timeout = 250ms;
  auto client = test::make_test_client(options, &clock);
  auto response = client.execute_unmapped(client.request("GET", server_->url("/t")));
  ASSERT_FALSE(response);
  auto* exhausted = response.error().retry_error()->get_if<http::RetryError::RetriesExhausted>();
  ASSERT_NE(exhausted, nullptr);
  // Pauses of 100 ms: after three of them 300 ms have passed, more than 250.
  EXPECT_EQ(exhausted->retries, 3u);
  EXPECT_EQ(server_->requests().size(), 4u);
}

// A request service that answers every call with one canned response.
class CannedService final : public http::RequestService {
 public:
  // Each call builds a fresh Response from the stored status, headers and body bytes; the URL is
  // copied from the request and nothing is connected to.
  CannedService(std::uint16_t status, http::Headers headers, std::string body = "body")
      : status_(status), headers_(std::move(headers)), body_(std::move(body)) {}
  std::string debug_text() const override { return "CannedService"; }
  std::expected<http::Response, http::HttpError> call(const http::Request& r) const override {
    ++calls;
    http::Response response;
    response.status = status_;
    response.headers = headers_;
    response.url = std::string(r.url.href());
    response.body = http::Body::from_bytes(body_);
    return response;
  }
  // Mutable so the const call() can count; atomic so the test can read the count with load().
  mutable std::atomic<int> calls{0};

 private:
  std::uint16_t status_;
  http::Headers headers_;
  std::string body_;
};

// The statuses come from CannedService, so the retry rules see them directly. Each must end after
// exactly one call; 302 is split by whether a location header is present.
TEST(RetryLoop, StatusesOutsideTheRetryRulesEndAtOnce) {
  struct Case {
    std::uint16_t status;
    bool location;
    std::string text;
  };
  const Case cases[] = {
      {101, false, "Client error with status 101 Switching Protocols: No Body"},
      {302, true, "Client error with status 302 Found: No Body"},
      {302, false,
       "Received redirect without LOCATION, this normally indicates an incorrectly configured "
       "region"},
      {304, false, "Client error with status 304 Not Modified: No Body"},
      {600, false, "Client error with status 600 <unknown status code>: No Body"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    http::Headers headers;
    if (c.location) headers.push_back({"location", "/x", false});
    auto service = std::make_shared<CannedService>(c.status, headers);
    auto client = test::make_test_client({.service = service});
    // Port 9 never matters here: the URL only ends up in the response's url field.
    auto response = client.execute_unmapped(client.request("GET", "http://127.0.0.1:9/"));
    ASSERT_FALSE(response);
    EXPECT_EQ(response.error().text(), c.text);
    EXPECT_EQ(service->calls.load(), 1);
  }
}

// Reserving up front avoids regrowth; zero times gives an empty string.
std::string repeated(std::string_view piece, std::size_t times) {
  std::string out;
  out.reserve(piece.size() * times);
  for (std::size_t i = 0; i < times; ++i) out += piece;
  return out;
}

// The limit counts body bytes, not text bytes. Worked example: kLimit + 1 bytes of 0xFF give
// kLimit U+FFFD of three bytes each, then "... (1 more byte)". A euro sign starting at kLimit - 1
// would end past the limit, so all three of its bytes are counted as left out. At kLimit - 3 it
// ends exactly at the limit and stays, leaving "bc" as 2 more bytes.
TEST(RetryLoop, AnErrorBodyPastTheLimitKeepsItsStartAsTextAndItsWholeBytes) {
  constexpr std::size_t kLimit = http::kErrorBodyTextLimit;
  const std::string euro = "\u20AC", fffd = "\uFFFD";
  struct Case {
    std::string body;
    std::string text;
  };
  const Case cases[] = {
      // Within the limit: the whole body, as ever (each invalid byte three in the text).
      {repeated("a", kLimit - 1), repeated("a", kLimit - 1)},
      {repeated("\xFF", kLimit), repeated(fffd, kLimit)},
      // Past it: the bytes before it, then how many were left out.
      {repeated("\xFF", kLimit + 1), repeated(fffd, kLimit) + "... (1 more byte)"},
      // A sequence that would cross the limit is left out whole.
      {repeated("a", kLimit - 1) + euro, repeated("a", kLimit - 1) + "... (3 more bytes)"},
      {repeated("a", kLimit - 3) + euro + "bc",
       repeated("a", kLimit - 3) + euro + "... (2 more bytes)"},
  };
  for (const Case& c : cases) {
    // 404 ends at once and 503 is retried to exhaustion; both must keep the last body by the same
    // rules.
    for (std::uint16_t status : {404, 503}) {
      SCOPED_TRACE(testing::Message() << status << " with " << c.body.size() << " bytes");
      auto service = std::make_shared<CannedService>(status, http::Headers{}, c.body);
      auto client = test::make_test_client({.service = service});
      auto response = client.execute_unmapped(client.request("GET", "http://127.0.0.1:9/"));
      ASSERT_FALSE(response);
      const http::RetryError& error = *response.error().retry_error();
      ASSERT_TRUE(error.reply_body());
      EXPECT_EQ(error.reply_body()->size(), c.text.size());
      EXPECT_TRUE(*error.reply_body() == c.text) << error.reply_body()->substr(kLimit - 8);
      // A reader of the service's error body still has all of a cut one.
      const bool cut = c.body.size() > kLimit;
      EXPECT_EQ(error.reply_was_cut(), cut);
      // When nothing was cut, reply_bytes equals the text, replacement characters included; only a
      // cut body keeps its original bytes.
      EXPECT_TRUE(error.reply_bytes() == (cut ? c.body : c.text));
    }
  }
}

// next() takes a random 64-bit word. A zero word gives the 100 ms base every time, so the pause
// does not grow.
TEST(Backoff, PausesFollowTheRandomWords) {
  http::BackoffConfig config;
  http::Backoff zero(config);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(zero.next(0), 100ms);

  http::Backoff ones(config);
  // The fraction the test expects an all-ones word to stand for: just under 1.
  const double u = 1.0 - std::ldexp(1.0, -52);
  double expected = 0.1;
  for (int i = 0; i < 20; ++i) {
    auto pause = ones.next(~std::uint64_t{0});
    EXPECT_NEAR(pause.count() / 1e9, expected, 1e-9) << i;
    // Just under twice the previous pause, until the cap.
    expected = std::min(15.0, 0.1 + u * (2 * expected - 0.1));
  }
  // Past the cap the pause stays exactly 15 s, since 0.1 + u·29.9 is still above it.
  EXPECT_EQ(ones.next(~std::uint64_t{0}), 15s);
}

}  // namespace
