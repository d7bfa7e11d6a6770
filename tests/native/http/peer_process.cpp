// Child processes and the scripted server's command channel.
#include "peer_process.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sys/stat.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <variant>

#include "platform/json/read.hpp"
#include "platform/text/base64.hpp"

// posix_spawnp is handed this process's current environment, so each child sees any variables set
// at the moment it is started.
extern char** environ;

namespace qb::test {

// Starts argv[0], looked up on PATH, with its stdin and stdout on two pipes. stderr stays shared
// with this process.
ChildProcess::ChildProcess(std::vector<std::string> argv) {
  int to_child[2], from_child[2];
  // O_CLOEXEC keeps these ends out of every child. The dup2 actions below copy only the needed
  // ends onto 0 and 1, and dup2 clears the flag on those copies.
  if (::pipe2(to_child, O_CLOEXEC) != 0 || ::pipe2(from_child, O_CLOEXEC) != 0) {
    throw std::runtime_error("pipe");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, to_child[0], 0);
  posix_spawn_file_actions_adddup2(&actions, from_child[1], 1);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t pid;
  int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(to_child[0]);
  ::close(from_child[1]);
  // The child's ends were closed above, so a read on out_ reaches EOF once the child and its
  // descendants close their stdout.
  in_ = to_child[1];
  out_ = from_child[0];
  if (rc != 0) throw std::runtime_error("cannot start " + argv[0]);
  pid_ = pid;
}

// Closing in_ first gives the child EOF on its stdin. SIGTERM follows, and waitpid reaps the child
// so that it leaves no zombie. out_ is closed last.
ChildProcess::~ChildProcess() {
  if (in_ >= 0) ::close(in_);
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    int status;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
}

void ChildProcess::write_line(std::string_view line) {
  std::string data(line);
  data += '\n';
  std::size_t done = 0;
  // write can take only part of the data, so the loop goes on from where the last write stopped.
  while (done < data.size()) {
    ssize_t n = ::write(in_, data.data() + done, data.size() - done);
    if (n <= 0) throw std::runtime_error("peer's stdin closed");
    done += static_cast<std::size_t>(n);
  }
}

// Returns the next line without its '\n'. Bytes past it stay in pending_: with "a\nb" buffered it
// returns "a" and keeps "b". At EOF or on a read error it returns nullopt, and any unterminated
// tail stays unreturned.
std::optional<std::string> ChildProcess::read_line() {
  for (;;) {
    auto nl = pending_.find('\n');
    if (nl != std::string::npos) {
      std::string line = pending_.substr(0, nl);
      pending_.erase(0, nl + 1);
      return line;
    }
    char buf[65536];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) return std::nullopt;
    pending_.append(buf, static_cast<std::size_t>(n));
  }
}

std::string source_dir() { return QB_SOURCE_DIR; }

std::string make_temp_dir() {
  // mkdtemp rewrites the XXXXXX in place inside the string's own buffer, which is then returned as
  // the directory's path.
  std::string pattern = "/tmp/qb-http-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
  return pattern;
}

// Binding with sin_port left zero makes the kernel pick a free loopback port. getsockname reads
// that port back, and the socket is closed so the caller can bind the port itself.
std::uint16_t free_port() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  socklen_t len = sizeof addr;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  ::close(fd);
  return ntohs(addr.sin_port);
}

// Names match without regard to case, so "content-type" finds "Content-Type". Every match is
// returned in the order received, and repeated headers are kept.
std::vector<std::string> RecordedRequest::header_values(std::string_view name) const {
  std::vector<std::string> out;
  for (auto& [k, v] : headers) {
    if (k.size() == name.size() &&
        std::equal(k.begin(), k.end(), name.begin(),
                   [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
      out.push_back(v);
    }
  }
  return out;
}

namespace {

using json::Tree;

// Linear search that returns the first member with the key, or nullptr. std::get throws
// bad_variant_access when t is not an object.
const Tree* member(const Tree& t, std::string_view key) {
  for (auto& m : std::get<Tree::Object>(t.value)) {
    if (m.key == key) return &m.value;
  }
  return nullptr;
}

const std::string& str(const Tree& t) { return std::get<std::string>(t.value); }

// Header values were sent as latin-1: back to the bytes they stand for.
std::string latin1_bytes(const std::string& utf8) {
  std::string out;
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      // Latin-1 characters up to 0xFF take at most two UTF-8 bytes. "é" arrives as C3 A9, and
      // ((0xC3 & 0x1F) << 6) | (0xA9 & 0x3F) gives 0xE9.
      auto next = static_cast<unsigned char>(utf8[++i]);
      out += static_cast<char>(((c & 0x1F) << 6) | (next & 0x3F));
    }
  }
  return out;
}

}  // namespace

// Blocks until the server prints its first stdout line, a JSON object holding the port it listens
// on.
ScriptedServer::ScriptedServer(std::string_view script)
    : process_({"python3.14", source_dir() + "/" + std::string(script)}) {
  auto line = process_.read_line();
  if (!line) throw std::runtime_error("scripted server did not start");
  auto tree = json::parse(*line);
  port_ = static_cast<std::uint16_t>(std::get<json::Number>(member(*tree, "port")->value).u);
}

std::string ScriptedServer::url(std::string_view path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

// Commands and replies alternate strictly over the pipes. Every helper writes one line and reads
// exactly one line back before the next command, which keeps them paired.
std::string ScriptedServer::command(std::string_view json_line) {
  process_.write_line(json_line);
  auto line = process_.read_line();
  if (!line) throw std::runtime_error("scripted server stopped");
  return *line;
}

// replies_json is spliced into the command unchanged, so it must already be a JSON array.
void ScriptedServer::script(std::string_view replies_json) {
  command(R"({"cmd": "script", "replies": )" + std::string(replies_json) + "}");
}

void ScriptedServer::set_default(std::string_view reply_json) {
  command(R"({"cmd": "default", "reply": )" + std::string(reply_json) + "}");
}

void ScriptedServer::clear() { command(R"({"cmd": "clear"})"); }

int ScriptedServer::connections() {
  auto tree = json::parse(command(R"({"cmd": "connections"})"));
  return static_cast<int>(std::get<json::Number>(member(*tree, "connections")->value).u);
}

std::vector<RecordedRequest> ScriptedServer::requests() {
  auto tree = json::parse(command(R"({"cmd": "requests"})"));
  std::vector<RecordedRequest> out;
  for (const Tree& r : std::get<Tree::Array>(member(*tree, "requests")->value)) {
    RecordedRequest rec;
    rec.method = str(*member(r, "method"));
    rec.path = str(*member(r, "path"));
    for (const Tree& h : std::get<Tree::Array>(member(r, "headers")->value)) {
      auto& pair = std::get<Tree::Array>(h.value);
      rec.headers.emplace_back(latin1_bytes(str(pair[0])), latin1_bytes(str(pair[1])));
    }
    // Bodies travel as base64, so bytes that JSON text cannot carry survive the trip.
    rec.body = *text::base64_decode(str(*member(r, "body_b64")));
    // The connection number lets a test tell which requests shared a connection.
    rec.connection = static_cast<int>(std::get<json::Number>(member(r, "connection")->value).u);
    out.push_back(std::move(rec));
  }
  return out;
}

}  // namespace qb::test

namespace qb::test {

// Reads and discards the child's stdout until EOF. The destructor then signals the child and reaps
// it.
void run_or_throw(std::vector<std::string> argv) {
  ChildProcess child(std::move(argv));
  while (child.read_line()) {
  }
}

namespace {

// A connect that succeeds on loopback shows that something listens on the port. The connection is
// closed at once.
bool port_accepts(std::uint16_t port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

}  // namespace

// Generates the certificates into a fresh directory and fills every @DIR@ and @PORT@ in the config
// template. It then writes a 256 KiB file to serve and starts nginx with its prefix, config and
// error log in that directory.
TlsNginx::TlsNginx() : dir_(make_temp_dir()), port_(free_port()) {
  run_or_throw({"python3.14", source_dir() + "/tests/peers/make_tls_certs.py", dir_});
  std::string conf = [&] {
    std::ifstream in(source_dir() + "/tests/peers/nginx_tls_h2.conf");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }();
  for (auto [key, value] : {std::pair<std::string, std::string>{"@DIR@", dir_},
                            {"@PORT@", std::to_string(port_)}}) {
    for (auto at = conf.find(key); at != std::string::npos; at = conf.find(key)) {
      conf.replace(at, key.size(), value);
    }
  }
  std::ofstream(dir_ + "/nginx.conf") << conf;
  ::mkdir((dir_ + "/files").c_str(), 0700);
  std::ofstream(dir_ + "/files/blob") << std::string(256 * 1024, 'n');
  nginx_.emplace(std::vector<std::string>{"nginx", "-p", dir_, "-c", dir_ + "/nginx.conf", "-e",
                                          dir_ + "/error.log"});
  // Polls for up to 200 × 20 ms = 4 s before giving up.
  for (int i = 0; i < 200 && !port_accepts(port_); ++i) ::usleep(20'000);
  if (!port_accepts(port_)) throw std::runtime_error("nginx did not start");
}

TlsNginx::~TlsNginx() {
  // nginx is terminated and reaped before its directory is removed.
  nginx_.reset();
  run_or_throw({"rm", "-rf", dir_});
}

std::string TlsNginx::url(std::string_view path) const {
  return "https://127.0.0.1:" + std::to_string(port_) + std::string(path);
}

}  // namespace qb::test
