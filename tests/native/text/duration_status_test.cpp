/*
 * Pins two text formatters. duration_text picks the largest unit the magnitude reaches (ns, µs, ms
 * or s) and prints the fraction with its trailing zeros dropped. It never goes past seconds, so
 * 180s stays "180s". status_text writes the numeric code followed by its reason phrase, or by a
 * fixed unknown marker.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <limits>

#include "platform/text/duration.hpp"
#include "platform/text/status.hpp"

namespace {

using namespace std::chrono_literals;
using qb::text::duration_text;
using qb::text::status_text;

TEST(DurationText, LargestUnitWithTrailingZerosDropped) {
  const struct {
    std::chrono::nanoseconds duration;
    const char* text;
  } cases[] = {
      {180s, "180s"},
      {181250ms, "181.25s"},
      {100ms, "100ms"},
      {0ns, "0ns"},
      {1ns, "1ns"},
      {999ns, "999ns"},
      {1us, "1\u00b5s"},
      {1500ns, "1.5\u00b5s"},
      {999'999ns, "999.999\u00b5s"},
      {1'000'001ns, "1.000001ms"},
      {999'999'999ns, "999.999999ms"},
      {1'000'000'001ns, "1.000000001s"},
      {15s, "15s"},
      {-1500ns, "-1.5\u00b5s"},
  };
  for (const auto& c : cases) {
    // 181250ms is at least one second, so it shows as 181.25 seconds, with the zeros after 25
    // dropped.
    EXPECT_EQ(duration_text(c.duration), c.text) << c.duration.count() << "ns";
  }
  // The int64 extremes check that every digit survives, including the minimum, whose magnitude has
  // no positive int64.
  EXPECT_EQ(duration_text(std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::max())),
            "9223372036.854775807s");
  EXPECT_EQ(duration_text(std::chrono::nanoseconds(std::numeric_limits<std::int64_t>::min())),
            "-9223372036.854775808s");
}

TEST(DurationText, PauseAsSinglePrecisionSeconds) {
  // The comparison is exact: the result must be the float nearest 0.1, the same as the literal
  // 0.1f.
  EXPECT_EQ(qb::text::seconds_as_f32(100ms), 0.1f);
  EXPECT_EQ(qb::text::seconds_as_f32(1500ms), 1.5f);
  EXPECT_EQ(qb::text::seconds_as_f32(15s), 15.0f);
  EXPECT_EQ(qb::text::seconds_as_f32(0ns), 0.0f);
}

TEST(StatusText, ReasonPhraseOrUnknown) {
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(503), "503 Service Unavailable");
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(413), "413 Content Too Large");
  EXPECT_EQ(status_text(422), "422 Unprocessable Content");
  // 418 has no phrase here, so it gets the marker just as 599 and 0 do.
  EXPECT_EQ(status_text(418), "418 <unknown status code>");
  EXPECT_EQ(status_text(599), "599 <unknown status code>");
  EXPECT_EQ(status_text(0), "0 <unknown status code>");
  EXPECT_EQ(status_text(65535), "65535 <unknown status code>");
}

}  // namespace
