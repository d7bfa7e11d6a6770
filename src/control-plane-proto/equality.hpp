// Equality of control-plane records, and the shared default records.
//
// Fields compare by value, with one rule of their own: an absent optional
// nested record equals a present one that equals its type's default (the
// shared default record, built once per type and never freed). Optional
// scalars and strings keep absent apart from empty; maps compare without
// order; unknown-field stores take part.
//
// Every record of qb::cp gets == (and !=) from the template below through
// argument-dependent lookup: a record is a struct plus its table, nothing more.
#pragma once

#include <optional>
#include <type_traits>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::cp {

// The process's default record of type T, built on first use (concurrent
// first uses build it once) and kept for the life of the process.
template <class T>
const T& shared_default() {
  static const T* const value = new T{};
  return *value;
}

namespace detail {

template <class T>
bool field_equal(const T& a, const T& b) {
  if constexpr (rec::is_optional_v<T>) {
    using V = rec::unbox_t<typename T::value_type>;
    if constexpr (rec::Record<V>) {
      if (a && b) return rec::unbox(*a) == rec::unbox(*b);
      if (!a && !b) return true;
      return rec::unbox(a ? *a : *b) == shared_default<V>();
    } else {
      return a == b;
    }
  } else {
    return a == b;
  }
}

}  // namespace detail

template <rec::Record R>
bool operator==(const R& a, const R& b) {
  bool equal = true;
  rec::for_each_field<R>([&](const auto& d) {
    equal = equal && detail::field_equal(d.get(a), d.get(b));
  });
  if constexpr (rec::has_unknown_v<R>) {
    equal = equal && a.*rec::Describe<R>::unknown == b.*rec::Describe<R>::unknown;
  }
  return equal;
}

}  // namespace qb::cp
