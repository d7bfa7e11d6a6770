// A reply map of keys chosen to collide, next to one of ordinary keys: a
// catalog whose `properties` hold 100,000 entries, decoded into its record
// and parsed into a tree (where repeated keys are merged).
//
// The chosen keys are those whose std::hash (folded to 32 bits) lands in a
// window of 1,024 slots of the record map's index at that size: a fixed hash
// lets anyone find them by brute force. Prints the best of a few rounds of
// each and the ratio chosen / ordinary.
//
//   ./dev run build/bench/json/map_keys_bench
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/json/read.hpp"
#include "uc-proto/catalog.hpp"
#include "uc-proto/json.hpp"

namespace {

constexpr std::size_t kKeys = 100'000;
constexpr int kRounds = 3;

std::uint32_t folded_std_hash(std::string_view key) {
  const std::uint64_t h = std::hash<std::string_view>{}(key);
  return static_cast<std::uint32_t>(h ^ (h >> 32));
}

// Keys "k<n>"; `chosen` keeps only those whose home slot in an index of
// 2^18 slots (the one that holds 100,000 entries) is among the first 1,024.
std::vector<std::string> make_keys(bool chosen) {
  std::vector<std::string> keys;
  for (std::uint64_t n = 0; keys.size() < kKeys; ++n) {
    std::string key = "k" + std::to_string(n);
    if (!chosen || (folded_std_hash(key) & 0x3ffff) < 1024) keys.push_back(std::move(key));
  }
  return keys;
}

std::string catalog_reply(const std::vector<std::string>& keys) {
  std::string body = R"({"name":"c","properties":{)";
  for (const std::string& key : keys) body += '"' + key + R"(":"v",)";
  body.back() = '}';
  body += '}';
  return body;
}

template <class F>
double best_seconds(F&& run) {
  double best = 1e9;
  for (int i = 0; i < kRounds; ++i) {
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    best = std::min(best, took.count());
  }
  return best;
}

}  // namespace

int main() {
  const std::string ordinary = catalog_reply(make_keys(false));
  const std::string chosen = catalog_reply(make_keys(true));
  std::printf("%zu keys; replies of %.2f MB (ordinary) and %.2f MB (chosen)\n", kKeys,
              ordinary.size() / 1e6, chosen.size() / 1e6);

  auto record = [](const std::string& body) {
    return best_seconds([&] {
      auto catalog = qb::uc::decode_json<qb::uc::Catalog>(body);
      if (!catalog || catalog->properties.size() != kKeys) std::abort();
    });
  };
  auto tree = [](const std::string& body) {
    return best_seconds([&] {
      if (!qb::json::parse(body)) std::abort();
    });
  };
  const double record_ordinary = record(ordinary), record_chosen = record(chosen);
  const double tree_ordinary = tree(ordinary), tree_chosen = tree(chosen);
  std::printf("record map: ordinary %8.1f ms  chosen %8.1f ms  ratio %.2f\n", record_ordinary * 1e3,
              record_chosen * 1e3, record_chosen / record_ordinary);
  std::printf("tree:       ordinary %8.1f ms  chosen %8.1f ms  ratio %.2f\n", tree_ordinary * 1e3,
              tree_chosen * 1e3, tree_chosen / tree_ordinary);
  return 0;
}
