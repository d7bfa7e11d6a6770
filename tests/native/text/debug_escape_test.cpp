#include "platform/text/debug_escape.hpp"

#include <gtest/gtest.h>

#include "platform/text/unicode_tables.hpp"

namespace {

using qb::text::debug_char;
using qb::text::debug_string;

TEST(DebugString, EscapesAsRecordDebugTextShowsStrings) {
  const struct {
    std::string_view input;
    const char* text;
  } cases[] = {
      {"a", R"("a")"},
      {"", R"("")"},
      {"line\n\"quoted\"", R"("line\n\"quoted\"")"},
      {"tab\there\r", R"("tab\there\r")"},
      {"back\\slash", R"("back\\slash")"},
      {std::string_view("nul\0x", 5), R"("nul\0x")"},
      {"it's", R"("it's")"},
      {"caf\u00e9 \u65e5\u672c \U0001F600", "\"caf\u00e9 \u65e5\u672c \U0001F600\""},
      {"\x07\x1b\x7f", R"("\u{7}\u{1b}\u{7f}")"},
      {"e\u0301", R"("e\u{301}")"},                           // combining acute accent
      {"\u00a0\u2028\u200b", R"("\u{a0}\u{2028}\u{200b}")"},  // Zs, Zl, Cf
      {"\ue000\u0378", R"("\u{e000}\u{378}")"},               // private use, unassigned
      {"\U0010FFFF\U000E0001", R"("\u{10ffff}\u{e0001}")"},
      {"\u200d", R"("\u{200d}")"},  // joiner: format and extending
      // Default-ignorable fillers, letters by category.
      {"\u115f\u1160\u3164\uffa0", R"("\u{115f}\u{1160}\u{3164}\u{ffa0}")"},
      {"bad\xff\xe2\x82", "\"bad\ufffd\ufffd\""},
  };
  // Invalid UTF-8 becomes U+FFFD for each bad part: "\xff" yields one, and the cut-off sequence
  // "\xe2\x82" yields another.
  for (const auto& c : cases) EXPECT_EQ(debug_string(c.input), c.text) << c.text;
}

TEST(DebugChar, QuotesWithApostrophes) {
  EXPECT_EQ(debug_char(U'a'), "'a'");
  // Inside apostrophes the apostrophe is escaped and the double quote is not, the reverse of
  // debug_string.
  EXPECT_EQ(debug_char(U'\''), R"('\'')");
  EXPECT_EQ(debug_char(U'"'), R"('"')");
  EXPECT_EQ(debug_char(U'\n'), R"('\n')");
  EXPECT_EQ(debug_char(U'\u0301'), R"('\u{301}')");
  EXPECT_EQ(debug_char(U'\u00e9'), "'\u00e9'");
  // 0xD800 is a surrogate, not a character, so it is escaped rather than written as UTF-8.
  EXPECT_EQ(debug_char(0xD800), R"('\u{d800}')");
}

TEST(UnicodeTables, SpotChecksAgainstTheCharacterDatabase) {
  EXPECT_EQ(qb::text::kUnicodeVersion, "17.0.0");
  EXPECT_TRUE(qb::text::is_printable(U' '));
  EXPECT_FALSE(qb::text::is_printable(U'\u3000'));      // ideographic space
  EXPECT_TRUE(qb::text::is_printable(U'\U00020000'));   // inside a CJK range of UnicodeData
  EXPECT_FALSE(qb::text::is_printable(U'\U000F0000'));  // private use plane
  // 0x110000 is one past the last code point, and it must be reported as not printable.
  EXPECT_FALSE(qb::text::is_printable(0x110000));
  EXPECT_TRUE(qb::text::is_grapheme_extend(U'\u0300'));
  EXPECT_TRUE(qb::text::is_grapheme_extend(U'\u200c'));  // Other_Grapheme_Extend
  EXPECT_FALSE(qb::text::is_grapheme_extend(U'a'));
}

}  // namespace
