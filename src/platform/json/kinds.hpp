// The field-kind readers: one rule per kind of record field, chosen by the
// member's C++ type, shared by every record of every service.
//
// A kind reader takes a source (the text Reader or a TreeSource) positioned
// before a value, reads it in full and assigns it, replacing whatever the
// destination held. read_field is a record field's rule (null gives the
// default, or absent for std::optional); read_element is the rule where a
// value must be there: list elements, map values, oneof members and whole
// bodies, where null is no string and no record.
#pragma once

#include <cmath>
#include <cstdint>
#include <format>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/json/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/rfc3339.hpp"
#include "platform/json/tree.hpp"
#include "platform/memory/budget.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"
#include "platform/text/base64.hpp"
#include "platform/text/bounded.hpp"

namespace qb::json {

// The expectation texts of the kinds.
namespace expect {
// Each text is the "expected" half of an error message, passed to invalid_type, type_error or
// value_error, and each reader below picks the one that names what it accepts.
inline constexpr Expected string_or_null{"a string or null"};
inline constexpr Expected string{"a string"};
inline constexpr Expected boolean_or_null{"a boolean or null"};
inline constexpr Expected boolean{"a boolean"};
inline constexpr Expected i32{"an i32 as integer, string, float, or null"};
inline constexpr Expected u32{"a u32 as integer, string, float, or null"};
inline constexpr Expected i64{"an i64 as a quoted decimal string, integer, float, or null"};
// This is used only as the above-range text for i64, so a positive number that is too large
// reports "an i64 value" while other i64 faults list every accepted form.
inline constexpr Expected i64_value{"an i64 value"};
inline constexpr Expected bytes{"a base64-encoded string, or null"};
inline constexpr Expected enum_value{"a protobuf enum name string, integer value, or null"};
inline constexpr Expected enum_name{"a known enum variant name"};
inline constexpr Expected enum_in_range{"an integer in i32 range"};
inline constexpr Expected optional_enum{"a protobuf enum name string or integer value"};
inline constexpr Expected optional_enum_in_range{"an i32 enum value"};
inline constexpr Expected sequence{"a sequence"};
inline constexpr Expected map{"a map"};
}  // namespace expect

namespace detail {

// Room for one more element, charged to the reading's memory budget.
template <class S, class T>
bool make_room(S& s, std::vector<T>& v) {
  // reserve_one_more fails when growing the vector would pass the memory budget, and s.fail then
  // records the limit message and yields false. Either way the caller sees false, and on true it
  // may emplace_back into room already reserved.
  return mem::reserve_one_more(v, s.memory()) || s.fail(mem::kDecodedReplyLimitText);
}

// Integers written as strings: "+7", "-7", "7.0", "7.50e1", "1e3"; the value
// must be a whole number within [min, max].
std::optional<std::int64_t> integer_from_text(std::string_view text, std::int64_t min,
                                              std::int64_t max);

// The largest magnitude a float may have to be read as an integer (2^52 - 1).
inline constexpr double kMaxIntegralFloat = 4503599627370495.0;

// These are the error texts for each integer type: expected is used for every fault, and
// above_range only for an unsigned number past the type's maximum. The two differ only for
// std::int64_t.
template <class T>
struct IntegerKind;
template <>
struct IntegerKind<std::int32_t> {
  static constexpr Expected expected = expect::i32;
  static constexpr Expected above_range = expect::i32;
};
template <>
struct IntegerKind<std::uint32_t> {
  static constexpr Expected expected = expect::u32;
  static constexpr Expected above_range = expect::u32;
};
template <>
struct IntegerKind<std::int64_t> {
  static constexpr Expected expected = expect::i64;
  static constexpr Expected above_range = expect::i64_value;
};

// Timestamp and Value count as rec records but have their own JSON forms (a string, and any
// value), so they are kept off the record path here.
template <class T>
inline constexpr bool is_record_v =
    rec::Record<T> && !std::is_same_v<T, rec::Timestamp> && !std::is_same_v<T, rec::Value>;

using rec::unbox;
using rec::unbox_t;

template <class Rules, class R, class S>
bool read_record(S& s, R& out);

// The elements of the array at the cursor, each read by `element()`.
template <class S, class F>
bool read_elements(S& s, F&& element) {
  if (!s.begin_array()) return false;
  for (bool first = true;;) {
    // next_element clears `first` after the first item and, in the Reader, gives the nesting
    // budget back when it consumes the closing bracket. End returns true, and Error returns false
    // with the error already recorded.
    Next next = s.next_element(first);
    if (next != Next::Item) return next == Next::End;
    if (!element()) return false;
  }
}

// The members of the object at the cursor, each value read by `member(key)`.
template <class S, class F>
bool read_members(S& s, F&& member) {
  if (!s.begin_object()) return false;
  std::string_view key;
  for (bool first = true;;) {
    // With the Reader, key may view its unescape buffer, which the next string with an escape
    // overwrites or reallocates. So `member` must copy or use the key before it reads the value,
    // as read_map's try_emplace and read_tree's std::string(key) do.
    Next next = s.next_key(first, key);
    if (next != Next::Item) return next == Next::End;
    if (!s.colon() || !member(key)) return false;
  }
}

template <class Rules, class T, class S>
bool read_element(S& s, T& out);

// An integer field takes four forms: null reads as 0, a JSON integer within T's range, a float
// with no fraction such as 7.0 or 1e3, or a string that integer_from_text accepts. The destination
// is written only on null or success.
template <class T, class S>
bool read_integer(S& s, T& out) {
  using Kind = IntegerKind<T>;
  using Limits = std::numeric_limits<T>;
  switch (s.peek()) {
    case Token::Null:
      out = 0;
      return s.null();
    case Token::Number: {
      Number n;
      if (!s.number(n)) return false;
      switch (n.kind) {
        case Number::Kind::Unsigned:
          // For std::int64_t this limit is 2^63 - 1, so 9223372036854775808 fails with the
          // above-range text; for std::uint32_t, 4294967296 fails.
          if (n.u <= static_cast<std::uint64_t>(Limits::max())) {
            out = static_cast<T>(n.u);
            return true;
          }
          return s.value_error(n.describe(), Kind::above_range);
        case Number::Kind::Negative:
          // A Negative number is below zero, so for std::uint32_t (minimum 0) every one fails
          // here, e.g. -1. For std::int32_t, -2147483649 fails.
          if (n.i >= static_cast<std::int64_t>(Limits::min())) {
            out = static_cast<T>(n.i);
            return true;
          }
          return s.value_error(n.describe(), Kind::expected);
        case Number::Kind::Float:
          // The magnitude cap refuses large floats before the casts below could overflow, e.g.
          // 1e20 fails for every T even though it is whole. -0.0 passes all the tests and reads as
          // 0, even for std::uint32_t.
          if (std::isfinite(n.f) && std::fabs(n.f) <= kMaxIntegralFloat && std::trunc(n.f) == n.f &&
              n.f >= static_cast<double>(Limits::min()) &&
              n.f <= static_cast<double>(Limits::max())) {
            out = static_cast<T>(n.f);
            return true;
          }
          return s.value_error(n.describe(), Kind::expected);
      }
      return false;
    }
    case Token::String: {
      std::string_view text;
      if (!s.string(text)) return false;
      // The bounds are T's own range widened to 64 bits, so for std::uint32_t the string
      // "4294967295" is accepted and "4294967296" refused.
      if (auto v = integer_from_text(text, static_cast<std::int64_t>(Limits::min()),
                                     static_cast<std::int64_t>(Limits::max()))) {
        out = static_cast<T>(*v);
        return true;
      }
      return s.value_error(describe_string(text), Kind::expected);
    }
    case Token::Error: return false;
    // Reader::invalid_type consumes a scalar to name it in the message, e.g. true gives "boolean
    // `true`", but it stops at an array or object bracket.
    default: return s.invalid_type(Kind::expected);
  }
}

// An enum field: a member's name, a 32-bit integer (named or not) or null.
template <class E, class S>
bool read_enum(S& s, rec::OpenEnum<E>& out) {
  // A name must be known to rec::enum_number, but any integer in i32 range is kept as it is, known
  // or not. A float such as 1.0 is a type error here, although integer fields accept it.
  switch (s.peek()) {
    case Token::String: {
      std::string_view name;
      if (!s.string(name)) return false;
      if (auto number = rec::enum_number<E>(name)) {
        out.value = *number;
        return true;
      }
      return s.value_error(describe_string(name), expect::enum_name);
    }
    case Token::Number: {
      Number n;
      if (!s.number(n)) return false;
      if (n.kind == Number::Kind::Float) return s.type_error(n.describe(), expect::enum_value);
      bool fits = n.kind == Number::Kind::Unsigned
                      ? n.u <= std::numeric_limits<std::int32_t>::max()
                      : n.i >= std::numeric_limits<std::int32_t>::min();
      if (!fits) return s.value_error(n.describe(), expect::enum_in_range);
      // The check follows Number's kinds: Unsigned is checked against i32's max and Negative
      // against its min, so 2147483648 and -2147483649 both fail.
      out.value = n.kind == Number::Kind::Unsigned ? static_cast<std::int32_t>(n.u)
                                                   : static_cast<std::int32_t>(n.i);
      return true;
    }
    case Token::Null:
      // Null stores 0 rather than keeping the previous value, since a read replaces whatever the
      // destination held.
      out.value = 0;
      return s.null();
    case Token::Error: return false;
    default: return s.invalid_type(expect::enum_value);
  }
}

template <class S>
bool read_value(S& s, rec::Value& out);

// An optional enum field: the value is taken whole and then judged, so an
// array or object is read in full (under the nesting budget) before it is
// refused.
template <class E, class S>
bool read_optional_enum(S& s, std::optional<rec::OpenEnum<E>>& out) {
  // Unlike read_enum, null makes the field absent, and an unknown name fails with its own message
  // rather than the enum_name text.
  Token token = s.peek();
  switch (token) {
    case Token::Null:
      out.reset();
      return s.null();
    case Token::String: {
      std::string_view name;
      if (!s.string(name)) return false;
      if (auto number = rec::enum_number<E>(name)) {
        out = rec::OpenEnum<E>{*number};
        return true;
      }
      return s.fail(
          std::format("unknown variant `{}`, there are no variants", text::bounded(name)));
    }
    case Token::Number: {
      Number n;
      if (!s.number(n)) return false;
      if (n.kind == Number::Kind::Float) return s.type_error(n.describe(), expect::optional_enum);
      bool fits = n.kind == Number::Kind::Unsigned
                      ? n.u <= std::numeric_limits<std::int32_t>::max()
                      : n.i >= std::numeric_limits<std::int32_t>::min();
      if (!fits) return s.value_error(n.describe(), expect::optional_enum_in_range);
      out = rec::OpenEnum<E>{n.kind == Number::Kind::Unsigned ? static_cast<std::int32_t>(n.u)
                                                              : static_cast<std::int32_t>(n.i)};
      return true;
    }
    case Token::Array:
    case Token::Object: {
      rec::Value whole;
      // The container is read in full through read_value, which charges memory for its boxes, and
      // the result is dropped.
      if (!read_value(s, whole)) return false;
      // The token was taken before read_value consumed the container, so it still tells an array
      // from an object here.
      return s.type_error(token == Token::Array ? "sequence" : "map", expect::optional_enum);
    }
    case Token::Error: return false;
    default: return s.invalid_type(expect::optional_enum);
  }
}

template <class S>
bool read_bytes(S& s, rec::Bytes& out) {
  switch (s.peek()) {
    case Token::String: {
      std::string_view encoded;
      if (!s.string(encoded)) return false;
      auto decoded = text::base64_decode(encoded);
      // On a decode failure the base64 error's own message becomes the reading's error, and
      // out.data keeps its old contents.
      if (!decoded) return s.fail(std::move(decoded.error().message));
      out.data = std::move(*decoded);
      return true;
    }
    case Token::Null:
      out.data.clear();
      return s.null();
    case Token::Error: return false;
    default: return s.invalid_type(expect::bytes);
  }
}

template <class S>
bool read_timestamp(S& s, rec::Timestamp& out) {
  // There is no null case here: read_field resets a timestamp field on null before it would get
  // here, and where a value must be there, null is refused with "a string".
  switch (s.peek()) {
    case Token::String: {
      std::string_view text;
      if (!s.string(text)) return false;
      auto parsed = parse_rfc3339(text);
      if (!parsed) return s.fail(std::format("invalid RFC 3339 timestamp: {}", parsed.error()));
      out = std::move(*parsed);
      return true;
    }
    case Token::Error: return false;
    default: return s.invalid_type(expect::string);
  }
}

// Widening to double rounds integers past 2^53, e.g. 9007199254740993 reads as 9007199254740992.
inline double as_double(const Number& n) {
  switch (n.kind) {
    case Number::Kind::Unsigned: return static_cast<double>(n.u);
    case Number::Kind::Negative: return static_cast<double>(n.i);
    case Number::Kind::Float: break;
  }
  return n.f;
}

// Any JSON value, as a google.protobuf.Value: numbers become doubles, a key
// repeated in an object replaces the earlier value.
template <class S>
bool read_value(S& s, rec::Value& out) {
  switch (s.peek()) {
    case Token::Null:
      // JSON null becomes the NullValue kind, which is still a present kind, not an empty Value.
      out.kind.emplace<rec::OpenEnum<rec::NullValue>>();
      return s.null();
    case Token::True:
    case Token::False: return s.boolean(out.kind.emplace<bool>());
    case Token::Number: {
      Number n;
      if (!s.number(n)) return false;
      out.kind.emplace<double>(as_double(n));
      return true;
    }
    case Token::String: return s.string(out.kind.emplace<std::string>());
    case Token::Array: {
      // The box's size is charged before emplace allocates it, so a budget failure stops the read
      // before that allocation.
      if (!s.charge(sizeof(rec::ListValue))) return false;
      auto& values = out.kind.emplace<rec::Box<rec::ListValue>>()->values;
      return read_elements(
          s, [&] { return make_room(s, values) && read_value(s, values.emplace_back()); });
    }
    case Token::Object: {
      if (!s.charge(sizeof(rec::Struct))) return false;
      auto& fields = out.kind.emplace<rec::Box<rec::Struct>>()->fields;
      return read_members(s, [&](std::string_view key) {
        // Only a new key is charged. A repeated key clears its slot and is read again, so
        // {"a":1,"a":[2]} leaves one entry holding the list.
        auto [slot, inserted] = fields.try_emplace(key);
        if (inserted && !s.charge(rec::Map<rec::Value>::most_bytes_per_entry())) return false;
        if (!inserted) slot->second = {};
        return read_value(s, slot->second);
      });
    }
    case Token::Error: break;
  }
  return false;
}

// A parsed value kept as it is (see tree.hpp).
template <class S>
bool read_tree(S& s, Tree& out) {
  // Numbers are kept as parsed Numbers, so their integer or float form survives for a later read.
  // Object members are kept in text order, repeats included, until merge_repeated_keys runs.
  switch (s.peek()) {
    case Token::Null:
      out.value = nullptr;
      return s.null();
    case Token::True:
    case Token::False: return s.boolean(out.value.emplace<bool>());
    case Token::Number: return s.number(out.value.emplace<Number>());
    case Token::String: return s.string(out.value.emplace<std::string>());
    case Token::Array: {
      auto& items = out.value.emplace<Tree::Array>();
      return read_elements(
          s, [&] { return make_room(s, items) && read_tree(s, items.emplace_back()); });
    }
    case Token::Object: {
      auto& members = out.value.emplace<Tree::Object>();
      bool read = read_members(s, [&](std::string_view key) {
        return make_room(s, members) &&
               read_tree(s, members.emplace_back(Tree::Member{std::string(key), {}}).value);
      });
      // Repeated keys are merged only after the whole object has been read; on failure the members
      // stay as read and false is returned.
      if (read) merge_repeated_keys(members);
      return read;
    }
    case Token::Error: break;
  }
  return false;
}

template <class Rules, class T, class S>
bool read_list(S& s, std::vector<T>& out) {
  switch (s.peek()) {
    case Token::Array:
      // Clearing first makes the array replace the old list rather than append to it. Each element
      // goes through read_element, so ["a",null] fails for a list of strings, while [1,null] into
      // a list of std::int32_t gives {1,0}.
      out.clear();
      return read_elements(s, [&] {
        if constexpr (std::is_same_v<T, bool>) {
          // std::vector<bool> elements are bit proxies that cannot bind to bool&, so each is read
          // into a local and pushed only after it succeeds.
          bool item = false;
          return read_element<Rules>(s, item) && (out.push_back(item), true);
        } else {
          return make_room(s, out) && read_element<Rules>(s, out.emplace_back());
        }
      });
    case Token::Null:
      out.clear();
      return s.null();
    case Token::Error: return false;
    default: return s.invalid_type(expect::sequence);
  }
}

// Maps keep no order; a repeated key replaces the earlier entry.
template <class Rules, class T, class S>
bool read_map(S& s, rec::Map<T>& out) {
  switch (s.peek()) {
    case Token::Object:
      // As with lists, earlier entries are dropped before the object's members are read, so the
      // object replaces the map.
      if (!out.empty()) out.clear();
      return read_members(s, [&](std::string_view key) {
        auto [slot, inserted] = out.try_emplace(key);
        if (inserted && !s.charge(rec::Map<T>::most_bytes_per_entry())) return false;
        // A repeated key resets its value to T{} before the read, so nothing from the first
        // occurrence survives and the entry is charged only once.
        if (!inserted) slot->second = T{};
        return read_element<Rules>(s, slot->second);
      });
    case Token::Null:
      out.clear();
      return s.null();
    case Token::Error: return false;
    default: return s.invalid_type(expect::map);
  }
}

// A record field's rule.
template <class Rules, class T, class S>
bool read_field(S& s, T& out) {
  // Null is handled here at field level: strings clear, booleans become false, optionals become
  // absent, and records and timestamps take their defaults. The remaining kinds go to
  // read_element, whose readers take null their own way.
  if constexpr (std::is_same_v<T, std::string>) {
    switch (s.peek()) {
      case Token::String: return s.string(out);
      case Token::Null:
        out.clear();
        return s.null();
      case Token::Error: return false;
      default: return s.invalid_type(expect::string_or_null);
    }
  } else if constexpr (std::is_same_v<T, bool>) {
    switch (s.peek()) {
      case Token::True:
      case Token::False: return s.boolean(out);
      case Token::Null:
        out = false;
        return s.null();
      case Token::Error: return false;
      default: return s.invalid_type(expect::boolean_or_null);
    }
  } else if constexpr (rec::is_optional_v<T>) {
    using U = typename T::value_type;
    if constexpr (rec::is_open_enum_v<U>) {
      return read_optional_enum(s, out);
    } else if constexpr (std::is_same_v<U, rec::Value>) {
      // An optional Value always becomes present, so a JSON null is stored as a NullValue rather
      // than leaving the field absent.
      return read_value(s, out.emplace());  // null is a value here
    } else {
      Token token = s.peek();
      // An Error token is checked before null, so a failed peek neither resets the field nor
      // reaches another reader.
      if (token == Token::Error) return false;
      if (token == Token::Null) {
        out.reset();
        return s.null();
      }
      if constexpr (std::is_same_v<U, std::string>) {
        // Optional text is the commonest field: its token is known already.
        if (token == Token::String) return s.string(out.emplace());
      }
      // emplace replaces any earlier value with a default-constructed one, which read_element then
      // fills.
      return read_element<Rules>(s, out.emplace());
    }
  } else if constexpr (is_record_v<unbox_t<T>> ||
                       std::is_same_v<T, rec::Timestamp>) {
    Token token = s.peek();
    if (token == Token::Error) return false;
    // Resetting to T{} before reading means members absent from the JSON take their defaults
    // rather than keeping old values.
    out = T{};
    if (token == Token::Null) return s.null();
    return read_element<Rules>(s, out);
  } else {
    return read_element<Rules>(s, out);
  }
}

// The rule where a value must be there.
template <class Rules, class T, class S>
bool read_element(S& s, T& out) {
  if constexpr (std::is_same_v<T, std::string>) {
    // Where a value must be there, null is no string: invalid_type consumes it and reports "null"
    // against "a string".
    if (s.peek() == Token::String) return s.string(out);
    return s.invalid_type(expect::string);
  } else if constexpr (std::is_same_v<T, bool>) {
    Token token = s.peek();
    if (token == Token::True || token == Token::False) return s.boolean(out);
    return s.invalid_type(expect::boolean);
  } else if constexpr (std::is_same_v<T, std::int32_t> || std::is_same_v<T, std::uint32_t> ||
                       std::is_same_v<T, std::int64_t>) {
    return read_integer(s, out);
  } else if constexpr (std::is_same_v<T, rec::Bytes>) {
    return read_bytes(s, out);
  } else if constexpr (rec::is_open_enum_v<T>) {
    return read_enum(s, out);
  } else if constexpr (std::is_same_v<T, rec::Timestamp>) {
    return read_timestamp(s, out);
  } else if constexpr (std::is_same_v<T, rec::Value>) {
    return read_value(s, out);
  } else if constexpr (std::is_same_v<T, Tree>) {
    return read_tree(s, out);
  } else if constexpr (rec::is_vector_v<T>) {
    return read_list<Rules>(s, out);
  } else if constexpr (rec::is_map_v<T>) {
    return read_map<Rules>(s, out);
  } else if constexpr (is_record_v<unbox_t<T>>) {
    // A boxed record was allocated by whoever made the box just now.
    if constexpr (rec::is_box_v<T>) {
      // Each boxed record read charges its own size once, before read_record fills it.
      if (!s.charge(sizeof(unbox_t<T>))) return false;
    }
    return read_record<Rules>(s, unbox(out));
  } else {
    // sizeof(T) == 0 is never true but depends on T, so the assertion fires only when this branch
    // is instantiated for a member type that no rule covers.
    static_assert(sizeof(T) == 0, "no JSON reading rule for this member type");
  }
}

}  // namespace detail

}  // namespace qb::json
