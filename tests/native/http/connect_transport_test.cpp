// The Connect transport against the scripted server: the request as sent,
// the failures before sending, classification, and a 2xx body streamed.
#include "http/connect_transport.hpp"

#include <gtest/gtest.h>

#include "peer_process.hpp"
#include "scripted_server_test.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;

// Builds Connect requests aimed at the scripted server that ScriptedServerTest provides.
class ConnectTest : public test::ScriptedServerTest {
 protected:
  // Each frame becomes a ConnectFrame without headers, followed by an empty frame whose x-trailer
  // header must never reach the server. X-Rep appears twice to check that repeated headers keep
  // their order. The request owns its body through a unique_ptr, so a test can swap in another
  // body before the call.
  http::ConnectRequest request(std::string uri, std::vector<std::string> frames = {}) {
    std::vector<http::ConnectFrame> body;
    for (auto& f : frames) body.push_back({std::move(f), std::nullopt});
    body.push_back({"", http::Headers{{"x-trailer", "dropped", false}}});
    return http::ConnectRequest{"POST", std::move(uri), "HTTP/2",
                                {{"Content-Type", "application/proto", false},
                                 {"Connect-Protocol-Version", "1", false},
                                 {"X-Rep", "a", false},
                                 {"X-Rep", "b", false}},
                                std::make_unique<http::FramesBody>(std::move(body))};
  }
};

// The frames "ab", "", "cd" and "e" arrive as one body, "abcde", with the empty frame adding
// nothing. The bearer signer adds "Authorization: Bearer tok".
TEST_F(ConnectTest, FramesAreJoinedAndHeadersKeptInOrder) {
  http::ConnectHttpTransport transport(test::make_test_client(
      {.signer = std::make_shared<http::BearerTokenSigner>("tok")}));
  auto response = transport.call(request(server_->url("/svc/M"), {"ab", "", "cd", "e"}));
  ASSERT_TRUE(response) << response.error().text();
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, "abcde");
  EXPECT_EQ(requests[0].header_values("X-Rep"), (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(requests[0].header_values("Connect-Protocol-Version"), std::vector<std::string>{"1"});
  EXPECT_EQ(requests[0].header_values("Authorization"), std::vector<std::string>{"Bearer tok"});
  EXPECT_TRUE(requests[0].header_values("x-trailer").empty());
}

// Four failures must come before any byte is sent. A relative URL and a file URL without a host
// are Build errors, a body that fails on its first frame is reported with the body's own message,
// and a token holding a newline is refused as an Http error. The server sees no request for any of
// them.
TEST_F(ConnectTest, FailuresBeforeSendingSendNothing) {
  http::ConnectHttpTransport transport(test::make_test_client());
  auto bad_uri = transport.call(request("not a uri"));
  ASSERT_FALSE(bad_uri);
  EXPECT_EQ(bad_uri.error().kind(), http::ConnectTransportError::Kind::Build);
  EXPECT_EQ(bad_uri.error().text(),
            "failed to build request: builder error: invalid URL \"not a uri\": relative URL "
            "without a base");

  auto no_host = transport.call(request("file:///svc/M"));
  ASSERT_FALSE(no_host);
  EXPECT_EQ(no_host.error().kind(), http::ConnectTransportError::Kind::Build);

  class FailingBody final : public http::ConnectRequestBody {
   public:
    // Fails on the first frame requested, so no byte of body ever exists.
    std::expected<std::optional<http::ConnectFrame>, http::ErrorBox> next_frame() override {
      return std::unexpected(http::make_message_error("stream broke"));
    }
  };
  auto r = request(server_->url("/svc/M"));
  r.body = std::make_unique<FailingBody>();
  auto failed_body = transport.call(std::move(r));
  ASSERT_FALSE(failed_body);
  EXPECT_EQ(failed_body.error().text(), "failed to read request body: stream broke");

  http::ConnectHttpTransport bad_token(test::make_test_client(
      {.signer = std::make_shared<http::BearerTokenSigner>("a\nb")}));
  auto refused = bad_token.call(request(server_->url("/svc/M")));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().kind(), http::ConnectTransportError::Kind::Http);
  EXPECT_EQ(server_->requests().size(), 0u);
}

// A 404 is classified NotFound, and its text keeps the response body. With 503 as the default, the
// one call makes 11 requests, so it is retried, and the last request still carries the body "x".
TEST_F(ConnectTest, ErrorStatusesAreClassified) {
  http::ConnectHttpTransport transport(test::make_test_client());
  server_->script(R"([{"status": 404, "body": "{\"code\":\"not_found\"}"}])");
  auto not_found = transport.call(request(server_->url("/svc/M")));
  ASSERT_FALSE(not_found);
  ASSERT_EQ(not_found.error().kind(), http::ConnectTransportError::Kind::Http);
  EXPECT_EQ(not_found.error().http_error()->kind(), http::HttpError::Kind::NotFound);
  EXPECT_EQ(not_found.error().text(),
            "Object not found: Client error with status 404 Not Found: {\"code\":\"not_found\"}");

  server_->clear();
  server_->set_default(R"({"status": 503})");
  auto unavailable = transport.call(request(server_->url("/svc/M"), {"x"}));
  ASSERT_FALSE(unavailable);
  EXPECT_EQ(unavailable.error().http_error()->kind(), http::HttpError::Kind::Generic);
  auto requests = server_->requests();
  ASSERT_EQ(requests.size(), 11u);
  EXPECT_EQ(requests[10].body, "x");
}

// Sends 24 copies of a 1 MiB block. Every byte received is compared with the block at its position
// modulo 1 MiB, so a lost, repeated or reordered chunk is caught. next_chunk yields an empty
// optional at the end and an error on failure.
TEST_F(ConnectTest, SuccessBodyIsHandedBackUnreadAndStreamed) {
  // 24 MiB: well beyond what the worker buffers before pausing the transfer.
  std::string block(1 << 20, '\0');
  // Letters a to z repeating, so neighbouring positions differ.
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>('a' + i % 26);
  server_->set_default(R"({"status": 200, "body": ")" + block + R"(", "repeat": 24})");
  http::ConnectHttpTransport transport(test::make_test_client());
  auto response = transport.call(request(server_->url("/svc/Download")));
  ASSERT_TRUE(response) << response.error().text();
  std::size_t total = 0;
  bool intact = true;
  for (;;) {
    auto chunk = response->body.next_chunk();
    ASSERT_TRUE(chunk) << chunk.error().text();
    if (!*chunk) break;
    for (std::size_t i = 0; i < (*chunk)->size(); ++i) {
      intact = intact && (**chunk)[i] == block[(total + i) % block.size()];
    }
    total += (*chunk)->size();
  }
  EXPECT_TRUE(intact);
  EXPECT_EQ(total, std::size_t{24} << 20);
}

// The server streams 4,000,000 copies of "abcdefgh", 32,000,000 bytes; the test reads one chunk
// and drops the response at the end of the block. The next call must still succeed and read back
// "ok".
TEST_F(ConnectTest, AbandonedBodyDoesNotDisturbLaterCalls) {
  server_->script(R"([{"status": 200, "body": "abcdefgh", "repeat": 4000000}])");
  http::ConnectHttpTransport transport(test::make_test_client());
  {
    auto response = transport.call(request(server_->url("/svc/Big")));
    ASSERT_TRUE(response);
    ASSERT_TRUE(response->body.next_chunk());
  }
  auto next = transport.call(request(server_->url("/svc/Small")));
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->body.read_all().value(), "ok");
}

}  // namespace
