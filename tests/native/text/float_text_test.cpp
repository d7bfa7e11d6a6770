/*
 * Pins three layouts, all built on shortest round-trip digits. float_debug_text keeps ".0" on
 * integral values and switches to exponent form from 1e16 upward and below 1e-4. float_plain_text
 * never uses an exponent and drops ".0". float_point_text is the plain layout with ".0" put back
 * on integral values. Infinities and NaN read "inf", "-inf" and "NaN" in every layout.
 */
#include "platform/text/float_text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using qb::text::float_debug_text;
using qb::text::float_plain_text;
using qb::text::float_point_text;

constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(FloatText, DebugLayout) {
  const struct {
    double value;
    const char* text;
  } cases[] = {
      {1.0, "1.0"},
      {2.5, "2.5"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {-3.0, "-3.0"},
      {0.1, "0.1"},
      {1e16, "1e16"},
      {1.5e-7, "1.5e-7"},
      {1e-4, "0.0001"},
      {9.9e-5, "9.9e-5"},
      {9999999999999998.0, "9999999999999998.0"},
      {123456789012345680.0, "1.2345678901234568e17"},
      {-1.5e300, "-1.5e300"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e308"},
      {kInf, "inf"},
      {-kInf, "-inf"},
      {std::nan(""), "NaN"},
  };
  // 1e-4 stays plain while 9.9e-5 takes an exponent, and 9999999999999998.0 stays plain while 1e16
  // does not, which fixes both switch points.
  for (const auto& c : cases) EXPECT_EQ(float_debug_text(c.value), c.text) << c.text;
}

TEST(FloatText, PlainAndPointLayouts) {
  const struct {
    double value;
    const char* plain;
    const char* point;
  } cases[] = {
      {7.5, "7.5", "7.5"},
      {-5.0, "-5", "-5.0"},
      {-0.0, "-0", "-0.0"},
      {1e16, "10000000000000000", "10000000000000000.0"},
      {9007199254740992.0, "9007199254740992", "9007199254740992.0"},
      {1.5e-7, "0.00000015", "0.00000015"},
      {123.456, "123.456", "123.456"},
      {kInf, "inf", "inf"},
      {std::nan(""), "NaN", "NaN"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(float_plain_text(c.value), c.plain) << c.plain;
    EXPECT_EQ(float_point_text(c.value), c.point) << c.point;
  }
}

TEST(FloatText, SinglePrecisionUsesItsOwnShortestDigits) {
  EXPECT_EQ(float_plain_text(0.1f), "0.1");
  EXPECT_EQ(float_plain_text(1.0f), "1");
  EXPECT_EQ(float_plain_text(15.0f), "15");
  EXPECT_EQ(float_plain_text(0.15234f), "0.15234");
  // A float gets its own shortest digits: 3.4028235e38f prints eight significant digits and then
  // zeros, not the longer expansion of the same value as a double.
  EXPECT_EQ(float_plain_text(3.4028235e38f), "340282350000000000000000000000000000000");
  EXPECT_EQ(float_plain_text(1e-45f), "0.000000000000000000000000000000000000000000001");
  // The same value as a double has many more digits.
  EXPECT_EQ(float_plain_text(static_cast<double>(0.1f)), "0.10000000149011612");
}

}  // namespace
