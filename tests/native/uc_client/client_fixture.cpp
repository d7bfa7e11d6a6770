// The shared client-test fixture.
#include "client_fixture.hpp"

#include "platform/json/writer.hpp"
#include "test_support.hpp"

namespace qb::test {

// The body is added as an escaped JSON string, so reply(200, "{}") gives
// {"status":200,"body":"{}"} with the braces quoted as text.
std::string reply(int status, std::string_view body) {
  std::string out = "{\"status\":" + std::to_string(status) + ",\"body\":";
  json::append_string(out, body);
  return out + "}";
}

std::unique_ptr<ScriptedServer> ClientTest::server_;

void ClientTest::SetUpTestSuite() {
  // One server process serves every test in the suite; each test's SetUp clears what the server
  // recorded.
  server_ = std::make_unique<ScriptedServer>(kRecordingServer);
}
void ClientTest::TearDownTestSuite() { server_.reset(); }

uc::UcRestClient ClientTest::handle(std::string_view base) {
  auto http = make_test_client({.retry = {.max_retries = 1}});
  return uc::new_uc_rest_client(std::move(http), *url::parse_url(server_->url(base)));
}

std::string ClientTest::relative(const RecordedRequest& r) {
  // A path outside kBase comes back whole.
  if (r.path.starts_with(kBase)) return r.path.substr(kBase.size());
  return r.path;
}

}  // namespace qb::test
