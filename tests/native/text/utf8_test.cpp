#include "platform/text/utf8.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

using qb::text::decode_utf8_lossy;
using qb::text::Utf8Error;
using qb::text::validate_utf8;

TEST(Utf8, ValidationReportsWhereAndHow) {
  const struct {
    std::string_view bytes;
    std::optional<Utf8Error> error;
  } cases[] = {
      {"", std::nullopt},
      {"plain \u00e9\u65e5\U0001F600", std::nullopt},
      {"\xC3\x28", Utf8Error{0, 1}},
      {"ab\xFF", Utf8Error{2, 1}},
      {"\xC0\xAF", Utf8Error{0, 1}},          // overlong
      {"\xED\xA0\x80", Utf8Error{0, 1}},      // surrogate
      {"\xF4\x90\x80\x80", Utf8Error{0, 1}},  // past U+10FFFF
      {"\xE2\x82\x41", Utf8Error{0, 2}},
      {"x\xF0\x9F\x98\x41", Utf8Error{1, 3}},
      {"x\xE2\x82", Utf8Error{1, std::nullopt}},  // ends inside a sequence
      {"\xF0", Utf8Error{0, std::nullopt}},
      {"\xE0\x80", Utf8Error{0, 1}},  // cut short, but already wrong
  };
  for (const auto& c : cases) {
    const auto result = validate_utf8(c.bytes);
    if (!c.error) {
      EXPECT_TRUE(result) << c.bytes;
    } else {
      ASSERT_FALSE(result) << c.bytes;
      EXPECT_EQ(result.error(), *c.error) << c.bytes;
    }
  }
}

TEST(Utf8, ErrorTexts) {
  EXPECT_EQ((Utf8Error{0, 1}).text(), "invalid utf-8 sequence of 1 bytes from index 0");
  EXPECT_EQ((Utf8Error{4, 3}).text(), "invalid utf-8 sequence of 3 bytes from index 4");
  EXPECT_EQ((Utf8Error{2, std::nullopt}).text(), "incomplete utf-8 byte sequence from index 2");
}

TEST(Utf8, LossyDecodingReplacesEachMaximalSubpart) {
  const struct {
    std::string_view bytes;
    std::string_view text;
  } cases[] = {
      {"abc", "abc"},
      {"a\xFF"
       "b",
       "a\uFFFDb"},
      {"\xE2\x82\x41", "\uFFFDA"},
      {"\xF0\x9F\x98", "\uFFFD"},
      {"\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD"},
      {"\xC0\xAF", "\uFFFD\uFFFD"},
      {"\xF1\x80\x80\xE1\x80\xC2", "\uFFFD\uFFFD\uFFFD"},
      {"ok\xE2\x82\xAC", "ok\u20AC"},
  };
  for (const auto& c : cases) EXPECT_EQ(decode_utf8_lossy(c.bytes), c.text);
}

TEST(Utf8, ALossyPrefixEndsWhereAStepEnds) {
  const struct {
    std::string_view bytes;
    std::size_t max;
    std::string_view text;
    std::size_t taken;
  } cases[] = {
      {"abc", 10, "abc", 3},
      {"ab\xE2\x82\xAC", 4, "ab", 2},  // a sequence across the limit is left out whole
      {"ab\xE2\x82\xAC", 5, "ab\u20AC", 5},
      {"ab\xE2\x82\x41", 3, "ab", 2},  // so is an invalid subpart
      {"ab\xE2\x82\x41", 4, "ab\uFFFD", 4},
      {"\xFF\xFF", 1, "\uFFFD", 1},
  };
  for (const auto& c : cases) {
    const auto prefix = qb::text::decode_utf8_lossy_prefix(c.bytes, c.max);
    EXPECT_EQ(prefix.text, c.text) << c.max;
    EXPECT_EQ(prefix.taken, c.taken) << c.max;
  }
}

// validate_utf8 runs on simdutf and asks the byte-at-a-time reference only
// where a text fails, for where and how: both must judge every text alike.
void expect_as_reference(std::string_view bytes) {
  const auto reference = qb::text::detail::validate_utf8_reference(bytes);
  EXPECT_EQ(qb::text::is_utf8(bytes), reference.has_value()) << testing::PrintToString(bytes);
  EXPECT_EQ(validate_utf8(bytes), reference) << testing::PrintToString(bytes);
}

// Pieces of text: well-formed characters at the edges of each length, and
// the ways a sequence goes wrong.
const std::vector<std::string> kPieces = {
    "a", "~", std::string(1, '\0'), "\u0080", "\u07ff", "\u0800", "\ud7ff", "\ue000",
    "\uffff", "\U00010000", "\U0010ffff",
    "\xc0\x80", "\xc1\xbf", "\xe0\x9f\xbf", "\xed\xa0\x80", "\xf0\x8f\xbf\xbf",
    "\xf4\x90\x80\x80", "\x80", "\xbf", "\xc2", "\xe1\x80", "\xf1\x80\x80", "\xf5", "\xff"};

TEST(Utf8, ValidatesAsTheReferenceAtEveryOffset) {
  // One faulty piece placed before, inside and after the vectorised blocks,
  // in ASCII and in non-ASCII text, and a text cut inside its last character.
  for (const std::string filler : {"a", "\u00e9", "\u4e2d"}) {
    std::string text;
    while (text.size() < 300) text += filler;
    expect_as_reference(text);
    for (std::size_t at : {0, 1, 15, 16, 31, 32, 63, 64, 65, 127, 128, 200, 299}) {
      for (const std::string& piece : kPieces) {
        expect_as_reference(text.substr(0, at) + piece + text.substr(at));
      }
      expect_as_reference(text.substr(0, at));
    }
  }
}

TEST(Utf8, ValidatesAsTheReferenceOverRandomTexts) {
  std::mt19937 random(99);  // fixed: a failure comes back the same
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text(pick(4) == 0 ? pick(130) : 0, 'x');
    const std::size_t pieces = pick(40);
    // Mostly well-formed pieces (the first 11), so that a fault lands anywhere.
    for (std::size_t k = 0; k < pieces; ++k) {
      text += kPieces[pick(pick(8) == 0 ? kPieces.size() : 11)];
    }
    if (!text.empty() && pick(4) == 0) text.resize(pick(text.size()));
    expect_as_reference(text);
    if (HasFailure()) return;
  }
}

}  // namespace
