// Value equality of records, driven by their field tables, and the shared
// default record of each type.
//
// Every field compares by the rule of its kind, which its C++ type states:
// texts, numbers and enums by value; optional scalars and texts keep unset
// apart from empty; lists position by position; maps by key, whatever their
// order; a oneof by its chosen member and that member's payload; unknown
// fields entry by entry. One kind has a rule of its own: an optional nested
// record that is absent on one side stands for the default record of its
// type, so it equals a present record that holds nothing but defaults. The
// rule does not reach oneof members, which are never optional records.
//
// A service makes its records use this equality by declaring, in its own
// namespace, the operator that argument-dependent lookup finds:
//
//   template <qb::rec::Record R>
//   bool operator==(const R& a, const R& b) { return qb::rec::equal(a, b); }
#pragma once

#include <atomic>
#include <cstddef>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::rec {

// The process's default record of type T: built by its first use, published
// once without a lock (a thread that loses the race drops its own copy and
// uses the published one), never changed and never freed.
template <class T>
const T& shared_default() {
  static std::atomic<const T*> slot{nullptr};
  const T* seen = slot.load(std::memory_order_acquire);
  if (seen != nullptr) return *seen;
  const T* built = new T{};
  if (slot.compare_exchange_strong(seen, built, std::memory_order_acq_rel,
                                   std::memory_order_acquire)) {
    return *built;
  }
  delete built;
  return *seen;
}

template <Record R>
bool equal(const R& a, const R& b);

namespace detail {

template <class T>
inline constexpr bool is_variant_v = false;
template <class... A>
inline constexpr bool is_variant_v<std::variant<A...>> = true;

template <class T>
bool value_equal(const T& a, const T& b);

// An absent nested record against a present one: equal when the present one
// holds the default record of its type.
template <class V, class Stored>
bool nested_equal(const std::optional<Stored>& a, const std::optional<Stored>& b) {
  if (a && b) return equal(unbox(*a), unbox(*b));
  if (!a && !b) return true;
  return equal(unbox(a ? *a : *b), shared_default<V>());
}

// The same member chosen on both sides, with equal payloads. Members are told
// apart by position: two members may share a payload type.
template <class V, std::size_t... I>
bool variant_equal(const V& a, const V& b, std::index_sequence<I...>) {
  if (a.index() != b.index()) return false;
  bool same = true;
  ((a.index() == I && (same = value_equal(*std::get_if<I>(&a), *std::get_if<I>(&b)), true)) ||
   ...);
  return same;
}

template <class V>
bool map_equal(const Map<V>& a, const Map<V>& b) {
  if (a.size() != b.size()) return false;
  for (const auto& [key, value] : a) {
    auto other = b.find(key);
    if (other == b.end() || !value_equal(value, other->second)) return false;
  }
  return true;
}

template <class T>
bool value_equal(const T& a, const T& b) {
  if constexpr (Record<T>) {
    return equal(a, b);
  } else if constexpr (is_box_v<T>) {
    return value_equal(*a, *b);
  } else if constexpr (is_optional_v<T>) {
    if constexpr (Record<unbox_t<typename T::value_type>>) {
      return nested_equal<unbox_t<typename T::value_type>>(a, b);
    } else {
      return a.has_value() == b.has_value() && (!a || value_equal(*a, *b));
    }
  } else if constexpr (is_vector_v<T>) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!value_equal(a[i], b[i])) return false;
    }
    return true;
  } else if constexpr (is_map_v<T>) {
    return map_equal(a, b);
  } else if constexpr (is_variant_v<T>) {
    return variant_equal(a, b, std::make_index_sequence<std::variant_size_v<T>>{});
  } else {
    return a == b;
  }
}

}  // namespace detail

// Whether two records of one type hold the same value: every declared field
// by the rule of its kind, then the unknown fields. Stops at the first
// difference; allocates nothing beyond the one-time shared default records.
template <Record R>
bool equal(const R& a, const R& b) {
  bool same = true;
  for_each_field<R>([&](const auto& d) {
    same = same && detail::value_equal(d.get(a), d.get(b));
  });
  if constexpr (has_unknown_v<R>) {
    same = same && a.*Describe<R>::unknown == b.*Describe<R>::unknown;
  }
  return same;
}

}  // namespace qb::rec
