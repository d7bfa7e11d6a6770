// The map type of records: unique string keys, value semantics, no defined
// order (it iterates in insertion order, which callers must not rely on).
//
// Record maps are small (a handful of labels, volumes or properties), and a
// hash table costs a node per entry and a bucket array per map: construction
// and destruction of every record holding one pays for them. Here the entries
// live in one vector, so a one-entry map is one allocation, and a small map is
// searched linearly. Past kLinearUpTo entries a table of entry positions is
// kept beside the vector, so that a map decoded from a reply of 100,000
// entries (repeated keys replace earlier ones, hence a search per key) stays
// linear in time. That table places keys by a hash under the process's
// secret (platform/hash/keyed_hash.hpp): the server that chose the keys
// cannot make them crowd one part of it.
#pragma once

#include <algorithm>
#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/hash/keyed_hash.hpp"

namespace qb::rec {

// Tests read the index through this.
struct MapIndexProbe;

template <class K>
concept MapKey =
    std::convertible_to<const K&, std::string_view> && std::constructible_from<std::string, K&&>;

template <class V>
class Map {
  using Entries = std::vector<std::pair<std::string, V>>;

 public:
  using key_type = std::string;
  using mapped_type = V;
  using value_type = std::pair<std::string, V>;
  using size_type = std::size_t;
  // Keys must not be changed through an iterator: the index would not know.
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;

  Map() = default;
  // Like the standard maps, the first of repeated keys is kept.
  Map(std::initializer_list<value_type> entries) : Map(entries.begin(), entries.end()) {}
  template <std::input_iterator It>
  Map(It first, It last) {
    for (; first != last; ++first) try_emplace(first->first, first->second);
  }

  iterator begin() noexcept { return entries_.begin(); }
  iterator end() noexcept { return entries_.end(); }
  const_iterator begin() const noexcept { return entries_.begin(); }
  const_iterator end() const noexcept { return entries_.end(); }
  size_type size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }

  void clear() noexcept {
    entries_.clear();
    slots_.clear();
  }

  // The most memory one entry can hold beside its key's and value's own
  // heap parts: its place in the entries' vector, which may be twice as long
  // as it is full, and up to four slots of the index.
  static constexpr std::size_t most_bytes_per_entry() noexcept {
    return 2 * sizeof(value_type) + 4 * sizeof(std::uint64_t);
  }

  void reserve(size_type n) {
    entries_.reserve(n);
    if (n > kLinearUpTo) index_for(n);
  }

  iterator find(std::string_view key) { return at_position(locate(key, hash_if_indexed(key))); }
  const_iterator find(std::string_view key) const {
    const std::size_t pos = locate(key, hash_if_indexed(key));
    return pos == kAbsent ? end() : begin() + static_cast<std::ptrdiff_t>(pos);
  }
  bool contains(std::string_view key) const { return find(key) != end(); }
  size_type count(std::string_view key) const { return contains(key) ? 1 : 0; }

  V& at(std::string_view key) { return const_cast<V&>(std::as_const(*this).at(key)); }
  const V& at(std::string_view key) const {
    auto it = find(key);
    if (it == end()) throw std::out_of_range("rec::Map::at: no such key");
    return it->second;
  }

  template <MapKey K>
  V& operator[](K&& key) {
    return try_emplace(std::forward<K>(key)).first->second;
  }

  // Adds an entry with a value made from `args` unless the key is there.
  template <MapKey K, class... Args>
  std::pair<iterator, bool> try_emplace(K&& key, Args&&... args) {
    const std::string_view view = key;
    const std::uint32_t hash = hash_if_indexed(view);
    if (std::size_t pos = locate(view, hash); pos != kAbsent) return {at_position(pos), false};
    append(hash, std::forward<K>(key), std::forward<Args>(args)...);
    return {std::prev(end()), true};
  }

  template <MapKey K, class M>
  std::pair<iterator, bool> insert_or_assign(K&& key, M&& value) {
    const std::string_view view = key;
    const std::uint32_t hash = hash_if_indexed(view);
    if (std::size_t pos = locate(view, hash); pos != kAbsent) {
      entries_[pos].second = std::forward<M>(value);
      return {at_position(pos), false};
    }
    append(hash, std::forward<K>(key), std::forward<M>(value));
    return {std::prev(end()), true};
  }

  // Adds an entry without looking for its key, for a source whose keys are
  // known to be distinct. The key must not be in the map.
  template <MapKey K, class... Args>
  value_type& append_unique(K&& key, Args&&... args) {
    const std::uint32_t hash = hash_if_indexed(key);
    append(hash, std::forward<K>(key), std::forward<Args>(args)...);
    return entries_.back();
  }

  // Order plays no part: equal sizes, and every key of one found in the other
  // with an equal value (linear for indexed maps, at most kLinearUpTo squared
  // comparisons for the others).
  friend bool operator==(const Map& a, const Map& b) {
    if (a.size() != b.size()) return false;
    for (const auto& [key, value] : a) {
      auto other = b.find(key);
      if (other == b.end() || !(other->second == value)) return false;
    }
    return true;
  }

 private:
  static constexpr std::size_t kLinearUpTo = 16;
  static constexpr std::size_t kAbsent = static_cast<std::size_t>(-1);
  static constexpr std::size_t kMinSlots = 64;

  // A slot of the index: the key's 32-bit hash above, the entry's position
  // plus one below (0: an empty slot). The hash kept in the slot both skips
  // most key comparisons and places the slot again when the table grows,
  // without hashing the keys again. Positions fit in 32 bits: four billion
  // entries would need far more memory than any reply may take.
  using Slot = std::uint64_t;

  static std::uint32_t hash_of(std::string_view key) noexcept {
    return static_cast<std::uint32_t>(hash::keyed(key));
  }
  std::uint32_t hash_if_indexed(std::string_view key) const noexcept {
    return slots_.empty() ? 0 : hash_of(key);
  }

  iterator at_position(std::size_t pos) {
    return pos == kAbsent ? end() : begin() + static_cast<std::ptrdiff_t>(pos);
  }

  // The entry position of `key`, or kAbsent. `hash` counts only when indexed.
  std::size_t locate(std::string_view key, std::uint32_t hash) const noexcept {
    if (slots_.empty()) {
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first == key) return i;
      }
      return kAbsent;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot slot = slots_[i];
      if (slot == 0) return kAbsent;
      if (static_cast<std::uint32_t>(slot >> 32) == hash) {
        const std::size_t pos = static_cast<std::uint32_t>(slot) - 1;
        if (entries_[pos].first == key) return pos;
      }
    }
  }

  template <class K, class... Args>
  void append(std::uint32_t hash, K&& key, Args&&... args) {
    entries_.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::forward<K>(key)),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    const std::size_t n = entries_.size();
    if (slots_.empty()) {
      if (n > kLinearUpTo) index_for(n);  // hashes every entry, the new one too
      return;
    }
    if (2 * n > slots_.size()) index_for(n);
    place(slots_, hash, n - 1);
  }

  static void place(std::vector<Slot>& slots, std::uint32_t hash, std::size_t pos) noexcept {
    const std::size_t mask = slots.size() - 1;
    std::size_t i = hash & mask;
    while (slots[i] != 0) i = (i + 1) & mask;
    slots[i] = (Slot{hash} << 32) | static_cast<std::uint32_t>(pos + 1);
  }

  // An index with room for `n` entries (at most half full), holding every
  // entry there is, or (when growing one) every entry it held.
  void index_for(std::size_t n) {
    const std::size_t size = std::bit_ceil(std::max(2 * n, kMinSlots));
    if (slots_.size() >= size) return;
    std::vector<Slot> slots(size, 0);
    if (slots_.empty()) {
      for (std::size_t i = 0; i < entries_.size(); ++i) place(slots, hash_of(entries_[i].first), i);
    } else {
      for (const Slot slot : slots_) {
        if (slot != 0) {
          place(slots, static_cast<std::uint32_t>(slot >> 32),
                static_cast<std::uint32_t>(slot) - 1);
        }
      }
    }
    slots_ = std::move(slots);
  }

  friend struct MapIndexProbe;

  Entries entries_;
  std::vector<Slot> slots_;  // empty: searched linearly
};

}  // namespace qb::rec
