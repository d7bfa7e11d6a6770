// 256 MiB through the file-service client next to the Node libraries' own
// client and to curl posting the same envelope bytes, all against one Node
// Connect peer over HTTP/1.1 on loopback, in one run. Prints milliseconds
// and the ratio of each peer's time to ours.
//
//   fs_transfer_bench [MIB]      (default 256)
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include "file-service-client/calls.hpp"
#include "fs_peers.hpp"

namespace {

using namespace qb;
using namespace qb::fs;
using Clock = std::chrono::steady_clock;

double ms_since(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The "ms" member of a reference client's answer.
double reference_ms(fstest::NodePeer& peer, const std::vector<std::string>& command) {
  std::vector<std::string> argv = {"node",
                                   peer.install_dir() + "/client.mjs",
                                   peer.install_dir() + "/files.binpb",
                                   peer.base(false),
                                   "1.1",
                                   "-"};
  argv.insert(argv.end(), command.begin(), command.end());
  test::ChildProcess child(argv);
  std::string line = child.read_line().value_or("");
  auto at = line.find("\"ms\":");
  return at == std::string::npos ? -1 : std::stod(line.substr(at + 5));
}

// curl POSTing a file of envelope bytes; its own total time.
double curl_ms(const std::string& url, const std::string& body_file) {
  std::string cmd =
      "curl -s -o /dev/null -w '%{time_total}' -H 'content-type: "
      "application/connect+proto' -H 'connect-protocol-version: 1' --data-binary @" +
      body_file + " " + url;
  FILE* p = ::popen(cmd.c_str(), "r");
  char buf[64] = {};
  std::size_t n = std::fread(buf, 1, sizeof buf - 1, p);
  ::pclose(p);
  return n == 0 ? -1 : std::stod(std::string(buf, n)) * 1000;
}

void row(const char* what, double ours, double node, double curl) {
  std::printf("%-10s ours %8.1f ms | node client %8.1f ms (x%.2f) | curl %8.1f ms (x%.2f)\n", what,
              ours, node, node / ours, curl, curl / ours);
}

}  // namespace

int main(int argc, char** argv) {
  const int mib = argc > 1 ? std::atoi(argv[1]) : 256;
  const std::size_t total = static_cast<std::size_t>(mib) << 20;
  fstest::NodePeer peer;
  auto client = fstest::make_client(peer.base(false) + "/", "");
  const std::string dir = test::make_temp_dir();

  // Download: mib chunks of 1 MiB.
  const DownloadFileRequest down{.path = "same/" + std::to_string(mib) + "/1048576"};
  auto start = Clock::now();
  auto chunks = collect_files_download_file(call_files_download_file(client, down).value());
  double ours_down = ms_since(start);
  if (!chunks || chunks->size() != static_cast<std::size_t>(mib)) {
    std::fprintf(stderr, "download failed: %s\n",
                 chunks ? std::to_string(chunks->size()).c_str() : chunks.error().text().c_str());
    return 1;
  }
  chunks->clear();
  std::string down_body = encode_client_stream(std::vector<DownloadFileRequest>{down}).value();
  std::ofstream(dir + "/down.bin", std::ios::binary) << down_body;
  double node_down = reference_ms(peer, {"download", down.path});
  double curl_down = curl_ms(client.call_url(methods::DownloadFile.procedure), dir + "/down.bin");

  // Upload: two messages, the path and then the whole content.
  std::vector<UploadFileRequest> up = {{.path = "bench"}, {.chunk = {std::string(total, 'x')}}};
  start = Clock::now();
  auto sent = call_files_upload_file(client, up);
  double ours_up = ms_since(start);
  if (!sent || sent->file_size != static_cast<std::int64_t>(total)) {
    std::fprintf(stderr, "upload failed: %s\n", sent ? "size" : sent.error().text().c_str());
    return 1;
  }
  start = Clock::now();
  std::string up_body = encode_client_stream(up).value();
  double encode_up = ms_since(start);
  std::ofstream(dir + "/up.bin", std::ios::binary) << up_body;
  up_body = {};
  up.clear();
  double node_up = reference_ms(peer, {"upload", std::to_string(total), std::to_string(total)});
  double curl_up = curl_ms(client.call_url(methods::UploadFile.procedure), dir + "/up.bin");

  std::printf("%d MiB over HTTP/1.1 against the Node Connect peer (lower is better)\n", mib);
  row("download", ours_down, node_down, curl_down);
  row("upload", ours_up, node_up, curl_up);
  std::printf("(of our upload, %.1f ms encode the envelopes)\n", encode_up);
  std::system(("rm -rf '" + dir + "'").c_str());
  return 0;
}
