// The value types that records are made of, beyond the standard ones.
//
// A record is a plain struct whose members are: std::string, Bytes, bool,
// the fixed-width integers, double, float, an open enum (OpenEnum), another
// record (through std::optional, or Box where the type is recursive),
// std::vector of any of these, Map of string to any of these, a oneof
// (std::variant whose first alternative is std::monostate) and, for records
// with a binary form, a store of unknown fields. Value semantics throughout:
// copying a record copies everything, == compares everything.
#pragma once

#include <compare>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/record/map.hpp"

namespace qb::rec {

// Binary data (protobuf `bytes`): kept apart from std::string so that every
// layer can tell text from data by type alone.
struct Bytes {
  std::string data;
  friend bool operator==(const Bytes&, const Bytes&) = default;
};

// A 32-bit enum value that also keeps numbers its enum does not name, so that
// they survive a read followed by a write. `E` is a tag type with an
// EnumInfo specialisation (enum_info.hpp).
template <class E>
struct OpenEnum {
  std::int32_t value = 0;
  friend bool operator==(const OpenEnum&, const OpenEnum&) = default;
};

// An owned, deep-copied value on the heap, for record members whose type is
// not complete where the member is declared (recursive records). Always holds
// a value; wrap it in std::optional for an optional member.
template <class T>
class Box {
 public:
  Box() : p_(std::make_unique<T>()) {}
  Box(T value) : p_(std::make_unique<T>(std::move(value))) {}  // NOLINT: implicit by design
  Box(const Box& o) : p_(std::make_unique<T>(*o.p_)) {}
  Box(Box&&) noexcept = default;
  // A moved-from Box may be assigned to, like any moved-from value.
  Box& operator=(const Box& o) {
    if (this == &o) return *this;
    if (p_) {
      *p_ = *o.p_;
    } else {
      p_ = std::make_unique<T>(*o.p_);
    }
    return *this;
  }
  Box& operator=(Box&&) noexcept = default;

  T& operator*() noexcept { return *p_; }
  const T& operator*() const noexcept { return *p_; }
  T* operator->() noexcept { return p_.get(); }
  const T* operator->() const noexcept { return p_.get(); }
  friend bool operator==(const Box& a, const Box& b) { return *a.p_ == *b.p_; }

 private:
  std::unique_ptr<T> p_;  // never null, except after a move (then only assign or destroy)
};

// An optional nested record kept out of line: allocated only when present,
// so that a record holding several stays small and moves cheaply (a list of
// large records is grown and handed on by moves). Generic code sees it as an
// optional record like any other.
template <class T>
using Nested = std::optional<Box<T>>;

// The value type behind a member that may be boxed: generic code treats a
// Box<T> member exactly as a T member.
template <class T>
struct Unbox {
  using type = T;
};
template <class T>
struct Unbox<Box<T>> {
  using type = T;
};
template <class T>
using unbox_t = typename Unbox<T>::type;

template <class T>
constexpr T& unbox(T& v) noexcept {
  return v;
}
template <class T>
constexpr const T& unbox(const T& v) noexcept {
  return v;
}
template <class T>
T& unbox(Box<T>& v) noexcept {
  return *v;
}
template <class T>
const T& unbox(const Box<T>& v) noexcept {
  return *v;
}

}  // namespace qb::rec
