/*
 * Pins form encoding and percent decoding. form_encode joins pairs with '&' and '=', writes a
 * space as '+', and escapes every byte except letters, digits and "*-._" as uppercase %XX of its
 * UTF-8 bytes. percent_decode turns only a '%' followed by two hex digits, in either case, into a
 * byte.
 */
#include <gtest/gtest.h>

#include "platform/text/form.hpp"
#include "platform/text/percent.hpp"

namespace {

TEST(FormEncode, SerializesPairs) {
  EXPECT_EQ(qb::text::form_encode({}), "");
  EXPECT_EQ(qb::text::form_encode({{"page_size", "10"}}), "page_size=10");
  EXPECT_EQ(qb::text::form_encode({{"page_size", "-3"}, {"page_token", "a b+c&d"}}),
            "page_size=-3&page_token=a+b%2Bc%26d");
  EXPECT_EQ(qb::text::form_encode({{"k", "*-._~!'()/?#=%\u00e9"}, {"", ""}}),
            "k=*-._%7E%21%27%28%29%2F%3F%23%3D%25%C3%A9&=");
}

TEST(PercentDecode, DecodesOnlyCompleteEscapes) {
  EXPECT_EQ(qb::text::percent_decode("a%20b"), "a b");
  EXPECT_EQ(qb::text::percent_decode("%e2%82%AC"), "\u20ac");
  EXPECT_EQ(qb::text::percent_decode("100%"), "100%");
  EXPECT_EQ(qb::text::percent_decode("%4"), "%4");
  // '+' stays as it is: percent_decode does not turn it into a space.
  EXPECT_EQ(qb::text::percent_decode("%zz+%"), "%zz+%");
  EXPECT_EQ(qb::text::percent_decode("%FF"), "\xff");
}

}  // namespace
