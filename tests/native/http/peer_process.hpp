// Test peers run as child processes: a scripted HTTP server (aiohttp) driven
// by JSON lines over its stdin/stdout, and nginx with a generated config.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::test {

// A child process with pipes to its stdin and stdout; killed on destruction.
class ChildProcess {
 public:
  explicit ChildProcess(std::vector<std::string> argv);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  bool running() const noexcept { return pid_ > 0; }
  void write_line(std::string_view line);
  // One line of output without its newline; nothing at end of output.
  std::optional<std::string> read_line();

 private:
  int pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  std::string pending_;
};

// Runs a command to its end, its output discarded; throws when it cannot start.
void run_or_throw(std::vector<std::string> argv);
// The source tree (for the peers' scripts and configs).
std::string source_dir();
// A fresh private directory under the system's temporary directory.
std::string make_temp_dir();
// A port that was free a moment ago (for peers that cannot report theirs).
std::uint16_t free_port();

struct RecordedRequest {
  std::string method;
  std::string path;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  int connection = 0;

  std::vector<std::string> header_values(std::string_view name) const;
};

// tests/peers/scripted_http_server.py.
class ScriptedServer {
 public:
  // `script`: a server script under the source tree that speaks the same
  // protocol (tests/peers/uc_recording_server.py keeps raw request targets).
  explicit ScriptedServer(std::string_view script = "tests/peers/scripted_http_server.py");

  std::uint16_t port() const noexcept { return port_; }
  std::string url(std::string_view path = "/") const;

  // `replies_json` is a JSON array of replies (see the script's header).
  void script(std::string_view replies_json);
  void set_default(std::string_view reply_json);
  std::vector<RecordedRequest> requests();
  int connections();
  void clear();

 private:
  std::string command(std::string_view json_line);

  ChildProcess process_;
  std::uint16_t port_ = 0;
};

}  // namespace qb::test

namespace qb::test {

// nginx over TLS with HTTP/2 (tests/peers/nginx_tls_h2.conf), with a trustme
// CA in `ca_file()` and a 256 KiB file at /files/blob.
class TlsNginx {
 public:
  TlsNginx();
  ~TlsNginx();

  std::uint16_t port() const noexcept { return port_; }
  std::string url(std::string_view path) const;
  std::string ca_file() const { return dir_ + "/ca.pem"; }

 private:
  std::string dir_;
  std::uint16_t port_ = 0;
  std::optional<ChildProcess> nginx_;
};

}  // namespace qb::test
