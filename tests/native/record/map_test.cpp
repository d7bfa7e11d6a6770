// The record map: lookups and equality on both sides of the size at which it
// starts keeping an index, and value semantics of an indexed map.
#include "platform/record/map.hpp"

#include <gtest/gtest.h>

#include <string>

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

}  // namespace
