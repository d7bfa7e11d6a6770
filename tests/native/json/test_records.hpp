// Small records that together hold every field kind and every per-record
// flag the JSON engine supports, for its tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"

namespace jt {

using namespace qb::rec;

// Color is declared only and never defined. It serves solely as the type argument that ties the
// OpenEnum fields to the EnumInfo specialisation below.
struct Color;  // enum tag

struct Leaf {
  std::string text;
  // Because note is optional, a present but empty note is written ("note":""), while an absent one
  // is left out ({"text":"x"}).
  std::optional<std::string> note;
  friend bool operator==(const Leaf&, const Leaf&) = default;
};

// One field of every kind, with control-plane style keys.
struct Kinds {
  std::string name;
  std::optional<std::string> title;
  bool flag = false;
  std::optional<bool> maybe;
  std::int32_t small = 0;
  std::uint32_t count = 0;
  // The 64-bit fields are written as quoted strings ("big":"-5", "optBig":"0"); the 32-bit ones
  // are written as bare numbers.
  std::int64_t big = 0;
  std::optional<std::int32_t> opt_small;
  std::optional<std::int64_t> opt_big;
  // Bytes are written as base64: the bytes 1 and 2 give "AQI=".
  Bytes data;
  // An OpenEnum holds any int. A value that has a member name is written by that name (5 as
  // "BLUE"); any other value is written as a bare number (7).
  OpenEnum<Color> color;
  std::optional<OpenEnum<Color>> maybe_color;
  std::optional<Timestamp> when;
  std::optional<Value> payload;
  std::optional<Leaf> leaf;
  std::vector<std::string> tags;
  std::vector<Leaf> leaves;
  Map<std::string> labels;
  Map<Leaf> named;
  // Box lets a Kinds hold another Kinds, which an optional holding Kinds directly could not do
  // inside its own definition.
  std::optional<Box<Kinds>> next;
  friend bool operator==(const Kinds&, const Kinds&) = default;
};

// A oneof of a record, a string and a Value, beside a plain field.
struct Choice {
  std::string id;
  // monostate is the first alternative and means no member is set. The other three alternatives
  // pair, in order, with the OneofMembers "leaf", "word" and "literal".
  std::variant<std::monostate, Leaf, std::string, Value> pick;
  friend bool operator==(const Choice&, const Choice&) = default;
};

// Last key wins, no array form; a oneof of two records of the same type.
struct Lenient {
  std::string name;
  std::optional<Leaf> leaf;
  // Both alternatives hold a Leaf, and Box makes them distinct types so the variant can tell them
  // apart. Writing the boxed one gives the key "second".
  std::variant<std::monostate, Leaf, Box<Leaf>> source;
  friend bool operator==(const Lenient&, const Lenient&) = default;
};

// The array form must give every field.
struct Pair {
  std::string code;
  std::string message;
  friend bool operator==(const Pair&, const Pair&) = default;
};

// No fields at all.
struct Nothing {
  friend bool operator==(const Nothing&, const Nothing&) = default;
};

}  // namespace jt

// Values 3 and 4 have no member name, so such values stay numeric when written, like 7 and -3 in
// the writer tests.
template <>
struct qb::rec::EnumInfo<jt::Color> {
  static constexpr std::string_view name = "Color";
  static constexpr EnumMember members[] = {
      {"COLOR_UNSPECIFIED", 0}, {"RED", 1}, {"GREEN", 2}, {"BLUE", 5}};
};

// Leaf is the only description whose fields carry explicit numbers (1 and 2).
template <>
struct qb::rec::Describe<jt::Leaf> {
  static constexpr std::string_view name = "Leaf";
  static constexpr auto fields = std::tuple{
      field("text", &jt::Leaf::text, {.number = 1}),
      field("note", &jt::Leaf::note, {.number = 2}),
  };
};

// Fields without options use their own name as the JSON key. The three snake_case fields get a
// camelCase .json key and their own name as .json_alt, which is also the key written under
// unity_catalog.
template <>
struct qb::rec::Describe<jt::Kinds> {
  using K = jt::Kinds;
  static constexpr std::string_view name = "Kinds";
  static constexpr auto fields = std::tuple{
      field("name", &K::name),
      field("title", &K::title),
      field("flag", &K::flag),
      field("maybe", &K::maybe),
      field("small", &K::small),
      field("count", &K::count),
      field("big", &K::big),
      field("opt_small", &K::opt_small, {.json = "optSmall", .json_alt = "opt_small"}),
      field("opt_big", &K::opt_big, {.json = "optBig", .json_alt = "opt_big"}),
      field("data", &K::data),
      field("color", &K::color),
      field("maybe_color", &K::maybe_color, {.json = "maybeColor", .json_alt = "maybe_color"}),
      field("when", &K::when),
      field("payload", &K::payload),
      field("leaf", &K::leaf),
      field("tags", &K::tags),
      field("leaves", &K::leaves),
      field("labels", &K::labels),
      field("named", &K::named),
      field("next", &K::next),
  };
};

template <>
struct qb::rec::Describe<jt::Choice> {
  static constexpr std::string_view name = "Choice";
  // The members are listed in the order of the variant's alternatives. "word" gets a camelCase
  // JSON key in the same way as the Kinds fields.
  static constexpr auto fields = std::tuple{
      field("id", &jt::Choice::id),
      oneof("pick", &jt::Choice::pick, OneofMember{"leaf"},
            OneofMember{"word", {.json = "theWord", .json_alt = "the_word"}},
            OneofMember{"literal"}),
  };
};

template <>
struct qb::rec::Describe<jt::Lenient> {
  static constexpr std::string_view name = "Lenient";
  static constexpr auto fields = std::tuple{
      field("name", &jt::Lenient::name),
      field("leaf", &jt::Lenient::leaf),
      oneof("source", &jt::Lenient::source, OneofMember{"first"}, OneofMember{"second"}),
  };
  // Lenient is the only record that sets these two flags.
  static constexpr RecordFlags flags = {.json_array_form = false,
                                        .json_duplicate_last_wins = true};
};

template <>
struct qb::rec::Describe<jt::Pair> {
  static constexpr std::string_view name = "Pair";
  static constexpr auto fields = std::tuple{
      field("code", &jt::Pair::code),
      field("message", &jt::Pair::message),
  };
  // Pair is the only record that sets this flag.
  static constexpr RecordFlags flags = {.json_array_all_fields = true};
};

template <>
struct qb::rec::Describe<jt::Nothing> {
  static constexpr std::string_view name = "Nothing";
  // With an empty tuple there is no field to write.
  static constexpr auto fields = std::tuple{};
};
