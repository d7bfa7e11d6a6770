// Small records that hold every wire kind the codec supports, for its tests.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace wt {

using namespace qb::rec;

// Kind is never defined here; it only names the enum whose members EnumInfo<wt::Kind> lists below.
struct Kind;

// One field of each scalar flavour.
struct Scalars {
  std::string text;
  Bytes data;
  std::int32_t i32 = 0;
  std::int64_t i64 = 0;
  std::uint32_t u32 = 0;
  std::uint64_t u64 = 0;
  bool flag = false;
  double real = 0;
  float single = 0;
  std::int32_t zig32 = 0;
  std::int64_t zig64 = 0;
  std::uint32_t fixed32 = 0;
  std::int64_t sfixed64 = 0;
  // Values outside the listed members still round-trip: the tests set -1 and 7, though only 0 and
  // 1 are listed.
  OpenEnum<Kind> kind;
  // Being optional, a set zero is still written ("78 00"), while a plain zero such as i32 writes
  // nothing.
  std::optional<std::int32_t> maybe;
  // Fields the description below does not name are kept here and written back after the known
  // fields.
  qb::pb::UnknownFields unknown;
  friend bool operator==(const Scalars&, const Scalars&) = default;
};

// Nesting, lists, maps and a oneof; declared out of field-number order.
struct Node {
  std::optional<std::string> label;
  // Node cannot hold a Node directly, so the child sits behind a Box; the tests reach it as
  // (*child)->.
  std::optional<Box<Node>> child;
  std::vector<Scalars> items;
  std::vector<std::string> names;
  Map<std::string> tags;
  Map<Scalars> named;
  // Index 0 means no member is set; indices 1 to 3 follow the oneof members in order, so field 17
  // decodes to index 2.
  std::variant<std::monostate, std::string, Scalars, std::int64_t> pick;
  qb::pb::UnknownFields unknown;
  friend bool operator==(const Node&, const Node&) = default;
};

// No unknown-field store: unknown fields are dropped.
struct Plain {
  std::string text;
  friend bool operator==(const Plain&, const Plain&) = default;
};

// No fields: only what arrives unknown (like google.protobuf.Empty).
struct Empty {
  qb::pb::UnknownFields unknown;
  friend bool operator==(const Empty&, const Empty&) = default;
};

}  // namespace wt

template <>
struct qb::rec::Describe<wt::Empty> {
  static constexpr std::string_view name = "Empty";
  // With no fields, everything decoded goes to the unknown store: "08 01 12 00" gives two entries
  // and encodes back to the same bytes.
  static constexpr auto fields = std::tuple{};
  static constexpr auto unknown = &wt::Empty::unknown;
};

template <>
struct qb::rec::EnumInfo<wt::Kind> {
  static constexpr std::string_view name = "Kind";
  static constexpr EnumMember members[] = {{"KIND_UNSPECIFIED", 0}, {"KIND_A", 1}};
};

template <>
struct qb::rec::Describe<wt::Scalars> {
  using R = wt::Scalars;
  static constexpr std::string_view name = "Scalars";
  // Fields without .wire use varints; SInt zigzags, so zig32 = -1 becomes "50 01", and Fixed or
  // SFixed take four or eight little-endian bytes.
  static constexpr auto fields = std::tuple{
      field("text", &R::text, {.number = 1}),
      field("data", &R::data, {.number = 2}),
      field("i32", &R::i32, {.number = 3}),
      field("i64", &R::i64, {.number = 4}),
      field("u32", &R::u32, {.number = 5}),
      field("u64", &R::u64, {.number = 6}),
      field("flag", &R::flag, {.number = 7}),
      field("real", &R::real, {.number = 8}),
      field("single", &R::single, {.number = 9}),
      field("zig32", &R::zig32, {.number = 10, .wire = Wire::SInt}),
      field("zig64", &R::zig64, {.number = 11, .wire = Wire::SInt}),
      field("fixed32", &R::fixed32, {.number = 12, .wire = Wire::Fixed}),
      field("sfixed64", &R::sfixed64, {.number = 13, .wire = Wire::SFixed}),
      field("kind", &R::kind, {.number = 14}),
      field("maybe", &R::maybe, {.number = 15}),
  };
  static constexpr auto unknown = &R::unknown;
};

template <>
struct qb::rec::Describe<wt::Node> {
  using R = wt::Node;
  static constexpr std::string_view name = "Node";
  // Label is listed first but numbered 7, and encoding follows field numbers, so child (1) comes
  // out before label.
  static constexpr auto fields = std::tuple{
      field("label", &R::label, {.number = 7}),
      field("child", &R::child, {.number = 1}),
      field("items", &R::items, {.number = 2}),
      field("names", &R::names, {.number = 3}),
      field("tags", &R::tags, {.number = 4}),
      field("named", &R::named, {.number = 5}),
      oneof("pick", &R::pick, OneofMember{"word", {.number = 16}},
            OneofMember{"scalars", {.number = 17}}, OneofMember{"count", {.number = 18}}),
  };
  static constexpr auto unknown = &R::unknown;
};

// No unknown member is given, so decoding Plain drops fields it does not name.
template <>
struct qb::rec::Describe<wt::Plain> {
  static constexpr std::string_view name = "Plain";
  static constexpr auto fields = std::tuple{field("text", &wt::Plain::text, {.number = 1})};
};
