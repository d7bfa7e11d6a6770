// The Node Connect peer (tests/peers/fs_connect) as a test fixture: its npm
// packages installed from the lock file into the build directory, a trustme
// CA for its HTTP/2 port, and its record of raw requests.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file-service-client/client.hpp"
#include "peer_process.hpp"

namespace qb::fstest {

struct RawRequest {
  std::string method;
  std::string url;
  std::string version;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
};

class NodePeer {
 public:
  NodePeer();
  ~NodePeer();

  // "http://127.0.0.1:P" (HTTP/1.1) or "https://127.0.0.1:P" (HTTP/2 over TLS).
  std::string base(bool h2) const;
  const std::string& ca_file() const noexcept { return ca_file_; }
  const std::string& install_dir() const noexcept { return install_dir_; }

  std::vector<RawRequest> requests();
  void clear();

 private:
  std::string dir_;
  std::string ca_file_;
  std::string install_dir_;
  std::uint16_t http1_ = 0;
  std::uint16_t h2_ = 0;
  std::unique_ptr<test::ChildProcess> process_;
};

// tests/peers/fs_raw_peer.py: answers each request with exact bytes.
class RawPeer {
 public:
  RawPeer();
  std::string base() const { return "http://127.0.0.1:" + std::to_string(port_); }
  // Queues one reply, written in these pieces.
  void script(const std::vector<std::string>& pieces);
  std::size_t request_count();
  void clear();

 private:
  std::string command(const std::string& line);
  test::ChildProcess process_;
  std::uint16_t port_ = 0;
};

// Installs the peer's packages (once per build) and returns their folder.
std::string install_node_peer();

// A client of `base_url` whose HTTP client trusts `ca_file` (when given), with
// one retry and no real pauses. `token` adds a bearer signer.
fs::FilesServiceConnectClient make_client(std::string_view base_url, const std::string& ca_file,
                                          std::optional<std::string> token = std::nullopt);

}  // namespace qb::fstest
