// The bound on a server's texts: within it a text is kept as it is; past it
// the text is cut before the limit, never inside a UTF-8 sequence, and says
// how much it left out.
#include "platform/text/bounded.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using qb::text::bound;
using qb::text::bounded;

TEST(Bounded, CutsBeforeTheLimitOnASequenceBoundaryAndSaysWhatItLeftOut) {
  const struct {
    std::string text;
    std::size_t limit;
    std::string kept;
  } cases[] = {
      {"", 4, ""},
      {"abcd", 4, "abcd"},
      {"abcde", 4, "abcd... (1 more byte)"},
      {"abcdefg", 4, "abcd... (3 more bytes)"},
      // A sequence that straddles the limit is left out whole.
      {"abc\u00e9", 4, "abc... (2 more bytes)"},
      {"ab\u65e5x", 4, "ab... (4 more bytes)"},
      {"a\U0001F600", 4, "a... (4 more bytes)"},
      {"ab\U0001F600", 4, "ab... (4 more bytes)"},
      {"abcd\u00e9", 4, "abcd... (2 more bytes)"},
      // Bytes that are no UTF-8 are cut at the limit, never further back
      // than a sequence reaches.
      {"a\x80\x80\x80\x80\x80", 4, "a\x80\x80\x80... (2 more bytes)"},
      {"\xff\xff\xff\xff\xff", 4, "\xff\xff\xff\xff... (1 more byte)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(bounded(c.text, c.limit), c.kept) << c.text;
    std::string in_place = c.text;
    bound(in_place, c.limit);
    EXPECT_EQ(in_place, c.kept) << c.text;
  }
}

TEST(Bounded, AHugeTextKeepsItsFirstMebibyteAndGivesTheRestBack) {
  std::string token(50'000'000, 't');
  bound(token);
  EXPECT_EQ(token, std::string(qb::text::kServerTextLimit, 't') + "... (48951424 more bytes)");
  EXPECT_LT(token.capacity(), 2 * qb::text::kServerTextLimit);
}

}  // namespace
