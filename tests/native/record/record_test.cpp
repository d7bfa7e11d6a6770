/*
 * Checks the compile-time description of records and what it drives: field count and flags, each
 * field's JSON key and number walked in declaration order, and how oneof members name themselves.
 * It also checks that records copy as values even through a Box, and that enum lookups by name or
 * number answer nullopt when nothing matches. Finally, debug_text prints an unset oneof as None
 * and a set one under its variant name.
 */
#include "platform/record/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/record/debug_text.hpp"
#include "platform/record/enum_info.hpp"

namespace {

using namespace qb::rec;

// Only declared: the EnumInfo specialisation below gives Color its name and members, and
// OpenEnum<Color> holds its number.
struct Color;
struct Inner {
  std::string text;
  friend bool operator==(const Inner&, const Inner&) = default;
};
struct Sample {
  std::string name;
  std::optional<std::int64_t> size;
  std::vector<Inner> items;
  Map<std::string> labels;
  OpenEnum<Color> color;
  std::variant<std::monostate, std::string, Inner> choice;
  // The Box makes Sample recursive; the test below shows that copying a Sample copies the boxed
  // one too, since a change through the copy leaves the original's next untouched.
  std::optional<Box<Sample>> next;
  friend bool operator==(const Sample&, const Sample&) = default;
};
struct Pick {
  // Both alternatives are std::string, so the members are told apart only by index, which is why
  // the test sets them with emplace<1> and emplace<2>.
  std::variant<std::monostate, std::string, std::string> pick;
};

}  // namespace

template <>
struct qb::rec::EnumInfo<Color> {
  static constexpr std::string_view name = "Color";
  static constexpr EnumMember members[] = {{"COLOR_UNSPECIFIED", 0}, {"RED", 1}, {"BLUE", 5}};
};
template <>
struct qb::rec::Describe<Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{field("text", &Inner::text, {.number = 1})};
};
template <>
struct qb::rec::Describe<Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{
      field("name", &Sample::name, {.number = 1}),
      field("size", &Sample::size, {.json = "sizeBytes", .json_alt = "size", .number = 2}),
      field("items", &Sample::items, {.number = 3}),
      field("labels", &Sample::labels, {.number = 4, .redacted = true}),
      field("color", &Sample::color, {.number = 5}),
      oneof("choice", &Sample::choice, OneofMember{"word", {.number = 6}},
            OneofMember{"inner", {.number = 7}}),
      field("next", &Sample::next, {.number = 8}),
  };
  // Sample turns json_array_form off; Inner declares no flags and so keeps the default, which the
  // static_assert in the first test shows to be true.
  static constexpr RecordFlags flags = {.json_array_form = false};
};
template <>
struct qb::rec::Describe<Pick> {
  static constexpr std::string_view name = "Pick";
  static constexpr auto fields = std::tuple{
      oneof("pick", &Pick::pick, OneofMember{"plain_word"}, OneofMember{"renamed", {}, "Other"})};
};

namespace {

TEST(RecordDescription, WalksFieldsInOrderWithTheirOptions) {
  static_assert(Record<Sample> && field_count_v<Sample> == 7);
  static_assert(!record_flags<Sample>().json_array_form && record_flags<Inner>().json_array_form);
  std::vector<std::string> seen;
  for_each_field<Sample>([&](const auto& d) {
    if constexpr (is_oneof_v<std::decay_t<decltype(d)>>) {
      // members[1] is the inner member, whose key is "inner"; the oneof itself prints no number,
      // so the walk records choice=inner.
      seen.push_back(std::string(d.name) + "=" + std::string(d.members[1].json_key()));
    } else {
      seen.push_back(std::string(d.json_key()) + "#" + std::to_string(d.opt.number));
    }
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"name#1", "sizeBytes#2", "items#3", "labels#4",
                                            "color#5", "choice=inner", "next#8"}));
}

TEST(RecordDescription, RecordsAreValuesAndEnumsStayOpen) {
  Sample a{.name = "a", .choice = Inner{"x"}};
  a.next = Box<Sample>(Sample{.name = "b"});
  Sample b = a;
  EXPECT_EQ(a, b);
  (*b.next)->name = "c";
  EXPECT_NE(a, b);
  EXPECT_EQ((*a.next)->name, "b");

  // A moved-from record takes a copy like any moved-from value.
  Sample moved = std::move(b);
  // Assigns into the moved-from record, which must accept a fresh value like any other.
  b = a;
  EXPECT_EQ(a, b);

  EXPECT_EQ(enum_number<Color>("BLUE"), 5);
  EXPECT_EQ(enum_number<Color>("GREEN"), std::nullopt);
  EXPECT_EQ(enum_name<Color>(1), "RED");
  // 3 lies between RED (1) and BLUE (5) and names no member.
  EXPECT_EQ(enum_name<Color>(3), std::nullopt);
}

// A oneof member prints under its variant name when it has one, else under
// its name in CamelCase.
TEST(RecordDebugText, OneofMembersPrintUnderTheirVariantNames) {
  Pick p;
  EXPECT_EQ(debug_text(p), "Pick { pick: None }");
  p.pick.emplace<1>("a");
  EXPECT_EQ(debug_text(p), "Pick { pick: Some(PlainWord(\"a\")) }");
  p.pick.emplace<2>("b");
  EXPECT_EQ(debug_text(p), "Pick { pick: Some(Other(\"b\")) }");
}

}  // namespace
