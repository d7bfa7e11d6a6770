// Starting and reading the Node Connect peer.
#include "fs_peers.hpp"

#include <stdlib.h>

#include <stdexcept>

#include "http/signer.hpp"
#include "platform/json/read.hpp"
#include "platform/text/base64.hpp"
#include "platform/url/url.hpp"
#include "test_support.hpp"

namespace qb::fstest {

namespace {

using json::Tree;

// Searches an object's members in order and returns the first with the key. A missing key throws
// runtime_error, and a node that is not an object throws bad_variant_access.
const Tree& member(const Tree& t, std::string_view key) {
  for (auto& m : std::get<Tree::Object>(t.value)) {
    if (m.key == key) return m.value;
  }
  throw std::runtime_error("peer record without " + std::string(key));
}

// Throws bad_variant_access when the node is not a string.
const std::string& str(const Tree& t) { return std::get<std::string>(t.value); }

// Reads output lines until the child's stream ends, so the call returns only once the command has
// stopped writing.
void run(std::vector<std::string> argv) {
  test::ChildProcess child(std::move(argv));
  while (child.read_line()) {
  }
}

}  // namespace

// A nonzero status from the install script throws; on success the packages sit in dest.
std::string install_node_peer() {
  std::string dest = std::string(QB_BINARY_DIR) + "/fs_connect_peer";
  std::string cmd = test::source_dir() + "/tests/peers/fs_connect/install.sh '" + dest + "'";
  if (std::system(cmd.c_str()) != 0) throw std::runtime_error("cannot install the Node peer");
  return dest;
}

// Members initialise in declaration order, so the temporary directory exists before the install
// runs. The certificates must be made in it before Node starts, since the server is given their
// paths.
NodePeer::NodePeer() : dir_(test::make_temp_dir()), install_dir_(install_node_peer()) {
  run({"python3.14", test::source_dir() + "/tests/peers/make_tls_certs.py", dir_});
  ca_file_ = dir_ + "/ca.pem";
  process_ = std::make_unique<test::ChildProcess>(
      std::vector<std::string>{"node", install_dir_ + "/server.mjs", install_dir_ + "/files.binpb",
                               dir_ + "/server.key", dir_ + "/server.pem"});
  // The peer's first line is a JSON object giving its two ports; no line means it exited before
  // that.
  auto line = process_->read_line();
  if (!line) throw std::runtime_error("the Node peer did not start");
  auto ports = json::parse(*line).value();
  http1_ = static_cast<std::uint16_t>(std::get<json::Number>(member(ports, "http1").value).u);
  h2_ = static_cast<std::uint16_t>(std::get<json::Number>(member(ports, "h2").value).u);
}

NodePeer::~NodePeer() {
  // The process goes first, so the directory holding its key and certificate is removed only after
  // it.
  process_.reset();
  run({"rm", "-rf", dir_});
}

std::string NodePeer::base(bool h2) const {
  return (h2 ? "https://127.0.0.1:" : "http://127.0.0.1:") + std::to_string(h2 ? h2_ : http1_);
}

// One command line and one JSON reply: an array of requests, each with [name, value] header pairs
// and a base64 body.
std::vector<RawRequest> NodePeer::requests() {
  process_->write_line("requests");
  auto line = process_->read_line();
  if (!line) throw std::runtime_error("the Node peer stopped");
  auto tree = json::parse(*line).value();
  std::vector<RawRequest> out;
  for (const Tree& r : std::get<Tree::Array>(tree.value)) {
    RawRequest rec;
    rec.method = str(member(r, "method"));
    rec.url = str(member(r, "url"));
    rec.version = str(member(r, "version"));
    for (const Tree& h : std::get<Tree::Array>(member(r, "headers").value)) {
      auto& pair = std::get<Tree::Array>(h.value);
      rec.headers.emplace_back(str(pair[0]), str(pair[1]));
    }
    // A body that is not valid base64 throws bad_expected_access through value().
    rec.body = text::base64_decode(str(member(r, "body"))).value();
    out.push_back(std::move(rec));
  }
  return out;
}

void NodePeer::clear() {
  process_->write_line("clear");
  // The reply is read and dropped to keep commands and answers in step; otherwise the next read
  // would get this command's answer.
  process_->read_line();
}

RawPeer::RawPeer() : process_({"python3.14", test::source_dir() + "/tests/peers/fs_raw_peer.py"}) {
  auto line = process_.read_line();
  if (!line) throw std::runtime_error("the raw peer did not start");
  auto tree = json::parse(*line).value();
  port_ = static_cast<std::uint16_t>(std::get<json::Number>(member(tree, "port").value).u);
}

// Strictly one line out and one line back; end of output throws.
std::string RawPeer::command(const std::string& line) {
  process_.write_line(line);
  auto answer = process_.read_line();
  if (!answer) throw std::runtime_error("the raw peer stopped");
  return *answer;
}

void RawPeer::script(const std::vector<std::string>& pieces) {
  std::string line = R"({"cmd": "script", "pieces": [)";
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i != 0) line += ", ";
    // Base64 lets arbitrary bytes, quotes and newlines included, travel inside the one-line JSON
    // command.
    line += "\"" + text::base64_encode(pieces[i]) + "\"";
  }
  command(line + "]}");
}

std::size_t RawPeer::request_count() {
  auto tree = json::parse(command(R"({"cmd": "requests"})")).value();
  return std::get<Tree::Array>(member(tree, "requests").value).size();
}

void RawPeer::clear() { command(R"({"cmd": "clear"})"); }

fs::FilesServiceConnectClient make_client(std::string_view base_url, const std::string& ca_file,
                                          std::optional<std::string> token) {
  // SSL_CERT_FILE is set only while the HTTP client is built. The unset afterwards runs even
  // without a CA file, so any earlier value of the variable is gone.
  if (!ca_file.empty()) ::setenv("SSL_CERT_FILE", ca_file.c_str(), 1);
  test::TestClientOptions options;
  options.retry.max_retries = 1;
  if (token) options.signer = std::make_shared<http::BearerTokenSigner>(*token);
  auto http = test::make_test_client(options);
  ::unsetenv("SSL_CERT_FILE");
  return fs::FilesServiceConnectClient(
      fs::default_connect_settings(url::parse_url(base_url).value()), std::move(http));
}

}  // namespace qb::fstest
