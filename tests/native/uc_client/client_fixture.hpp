// The pieces every client test shares: one server per test
// suite, a handle on it with fake-clock retries, and outcomes as text.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "peer_process.hpp"
#include "uc-client/client.hpp"

namespace qb::test {

// The client tests' server records each request target exactly as sent.
inline constexpr std::string_view kRecordingServer = "tests/peers/uc_recording_server.py";

// The base path every test handle uses; request targets are checked below it.
inline constexpr std::string_view kBase = "/api/2.1/unity-catalog/";

class ClientTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override { server().clear(); }

  static ScriptedServer& server() { return *server_; }
  // A handle on the server (one retry, fake clock: 5xx replies cost no time).
  static uc::UcRestClient handle(std::string_view base = kBase);
  // The request target without the base path.
  static std::string relative(const RecordedRequest& r);

 private:
  static std::unique_ptr<ScriptedServer> server_;
};

// A canned reply as the server script takes it.
std::string reply(int status, std::string_view body);

// A record as compact JSON (how tests compare decoded replies).
template <class R>
std::string as_json(const R& value) {
  std::string out;
  if (auto ok = uc::encode_json(out, value); !ok) return "<unwritable>";
  return out;
}

// "ok <json>", "ok nothing", or "error <text>".
template <class T>
std::string outcome(const std::expected<T, uc::UcClientError>& result) {
  if (!result) return "error " + result.error().text();
  if constexpr (std::is_same_v<T, uc::Nothing>) {
    return "ok nothing";
  } else if constexpr (requires { result->items; }) {
    std::string out = "ok page";
    for (const auto& item : result->items) out += " " + as_json(item);
    return out;
  } else if constexpr (rec::is_vector_v<T>) {
    std::string out = "ok list";
    for (const auto& item : *result) out += " " + as_json(item);
    return out;
  } else {
    return "ok " + as_json(*result);
  }
}

}  // namespace qb::test
