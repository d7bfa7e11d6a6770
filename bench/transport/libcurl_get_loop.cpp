// libcurl alone, with nothing above it: one reused easy handle GETs a URL
// COUNT times and drops each body, the way a C program would. uc_get.py runs
// it beside the Python clients as the floor of a call's cost: whatever a
// client adds (an interpreter call, decoding, objects) comes on top of this.
//   libcurl_get_loop URL COUNT
// Prints wall and CPU (user + sys) microseconds per call and voluntary
// context switches per call, measured after one warm-up call.
#include <curl/curl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

std::size_t drop(char*, std::size_t size, std::size_t n, void*) { return size * n; }

struct Usage {
  double cpu;
  long switches;
};

Usage usage() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return {seconds(r.ru_utime) + seconds(r.ru_stime), r.ru_nvcsw};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: libcurl_get_loop URL COUNT\n");
    return 2;
  }
  const char* url = argv[1];
  const long count = std::strtol(argv[2], nullptr, 10);
  curl_global_init(CURL_GLOBAL_DEFAULT);
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &drop);
  curl_easy_setopt(easy, CURLOPT_URL, url);
  if (curl_easy_perform(easy) != CURLE_OK || count <= 0) return 1;
  const auto t0 = std::chrono::steady_clock::now();
  const Usage u0 = usage();
  for (long i = 0; i < count; ++i) {
    curl_easy_setopt(easy, CURLOPT_URL, url);  // as a client that builds each URL would
    if (curl_easy_perform(easy) != CURLE_OK) return 1;
  }
  const Usage u1 = usage();
  const std::chrono::duration<double, std::micro> wall = std::chrono::steady_clock::now() - t0;
  std::printf("%.3f %.3f %.3f\n", wall.count() / count, (u1.cpu - u0.cpu) * 1e6 / count,
              static_cast<double>(u1.switches - u0.switches) / count);
  curl_easy_cleanup(easy);
  curl_global_cleanup();
  return 0;
}
