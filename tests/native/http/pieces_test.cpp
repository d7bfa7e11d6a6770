// A body handed to its reader piece by piece as it arrives: every byte once
// and in order (including bytes that came before the reader took over), a
// reader that stops early, and a body that stalls.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "http/client.hpp"
#include "peer_process.hpp"
#include "scripted_server_test.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace std::chrono_literals;

using PiecesTest = test::ScriptedServerTest;

// 2 MiB of numbered 8-byte records, so a byte out of place shows.
std::string numbered_body() {
  std::string body;
  char record[9];
  for (int i = 0; i < (1 << 18); ++i) {
    std::snprintf(record, sizeof record, "%07d,", i);
    body.append(record, 8);
  }
  return body;
}

TEST_F(PiecesTest, EveryByteArrivesOnceInOrder) {
  const std::string big = numbered_body();
  const struct {
    std::string reply;
    std::string body;
    std::size_t min_pieces;  // a byte every 20 ms comes in pieces of its own
  } cases[] = {
      {R"({"status": 200, "body": ")" + big + R"("})", big, 0},
      {R"({"status": 200, "chunked": true, "body": "abcdefgh", "interval": 0.02})", "abcdefgh", 4},
  };
  auto client = test::make_test_client();
  for (const auto& c : cases) {
    for (bool read_first : {false, true}) {
      server_->script("[" + c.reply + "]");
      auto response = client.execute(client.request("GET", server_->url("/big")));
      ASSERT_TRUE(response) << response.error().text();
      std::string got;
      if (read_first) got = response->body.next_chunk().value().value();
      std::size_t pieces = 0;
      auto take = [&](std::string_view piece) {
        got += piece;
        ++pieces;
        return true;
      };
      auto ended = response->body.read_pieces(http::PieceSink(take));
      ASSERT_TRUE(ended) << ended.error().text();
      EXPECT_TRUE(*ended);
      EXPECT_EQ(got.size(), c.body.size());
      EXPECT_TRUE(got == c.body) << "read_first " << read_first;
      EXPECT_GE(pieces + (read_first ? 1 : 0), c.min_pieces);
      EXPECT_FALSE(response->body.next_chunk().value());
    }
  }
}

// A transfer on the reader's own thread keeps only a little ahead of its
// reader, so a large body read chunk by chunk is paused and resumed many
// times over: nothing is lost or repeated, and the reader may take its time.
TEST_F(PiecesTest, ABodyReadChunkByChunkComesWholeThroughEveryPause) {
  const std::string big = numbered_body();
  auto client = test::make_test_client();
  server_->script(R"([{"status": 200, "body": ")" + big + R"("}])");
  auto response = client.execute(client.request("GET", server_->url("/big")));
  ASSERT_TRUE(response) << response.error().text();
  std::this_thread::sleep_for(50ms);  // the server has sent it all by now
  std::string got;
  std::size_t chunks = 0;
  while (auto chunk = response->body.next_chunk().value()) {
    got += *chunk;
    ++chunks;
  }
  EXPECT_TRUE(got == big) << got.size() << " bytes of " << big.size();
  EXPECT_GE(chunks, 4u);
}

TEST_F(PiecesTest, AReaderThatStopsEndsTheBodyAndTheClientGoesOn) {
  server_->set_default(R"({"status": 200, "chunked": true, "repeat": 100000, "body": ")" +
                       std::string(64 << 10, 'x') + R"("})");
  auto client = test::make_test_client();
  auto response = client.execute(client.request("GET", server_->url("/endless")));
  ASSERT_TRUE(response) << response.error().text();
  std::size_t seen = 0;
  int after_full = 0;
  auto take = [&](std::string_view piece) {
    after_full += seen >= (1 << 20);
    seen += piece.size();
    return seen < (1 << 20);
  };
  auto ended = response->body.read_pieces(http::PieceSink(take));
  ASSERT_TRUE(ended) << ended.error().text();
  EXPECT_FALSE(*ended);
  EXPECT_EQ(after_full, 0);
  EXPECT_FALSE(response->body.next_chunk().value());

  server_->set_default(R"({"status": 200, "body": "after"})");
  auto next = client.execute(client.request("GET", server_->url("/after")));
  ASSERT_TRUE(next) << next.error().text();
  EXPECT_EQ(next->body.read_all().value(), "after");
}

// The announced length only sizes the text: a body is read whole whatever
// was announced, whether it comes with a length or chunked.
TEST_F(PiecesTest, ReadAllTakesTheWholeBodyWhateverLengthWasAnnounced) {
  const std::string big = numbered_body();
  auto client = test::make_test_client();
  for (bool chunked : {false, true}) {
    for (std::size_t announced : {std::size_t{0}, std::size_t{1}, big.size() - 1, big.size(),
                                  big.size() + 1, 4 * big.size()}) {
      server_->script(std::string(R"([{"status": 200, "chunked": )") +
                      (chunked ? "true" : "false") + R"(, "body": ")" + big + R"("}])");
      auto response = client.execute(client.request("GET", server_->url("/big")));
      ASSERT_TRUE(response) << response.error().text();
      EXPECT_EQ(http::announced_length(response->headers), chunked ? 0 : big.size());
      auto whole = response->body.read_all(big.size(), announced);
      ASSERT_TRUE(whole) << whole.error().text();
      EXPECT_TRUE(*whole == big) << "chunked " << chunked << ", announced " << announced;
    }
  }
}

TEST(AnnouncedLength, OnlyAPlainDecimalCounts) {
  const struct {
    const char* value;
    std::size_t length;
  } cases[] = {{"0", 0},  {"12345", 12345}, {"", 0},    {"12a", 0},
               {"-1", 0}, {" 12", 0},       {"+12", 0}, {"1234567890123456789", 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(http::announced_length({{.name = "Content-Length", .value = c.value}}), c.length)
        << c.value;
  }
  EXPECT_EQ(http::announced_length({{.name = "content-type", .value = "7"}}), 0u);
}

TEST_F(PiecesTest, AStalledBodyFailsAndKeepsFailing) {
  test::TestClientOptions options;
  options.pool.stall_limit = 300ms;
  auto client = test::make_test_client(options);
  server_->script(R"([{"status": 200, "body": "abc", "interval": 1}])");
  auto response = client.execute(client.request("GET", server_->url("/slow")));
  ASSERT_TRUE(response) << response.error().text();
  std::string got;
  auto take = [&](std::string_view piece) {
    got += piece;
    return true;
  };
  auto ended = response->body.read_pieces(http::PieceSink(take));
  ASSERT_FALSE(ended);
  EXPECT_EQ(ended.error().failure_class(), http::FailureClass::Timeout);
  EXPECT_EQ(ended.error().text(),
            "reading the body from " + server_->url("/slow") + " failed: no data moved for 300ms");
  EXPECT_LT(got.size(), 3u);
  EXPECT_FALSE(response->body.read_pieces(http::PieceSink(take)));
}

}  // namespace
