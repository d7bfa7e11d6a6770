// The recording server driver and the shared client-test fixture.
#include "recording_server.hpp"

#include <stdexcept>

#include "platform/json/read.hpp"
#include "platform/json/writer.hpp"
#include "platform/text/base64.hpp"
#include "test_support.hpp"

namespace qb::test {

namespace {

using json::Tree;

// Finds a key by linear search of an object's members and returns nullptr when it is absent.
// std::get throws bad_variant_access if `t` is not an object.
const Tree* member(const Tree& t, std::string_view key) {
  for (auto& m : std::get<Tree::Object>(t.value)) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

// std::get throws bad_variant_access when the value is not a string.
const std::string& str(const Tree& t) { return std::get<std::string>(t.value); }

}  // namespace

// Starts the peer process. Its first output line is a JSON object that announces the port it
// listens on.
RecordingServer::RecordingServer()
    : process_({"python3.14", source_dir() + "/tests/peers/uc_recording_server.py"}) {
  auto line = process_.read_line();
  // Without that first line no port is known, so construction fails with an exception instead of
  // leaving the port unset.
  if (!line) throw std::runtime_error("recording server did not start");
  auto tree = json::parse(*line);
  // The port is read as an unsigned number and narrowed to 16 bits.
  port_ = static_cast<std::uint16_t>(std::get<json::Number>(member(*tree, "port")->value).u);
}

std::string RecordingServer::url(std::string_view path) const {
  // Always the loopback address. `path` is appended as given, so it must start with a slash for
  // the URL to be well formed.
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Sends one line and then blocks for exactly one line back, so commands and their answers stay
// paired in order.
std::string RecordingServer::command(std::string_view json_line) {
  process_.write_line(json_line);
  auto line = process_.read_line();
  if (!line) throw std::runtime_error("recording server stopped");
  return *line;
}

void RecordingServer::script(std::string_view replies_json) {
  // replies_json is inserted without change, so it must already be JSON array text such as the
  // output of reply() joined in brackets.
  command(R"({"cmd": "script", "replies": )" + std::string(replies_json) + "}");
}

void RecordingServer::clear() { command(R"({"cmd": "clear"})"); }

std::vector<RecordedRequest> RecordingServer::requests() {
  // Asks the server for everything it has recorded and rebuilds each request from the answer.
  auto tree = json::parse(command(R"({"cmd": "requests"})"));
  std::vector<RecordedRequest> out;
  for (const Tree& r : std::get<Tree::Array>(member(*tree, "requests")->value)) {
    RecordedRequest rec;
    rec.method = str(*member(r, "method"));
    rec.path = str(*member(r, "path"));
    // Each header arrives as a two-element array, name then value, and order and repeats are kept.
    for (const Tree& h : std::get<Tree::Array>(member(r, "headers")->value)) {
      auto& pair = std::get<Tree::Array>(h.value);
      rec.headers.emplace_back(str(pair[0]), str(pair[1]));
    }
    // The body is carried as base64 so that any bytes survive the JSON line. It is decoded back
    // here before comparison.
    rec.body = *text::base64_decode(str(*member(r, "body_b64")));
    out.push_back(std::move(rec));
  }
  return out;
}

std::string reply(int status, std::string_view body) {
  // For example, reply(404, "gone") yields {"status":404,"body":"gone"}. The body goes through
  // append_string, so quotes inside it are escaped and it stays one JSON string.
  std::string out = "{\"status\":" + std::to_string(status) + ",\"body\":";
  json::append_string(out, body);
  return out + "}";
}

// One server process for each test suite, shared by every test in it. Tests therefore reset or
// rescript it instead of starting a new one.
std::unique_ptr<RecordingServer> ClientTest::server_;

// Runs once before the suite's first test. Any test that calls server() depends on this having
// run.
void ClientTest::SetUpTestSuite() { server_ = std::make_unique<RecordingServer>(); }
void ClientTest::TearDownTestSuite() { server_.reset(); }

uc::UcRestClient ClientTest::handle(std::string_view base) {
  // max_retries is 1, so a failing reply can lead to more requests than the replies a row scripts.
  auto http = make_test_client({.retry = {.max_retries = 1}});
  // The base URL is parsed and dereferenced at once, so a base that fails to parse is not handled
  // here.
  return uc::new_uc_rest_client(std::move(http), *url::parse_url(server_->url(base)));
}

std::string ClientTest::relative(const RecordedRequest& r) {
  // Paths outside kBase are returned whole, so a request that missed the base stands out in a
  // comparison.
  if (r.path.starts_with(kBase)) return r.path.substr(kBase.size());
  return r.path;
}

}  // namespace qb::test
