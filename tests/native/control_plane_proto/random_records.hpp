// Random records for property and fuzz tests, filled generically from the
// field tables: every field kind, optional fields present or absent, lists
// and maps of a few entries, oneofs on any member, bounded nesting.
#pragma once

#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace wt {

// Every fill draws from rng in a fixed order, so the same seed and the same sequence of calls give
// the same records.
struct RandomFill {
  std::mt19937_64 rng;
  bool unknown_fields = false;  // add unknown fields (numbers from 1000) to every store
  // Nesting level, raised while a record's fields or a Struct's or ListValue's children are
  // filled. At 4 and above, optionals stay absent and lists and maps stay empty. Above 3, a Value
  // takes only leaf kinds.
  int depth = 0;

  explicit RandomFill(std::uint64_t seed, bool unknowns = false)
      : rng(seed), unknown_fields(unknowns) {}

  // Uniform in [0, n - 1]. Every caller here passes n of at least 1, since 0 would wrap n - 1 to
  // the largest value.
  std::uint64_t below(std::uint64_t n) {
    return std::uniform_int_distribution<std::uint64_t>(0, n - 1)(rng);
  }
  bool coin() { return below(2) == 0; }

  std::string text() {
    static constexpr std::string_view fragments[] = {"a", "Z", "0", " ", "\"", "\\", "\n", "\x01",
                                                  "\xc3\xa9", "\xe2\x82\xac", "\xf0\x9f\x98\x80",
                                                  "/", "\xcc\x81"};
    std::string out;
    // Zero to five fragments, picked with repeats, so one string in six is empty.
    for (std::uint64_t n = below(6); n > 0; --n) out += fragments[below(std::size(fragments))];
    return out;
  }

  template <class I>
  I integer() {
    using L = std::numeric_limits<I>;
    // Five equally likely cases. For unsigned types min() is 0, so zero comes up two times in
    // five. The last case truncates a 64-bit draw to I.
    switch (below(5)) {
      case 0: return 0;
      case 1: return L::max();
      case 2: return L::min();
      case 3: return static_cast<I>(below(300));
      default: return static_cast<I>(rng());
    }
  }

  double number() {
    static constexpr double values[] = {0.0,    -0.0, 1.0,  -2.5,         1e300,
                                        5e-324, 0.1,  1e16, 123456789.125};
    // Half the draws come from the fixed list and half are uniform in [-1e6, 1e6). The list holds
    // no NaN, which never compares equal to itself and so could never pass the equality checks.
    return coin() ? values[below(std::size(values))]
                  : std::uniform_real_distribution<double>(-1e6, 1e6)(rng);
  }

  void fill(qb::pb::UnknownFields& store, int level = 0) {
    // Without unknowns, stores are left untouched; with them, two stores in three still stay
    // empty.
    if (!unknown_fields || below(3) != 0) return;
    for (std::uint64_t n = below(3) + 1; n > 0; --n) {
      qb::pb::UnknownField f;
      f.number = 1000 + static_cast<std::uint32_t>(below(50));
      static constexpr qb::pb::UnknownKind kinds[] = {
          qb::pb::UnknownKind::Varint, qb::pb::UnknownKind::Fixed64,
          qb::pb::UnknownKind::LengthDelimited, qb::pb::UnknownKind::Group,
          qb::pb::UnknownKind::Fixed32};
      // Levels 0 and 1 may choose all five kinds, but level 2 only the first three, so groups nest
      // at most two deep.
      f.kind = kinds[below(level < 2 ? 5 : 3)];
      if (f.kind == qb::pb::UnknownKind::Fixed32) f.scalar = static_cast<std::uint32_t>(rng());
      if (f.kind == qb::pb::UnknownKind::Varint || f.kind == qb::pb::UnknownKind::Fixed64) {
        f.scalar = rng();
      }
      if (f.kind == qb::pb::UnknownKind::LengthDelimited) f.bytes = text();
      if (f.kind == qb::pb::UnknownKind::Group) {
        bool saved = unknown_fields;
        // The nested store passes the same one-in-three gate, so most groups stay empty.
        fill(f.group, level + 1);
        unknown_fields = saved;
      }
      store.fields.push_back(std::move(f));
    }
  }

  void fill(qb::rec::Timestamp& t) {
    t.seconds = std::uniform_int_distribution<std::int64_t>(-62135596800, 253402300799)(rng);
    t.nanos = static_cast<std::int32_t>(below(1'000'000'000));
    fill(t.unknown);
  }

  // A Value always has a kind: JSON has no spelling for a Value without one.
  void fill(qb::rec::Value& v) {
    // Six kinds when shallow. Above depth 3 only the first four are drawn (null, number, text,
    // bool), which ends Struct and list nesting.
    switch (below(depth > 3 ? 4 : 6)) {
      case 0: v.kind = qb::rec::OpenEnum<qb::rec::NullValue>{}; break;
      case 1: v.kind = number(); break;
      case 2: v.kind = text(); break;
      case 3: v.kind = coin(); break;
      case 4: {
        qb::rec::Struct s;
        ++depth;
        // Keys come from text(), so a repeated key overwrites and the Struct can end with fewer
        // entries than were drawn.
        for (std::uint64_t n = below(3); n > 0; --n) fill(s.fields[text()]);
        --depth;
        fill(s.unknown);
        v.kind = qb::rec::Box<qb::rec::Struct>(std::move(s));
        break;
      }
      default: {
        qb::rec::ListValue l;
        ++depth;
        for (std::uint64_t n = below(3); n > 0; --n) fill(l.values.emplace_back());
        --depth;
        fill(l.unknown);
        v.kind = qb::rec::Box<qb::rec::ListValue>(std::move(l));
      }
    }
    fill(v.unknown);
  }

  template <class T>
  void fill(T& v) {
    // Branch order matters: bool must be caught before is_integral_v, which is also true for bool.
    if constexpr (std::is_same_v<T, std::string>) {
      v = text();
    } else if constexpr (std::is_same_v<T, qb::rec::Bytes>) {
      v.data.clear();
      for (std::uint64_t n = below(6); n > 0; --n) v.data.push_back(static_cast<char>(rng()));
    } else if constexpr (std::is_same_v<T, bool>) {
      v = coin();
    } else if constexpr (std::is_integral_v<T>) {
      v = integer<T>();
    } else if constexpr (qb::rec::is_open_enum_v<T>) {
      // Half the draws stay in 0–4 and half are edge or random int32 values, so values outside
      // that small range are covered too.
      v.value = coin() ? static_cast<std::int32_t>(below(5)) : integer<std::int32_t>();
    } else if constexpr (qb::rec::is_optional_v<T>) {
      // Present with chance one half below depth 4; always absent deeper.
      if (depth < 4 && coin()) {
        fill(v.emplace());
      } else {
        v.reset();
      }
    } else if constexpr (qb::rec::is_vector_v<T>) {
      v.clear();
      if (depth < 4) {
        for (std::uint64_t n = below(3); n > 0; --n) fill(v.emplace_back());
      }
    } else if constexpr (qb::rec::is_map_v<T>) {
      v.clear();
      if (depth < 4) {
        // A key drawn twice overwrites, so the map holds at most the drawn count.
        for (std::uint64_t n = below(3); n > 0; --n) fill(v[text()]);
      }
    } else if constexpr (qb::rec::is_box_v<T>) {
      fill(*v);
    } else if constexpr (qb::rec::Record<T>) {
      ++depth;
      qb::rec::for_each_field<T>([&](const auto& d) {
        using D = std::remove_cvref_t<decltype(d)>;
        if constexpr (qb::rec::is_oneof_v<D>) {
          auto& held = d.get(v);
          constexpr std::size_t n = std::variant_size_v<typename D::member_type>;
          // Each member is equally likely. If the chosen one is std::monostate, its fill does
          // nothing and the oneof holds that empty alternative. The fold below compares every
          // index with pick and emplaces only the match.
          std::size_t pick = below(n);
          [&]<std::size_t... A>(std::index_sequence<A...>) {
            ((pick == A ? (void)fill(held.template emplace<A>()) : void()), ...);
          }(std::make_index_sequence<n>{});
        } else {
          fill(d.get(v));
        }
      });
      // The record's unknown store is filled after its fields, still at the record's depth.
      if constexpr (qb::rec::has_unknown_v<T>) fill(v.*qb::rec::Describe<T>::unknown);
      --depth;
    } else if constexpr (std::is_same_v<T, std::monostate>) {
    } else {
      // The condition depends on T, so the error fires only for a member type that none of the
      // branches above handles.
      static_assert(sizeof(T) == 0, "no random filling for this member type");
    }
  }
};

}  // namespace wt
