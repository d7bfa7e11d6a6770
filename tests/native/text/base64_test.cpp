#include "platform/text/base64.hpp"

#include <gtest/gtest.h>

namespace {

using qb::text::base64_decode;
using qb::text::base64_encode;

TEST(Base64, EncodesStandardPadded) {
  EXPECT_EQ(base64_encode(""), "");
  EXPECT_EQ(base64_encode("f"), "Zg==");
  EXPECT_EQ(base64_encode("fo"), "Zm8=");
  EXPECT_EQ(base64_encode("foo"), "Zm9v");
  EXPECT_EQ(base64_encode("\x01\x02\x03"), "AQID");
  EXPECT_EQ(base64_encode("\xfb\xff"), "+/8=");
}

TEST(Base64, DecodesEitherAlphabetWithOptionalPadding) {
  const struct {
    std::string_view text;
    std::string_view bytes;
  } cases[] = {
      {"", ""},
      {"AQID", "\x01\x02\x03"},
      {"AQI", "\x01\x02"},
      {"AQI=", "\x01\x02"},
      {"AQ", "\x01"},
      {"AQ==", "\x01"},
      {"AR==", "\x01"},  // unused low bits ignored
      {"-_8", "\xfb\xff"},
      {"-_8=", "\xfb\xff"},
      {"+/8", "\xfb\xff"},
      {"Zm9vYmFy", "foobar"},
  };
  for (const auto& c : cases) {
    const auto bytes = base64_decode(c.text);
    ASSERT_TRUE(bytes) << c.text << ": " << bytes.error().text();
    EXPECT_EQ(*bytes, c.bytes) << c.text;
  }
}

TEST(Base64, ReportsTheStandardAlphabetsError) {
  const struct {
    std::string_view text;
    const char* error;
  } cases[] = {
      {"AQ ID", "Invalid symbol 32, offset 2."},
      {"*", "Invalid symbol 42, offset 0."},
      {"+_8", "Invalid symbol 95, offset 1."},  // mixed alphabets: neither decodes
      {"AQ=A", "Invalid symbol 65, offset 3."},
      {"AQIDB", "Invalid input length: 5"},
      {"A", "Invalid input length: 1"},
      {"A===", "Invalid input length: 4"},
      {"AQ=", "Invalid padding"},
      {"AQID=", "Invalid padding"},
      {"AQI==", "Invalid padding"},
      {"====", "Invalid padding"},
  };
  for (const auto& c : cases) {
    const auto bytes = base64_decode(c.text);
    ASSERT_FALSE(bytes) << c.text;
    EXPECT_EQ(bytes.error().text(), c.error) << c.text;
  }
}

}  // namespace
