/*
 * Checks that parse_uuid accepts seven spellings of one UUID and that uuid_text prints each back
 * in the lowercase hyphenated form, then that each kind of malformed input gets its own error
 * text. The spellings are hyphenated or plain hex, bare, in braces or after a urn:uuid: prefix, in
 * upper or lower case.
 */
#include "platform/text/uuid.hpp"

#include <gtest/gtest.h>

namespace {

using qb::text::parse_uuid;
using qb::text::uuid_text;

constexpr std::string_view kCanonical = "67e55044-10b1-426f-9247-bb680e5fe0c8";

TEST(Uuid, AcceptsTheFourFormsInEitherCase) {
  for (std::string_view text : {
           "67e55044-10b1-426f-9247-bb680e5fe0c8",
           "67E55044-10B1-426F-9247-BB680E5FE0C8",
           "67e5504410b1426f9247bb680e5fe0c8",
           "{67e55044-10b1-426f-9247-bb680e5fe0c8}",
           "{67e5504410b1426f9247bb680e5fe0c8}",
           "urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0c8",
           "urn:uuid:67E5504410B1426F9247BB680E5FE0C8",
       }) {
    const auto uuid = parse_uuid(text);
    ASSERT_TRUE(uuid) << text << ": " << uuid.error().text();
    EXPECT_EQ(uuid_text(*uuid), kCanonical) << text;
  }
  // Bytes follow the text's order: the first hex pair 67 becomes byte 0 and the last pair c8
  // becomes byte 15.
  EXPECT_EQ(parse_uuid(kCanonical)->bytes[0], 0x67);
  EXPECT_EQ(parse_uuid(kCanonical)->bytes[15], 0xc8);
}

// Character positions count from one and include any prefix: `g` is the 36th character of the
// hyphenated form, and 45 = 36 + 9 after the nine characters of "urn:uuid:". An unmatched opening
// brace is reported as a bad character at 1. A lone byte that is not UTF-8 gets only the general
// text.
TEST(Uuid, SaysWhatIsWrong) {
  const struct {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"", "invalid length: found 0"},
      {"abc", "invalid length: found 3"},
      {"67e5504410b1426f9247bb680e5fe0c8a", "invalid length: found 33"},
      {"{abc}", "invalid length: found 5"},
      {"xyz", "invalid character: found `x` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 36"},
      {"urn:uuid:67e55044-10b1-426f-9247-bb680e5fe0cg", "invalid character: found `g` at 45"},
      {"{67e55044-10b1-426f-9247-bb680e5fe0c8", "invalid character: found `{` at 1"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c\u00e9", "invalid character: found `\u00e9` at 36"},
      {"urn:uuid:{67e55044-10b1-426f-9247-bb680e5fe0c8}", "invalid character: found `{` at 10"},
      {"67e55044-10b1-426f-9247", "invalid group count: expected 5, found 4"},
      {"67e55044-10b1-426f-9247-bb68-0e5fe0c8", "invalid group count: expected 5, found 6"},
      {"67e5504-10b1-426f-9247-bb680e5fe0c8",
       "invalid group length in group 0: expected 8, found 7"},
      {"67e55044-10b1-426f-92470-bb680e5fe0c",
       "invalid group length in group 3: expected 4, found 5"},
      {"67e55044-10b1-426f-9247-bb680e5fe0c",
       "invalid group length in group 4: expected 12, found 11"},
      {"\xff", "failed to parse a UUID"},
  };
  for (const auto& c : cases) {
    const auto uuid = parse_uuid(c.text);
    ASSERT_FALSE(uuid) << c.text;
    EXPECT_EQ(uuid.error().text(), c.error) << c.text;
  }
}

}  // namespace
