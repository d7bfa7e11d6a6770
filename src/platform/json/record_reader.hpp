// Reading a record from its field table: the object form (members by key)
// and the array form (field values in declaration order).
//
// Object form: each key is looked up among the record's keys (by length
// first, then by content, starting after the last key matched since replies
// usually follow declaration order). An unknown key's value is skipped. A
// field named twice fails with "duplicate field `{}`" (a null first value
// counts) unless the record's flags say the last one wins. A oneof member
// given null is ignored, unless it holds a google.protobuf.Value, where null
// is a value; otherwise its value is read in full first, so that its own
// error comes before "multiple oneof fields set for '{}'".
//
// Array form: only for records that allow it and hold no oneof. Missing
// trailing fields take their defaults (unless the flags ask for every field);
// one element too many fails.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <cstring>
#include <format>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/json/kinds.hpp"
#include "platform/record/record.hpp"

namespace qb::json::detail {

template <class R>
struct Layout {
  using Fields = std::remove_cvref_t<decltype(rec::Describe<R>::fields)>;
  static constexpr std::size_t field_count = std::tuple_size_v<Fields>;

  template <std::size_t I>
  static constexpr std::size_t slots_of() {
    using D = std::tuple_element_t<I, Fields>;
    if constexpr (rec::is_oneof_v<D>) {
      return std::variant_size_v<typename D::member_type> - 1;
    } else {
      return 1;
    }
  }
  // One slot per plain field and per oneof member.
  static constexpr std::size_t slot_count = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (std::size_t{0} + ... + slots_of<I>());
    }(std::make_index_sequence<field_count>{});
  }();
  static constexpr bool has_oneof = [] {
    return []<std::size_t... I>(std::index_sequence<I...>) {
      return (false || ... || rec::is_oneof_v<std::tuple_element_t<I, Fields>>);
    }(std::make_index_sequence<field_count>{});
  }();
  static constexpr rec::RecordFlags flags = rec::record_flags<R>();
  static constexpr bool array_form = flags.json_array_form && !has_oneof;
};

struct Slot {
  std::string_view name;  // the key that names the field in errors
  std::uint16_t field;    // index in the field table
  bool oneof;
};

struct KeyEntry {
  std::string_view key;
  std::uint16_t slot;
};

// Calls f(field index, is oneof member, key, second key) for every slot.
template <class Rules, class R, class F>
constexpr void for_each_slot(F&& f) {
  std::uint16_t field = 0;
  rec::for_each_field<R>([&](const auto& d) {
    if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
      for (const auto& m : d.members) f(field, true, Rules::key(m), Rules::alt_key(m));
    } else {
      f(field, false, Rules::key(d), Rules::alt_key(d));
    }
    ++field;
  });
}

// Whether the n bytes at a and b are the same. Keys are short, and comparing
// them a word at a time inline costs less than a call to memcmp.
inline bool same_bytes(const char* a, const char* b, std::size_t n) noexcept {
  auto word = [](const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  };
  auto half = [](const char* p) {
    std::uint32_t w;
    std::memcpy(&w, p, 4);
    return w;
  };
  if (n >= 8) {
    for (std::size_t i = 0; i + 8 < n; i += 8) {
      if (word(a + i) != word(b + i)) return false;
    }
    return word(a + n - 8) == word(b + n - 8);  // the last eight, overlapping
  }
  if (n >= 4) return half(a) == half(b) && half(a + n - 4) == half(b + n - 4);
  for (std::size_t i = 0; i < n; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

template <class Rules, class R>
struct Keys {
  static constexpr std::size_t key_count = [] {
    std::size_t n = 0;
    for_each_slot<Rules, R>([&](auto, bool, std::string_view, std::string_view alt) {
      n += alt.empty() ? 1 : 2;
    });
    return n;
  }();

  static constexpr auto slots = [] {
    std::array<Slot, Layout<R>::slot_count> out{};
    std::size_t k = 0;
    for_each_slot<Rules, R>([&](std::uint16_t field, bool oneof, std::string_view key,
                                std::string_view) { out[k++] = Slot{key, field, oneof}; });
    return out;
  }();

  // Every slot's key in table order, then the second spellings.
  static constexpr auto entries = [] {
    std::array<KeyEntry, key_count> out{};
    std::size_t k = 0;
    std::uint16_t slot = 0;
    for_each_slot<Rules, R>([&](auto, bool, std::string_view key, std::string_view) {
      out[k++] = KeyEntry{key, slot++};
    });
    slot = 0;
    for_each_slot<Rules, R>([&](auto, bool, std::string_view, std::string_view alt) {
      if (!alt.empty()) out[k++] = KeyEntry{alt, slot};
      ++slot;
    });
    return out;
  }();

  // The slot of `key`, or -1. `hint` is where the search starts, and is left
  // just after the entry found.
  static int find(std::string_view key, std::size_t& hint) noexcept {
    constexpr std::size_t n = key_count;
    if constexpr (n == 0) {
      return -1;
    } else {
      std::size_t i = hint;
      for (std::size_t tried = 0; tried < n; ++tried) {
        const KeyEntry& e = entries[i];
        i = i + 1 == n ? 0 : i + 1;
        if (e.key.size() == key.size() && same_bytes(e.key.data(), key.data(), key.size())) {
          hint = i;
          return e.slot;
        }
      }
      return -1;
    }
  }
};

template <class Rules, class R, class S, std::size_t I>
bool read_slot_field(S& s, R& r) {
  return read_field<Rules>(s, std::get<I>(rec::Describe<R>::fields).get(r));
}

template <class Rules, class R, class S, std::size_t I, std::size_t A>
bool read_slot_member(S& s, R& r) {
  const auto& oneof = std::get<I>(rec::Describe<R>::fields);
  auto& held = oneof.get(r);
  using Member = std::variant_alternative_t<A + 1, std::remove_cvref_t<decltype(held)>>;
  if constexpr (!std::is_same_v<Member, rec::Value>) {
    Token token = s.peek();
    if (token == Token::Error) return false;
    if (token == Token::Null) return s.null();  // no value: the oneof stays as it is
  }
  Member value{};
  if (!read_element<Rules>(s, value)) return false;
  if (held.index() != 0) {
    return s.fail(std::format("multiple oneof fields set for '{}'", oneof.name));
  }
  held.template emplace<A + 1>(std::move(value));
  return true;
}

template <class Rules, class R, class S>
struct SlotReaders {
  using Fn = bool (*)(S&, R&);
  using Fields = typename Layout<R>::Fields;

  template <std::size_t I>
  static constexpr void add(std::array<Fn, Layout<R>::slot_count>& table, std::size_t& k) {
    using D = std::tuple_element_t<I, Fields>;
    if constexpr (rec::is_oneof_v<D>) {
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        ((table[k++] = &read_slot_member<Rules, R, S, I, A>), ...);
      }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
    } else {
      table[k++] = &read_slot_field<Rules, R, S, I>;
    }
  }

  static constexpr std::array<Fn, Layout<R>::slot_count> table = [] {
    std::array<Fn, Layout<R>::slot_count> out{};
    std::size_t k = 0;
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (add<I>(out, k), ...);
    }(std::make_index_sequence<Layout<R>::field_count>{});
    return out;
  }();
};

template <class Rules, class R, class S>
bool read_object(S& s, R& out) {
  using K = Keys<Rules, R>;
  constexpr bool last_wins = Layout<R>::flags.json_duplicate_last_wins;
  if (!s.begin_object()) return false;
  std::bitset<Layout<R>::field_count + 1> seen;
  std::size_t hint = 0;
  std::string_view key;
  for (bool first = true;;) {
    Next next = s.next_key(first, key);
    if (next != Next::Item) return next == Next::End;
    int slot = K::find(key, hint);
    if (slot < 0) {
      if (!s.colon() || !s.skip_value()) return false;
      continue;
    }
    const Slot& info = K::slots[static_cast<std::size_t>(slot)];
    if (!last_wins && !info.oneof) {
      if (seen.test(info.field)) return s.fail(std::format("duplicate field `{}`", info.name));
      seen.set(info.field);
    }
    if (!s.colon() || !SlotReaders<Rules, R, S>::table[static_cast<std::size_t>(slot)](s, out)) {
      return false;
    }
  }
}

template <class Rules, class R, class S>
bool read_array_form(S& s, R& out) {
  if (!s.begin_array()) return false;
  bool first = true;
  bool ended = false;
  std::size_t given = 0;
  bool ok = std::apply(
      [&](const auto&... field) {
        auto step = [&](const auto& d) {
          if (ended) return true;
          Next next = s.next_element(first);
          if (next == Next::Error) return false;
          if (next == Next::End) {
            ended = true;
            return true;
          }
          ++given;
          return read_field<Rules>(s, d.get(out));
        };
        return (true && ... && step(field));
      },
      rec::Describe<R>::fields);
  if (!ok) return false;
  if (!ended) return s.end_array_form();
  if constexpr (Layout<R>::flags.json_array_all_fields) {
    if (given < Layout<R>::field_count) {
      return s.fail(std::format("invalid length {}, expected struct {} with {} elements", given,
                                rec::Describe<R>::name, Layout<R>::field_count));
    }
  }
  return true;
}

template <class Rules, class R, class S>
bool read_record(S& s, R& out) {
  switch (s.peek()) {
    case Token::Object: return read_object<Rules>(s, out);
    case Token::Array:
      if constexpr (Layout<R>::array_form) return read_array_form<Rules>(s, out);
      break;
    case Token::Error: return false;
    default: break;
  }
  return s.invalid_type(Expected{"struct ", rec::Describe<R>::name});
}

}  // namespace qb::json::detail
