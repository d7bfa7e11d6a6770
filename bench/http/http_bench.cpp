// The transport's side of the HTTP benchmark (run_http_bench.py drives it):
//   http_bench small URL COUNT THREADS   COUNT GETs spread over THREADS threads
//   http_bench download URL              one GET, body streamed and counted
// Prints one line: seconds elapsed and bytes received.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "http/client.hpp"

namespace {

using Clock = std::chrono::steady_clock;

std::size_t fetch(const qb::http::HttpClient& client, const std::string& url, bool stream) {
  auto response = client.execute(client.request("GET", url));
  if (!response) {
    std::fprintf(stderr, "request failed: %s\n", response.error().text().c_str());
    std::exit(1);
  }
  std::size_t bytes = 0;
  if (!stream) return response->body.read_all().value().size();
  for (;;) {
    auto chunk = response->body.next_chunk();
    if (!chunk) {
      std::fprintf(stderr, "body failed: %s\n", chunk.error().text().c_str());
      std::exit(1);
    }
    if (!*chunk) return bytes;
    bytes += (*chunk)->size();
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: http_bench small URL COUNT THREADS | download URL\n");
    return 2;
  }
  std::string mode = argv[1];
  std::string url = argv[2];
  auto client = qb::http::HttpClient::create().value();
  fetch(client, url + (mode == "small" ? "" : "?warm"), false);  // connection set up

  std::atomic<std::size_t> bytes{0};
  auto start = Clock::now();
  if (mode == "small" && argc == 5) {
    int count = std::atoi(argv[3]);
    int threads = std::atoi(argv[4]);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
      int share = count / threads + (t < count % threads ? 1 : 0);
      pool.emplace_back([&, share] {
        for (int i = 0; i < share; ++i) bytes += fetch(client, url, false);
      });
    }
    for (auto& t : pool) t.join();
  } else {
    bytes += fetch(client, url, true);
  }
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("%.6f %zu\n", seconds, bytes.load());
  return 0;
}
