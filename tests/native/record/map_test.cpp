// The record map: lookups and equality on both sides of the size at which it
// starts keeping an index, value semantics of an indexed map, and an index
// that keys chosen against a known hash cannot crowd.
#include "platform/record/map.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/hash/siphash.hpp"

namespace qb::rec {

struct MapIndexProbe {
  // The slots that finding every key of `m` visits, in all.
  template <class V>
  static std::size_t slots_visited(const Map<V>& m) {
    const std::size_t mask = m.slots_.size() - 1;
    std::size_t visited = 0;
    for (std::size_t i = 0; i < m.slots_.size(); ++i) {
      if (m.slots_[i] == 0) continue;
      const std::size_t home = static_cast<std::uint32_t>(m.slots_[i] >> 32) & mask;
      visited += ((i - home) & mask) + 1;
    }
    return visited;
  }
};

}  // namespace qb::rec

namespace {

using qb::rec::Map;

// Sizes around the switch from linear search to the index, and past the
// index's first growth.
constexpr int kSizes[] = {1, 3, 16, 17, 40, 1000};

Map<std::string> numbered(int n, bool backwards, const std::string& suffix = "") {
  Map<std::string> m;
  for (int i = 0; i < n; ++i) {
    const int k = backwards ? n - 1 - i : i;
    m.insert_or_assign("k" + std::to_string(k), std::to_string(k) + suffix);
  }
  return m;
}

TEST(Map, EveryKeyIsFoundOnceWhateverTheSize) {
  for (int n : kSizes) {
    Map<std::string> m = numbered(n, false);
    // A second pass replaces in place: no entry is added.
    for (int i = 0; i < n; ++i) {
      auto [it, inserted] = m.insert_or_assign("k" + std::to_string(i), "new");
      EXPECT_FALSE(inserted) << n;
      EXPECT_EQ(it->first, "k" + std::to_string(i));
      EXPECT_FALSE(m.try_emplace("k" + std::to_string(i), "ignored").second) << n;
    }
    ASSERT_EQ(m.size(), static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) EXPECT_EQ(m.at("k" + std::to_string(i)), "new") << n << " " << i;
    EXPECT_FALSE(m.contains("k" + std::to_string(n))) << n;
    EXPECT_FALSE(m.contains("")) << n;
  }
}

TEST(Map, EqualityIgnoresOrder) {
  for (int n : kSizes) {
    const Map<std::string> forwards = numbered(n, false);
    EXPECT_EQ(forwards, numbered(n, true)) << n;
    EXPECT_NE(forwards, numbered(n, true, "x")) << n;  // same keys, other values
    EXPECT_NE(forwards, numbered(n + 1, true)) << n;
    Map<std::string> other_key = numbered(n, true);
    other_key.insert_or_assign("extra", "0");
    EXPECT_NE(numbered(n + 1, false), other_key) << n;  // same size, one key differs
  }
}

TEST(Map, CopiesAndClearedMapsStandAlone) {
  Map<std::string> original = numbered(40, false);
  Map<std::string> copy = original;
  copy.insert_or_assign("k3", "changed");
  copy.insert_or_assign("added", "1");
  EXPECT_EQ(original.at("k3"), "3");
  EXPECT_FALSE(original.contains("added"));
  EXPECT_EQ(copy.size(), 41u);

  Map<std::string> moved = std::move(copy);
  EXPECT_EQ(moved.at("added"), "1");

  // Refilled after a clear, below the index's size: no stale position is found.
  moved.clear();
  EXPECT_FALSE(moved.contains("k3"));
  moved.insert_or_assign("k3", "again");
  EXPECT_EQ(moved.size(), 1u);
  EXPECT_EQ(moved.at("k3"), "again");
}

// Keys that a server could find by brute force against a hash it can
// compute: "k<n>" whose hash puts them in the first 256 of the 65,536 slots
// that index 20,000 entries (and so in the first 256 of every smaller index).
std::vector<std::string> crowding_keys(const std::function<std::uint64_t(std::string_view)>& hash,
                                       std::size_t count) {
  std::vector<std::string> keys;
  for (std::uint64_t n = 0; keys.size() < count; ++n) {
    std::string key = "k" + std::to_string(n);
    if ((hash(key) & 0xffff) < 256) keys.push_back(std::move(key));
  }
  return keys;
}

TEST(Map, KeysChosenAgainstAKnownHashDoNotCrowdTheIndex) {
  constexpr std::size_t kKeys = 20'000;
  const std::function<std::uint64_t(std::string_view)> known_hashes[] = {
      // The standard library's string hash (its seed is fixed), folded to
      // the 32 bits an index slot keeps.
      [](std::string_view key) -> std::uint64_t {
        const std::uint64_t h = std::hash<std::string_view>{}(key);
        return static_cast<std::uint32_t>(h ^ (h >> 32));
      },
      // The map's own hash function under a secret other than the process's.
      [](std::string_view key) {
        return qb::hash::siphash13({0, 0}, key);
      },
  };
  for (std::size_t h = 0; h < std::size(known_hashes); ++h) {
    const std::vector<std::string> keys = crowding_keys(known_hashes[h], kKeys);
    Map<std::size_t> m;
    for (std::size_t i = 0; i < keys.size(); ++i) m.insert_or_assign(keys[i], i);
    ASSERT_EQ(m.size(), kKeys) << h;
    // Spread at random, finding a key visits about 1.2 slots at this load;
    // crowded, 10,000 on average.
    EXPECT_LT(qb::rec::MapIndexProbe::slots_visited(m), 2 * kKeys) << h;
    for (std::size_t i = 0; i < keys.size(); i += 997) EXPECT_EQ(m.at(keys[i]), i) << h;
  }
}

}  // namespace
