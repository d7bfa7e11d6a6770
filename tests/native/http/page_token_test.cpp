// The tokens a listing has sent: any of them coming back ends the listing,
// however many pages lie between; fresh ones never do.
#include "http/page_token.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using qb::http::SentPageTokens;

// The position of the first refused token, or none.
std::optional<std::size_t> first_refused(const std::vector<std::string>& tokens) {
  SentPageTokens sent;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (sent.check(tokens[i])) return i;
  }
  return std::nullopt;
}

TEST(SentPageTokens, ATokenSentBeforeIsRefusedWhereverItWasSent) {
  struct Case {
    std::vector<std::string> tokens;
    std::optional<std::size_t> refused;
  };
  const Case cases[] = {
      {{"a", "b", "c"}, std::nullopt},
      {{"a", "a"}, 1},
      {{"a", "b", "a"}, 2},
      {{"a", "b", "c", "d", "b"}, 4},
      {{"a", "A", "a "}, std::nullopt},
      // An empty token ends a listing; it is never counted as sent.
      {{"", "", "a", ""}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(first_refused(c.tokens), c.refused) << testing::PrintToString(c.tokens);
  }
  SentPageTokens sent;
  ASSERT_FALSE(sent.check("t\n1"));
  EXPECT_EQ(sent.check("t\n1"),
            "the server repeated the page token \"t\\n1\" it was sent, so the listing would never "
            "end");
}

TEST(SentPageTokens, ARepeatedHugeTokenIsShownCut) {
  const std::string token(3 << 20, 't');
  SentPageTokens sent;
  ASSERT_FALSE(sent.check(token));
  const auto text = sent.check(token);
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "the server repeated the page token \"" + std::string(1 << 20, 't') +
                       "... (2097152 more bytes)\" it was sent, so the listing would never end");
}

TEST(SentPageTokens, ALongListingKeepsEveryToken) {
  // Far past the table's first sizes: every token stays found.
  constexpr int kPages = 100'000;
  SentPageTokens sent;
  for (int i = 0; i < kPages; ++i) ASSERT_FALSE(sent.check("page-" + std::to_string(i))) << i;
  for (int i = 0; i < kPages; i += 997) EXPECT_TRUE(sent.check("page-" + std::to_string(i))) << i;
}

}  // namespace
