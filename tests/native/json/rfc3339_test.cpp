// RFC 3339 timestamps: every reason a text is refused, the fraction digits
// and range errors of writing, and the two directions agreeing.
#include "platform/json/rfc3339.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

using qb::json::append_rfc3339;
using qb::json::parse_rfc3339;
using qb::rec::Timestamp;

// Each case pairs a text with the seconds since 1970 and the nanos it must give. An offset is
// subtracted to reach UTC: "01:00+01:00" is 00:00 UTC, and "23:30-00:30" adds half an hour, which
// crosses into the next day and year.
TEST(Rfc3339, ParsesDatesTimesFractionsAndZones) {
  // "0001-01-01T00:01:00+00:01" lands exactly on the smallest instant once its offset is applied,
  // so it is accepted. The same date one minute earlier is refused in the next test.
  const std::vector<std::pair<std::string, Timestamp>> cases = {
      {"2024-01-01T00:00:00Z", {1704067200, 0}},
      {"2024-01-01T01:00:00+01:00", {1704067200, 0}},
      {"2023-12-31T23:30:00-00:30", {1704067200, 0}},
      {"2024-01-01T00:00:00.5Z", {1704067200, 500000000}},
      {"2024-01-01T00:00:00.000000001Z", {1704067200, 1}},
      {"2024-01-01T00:00:00.123456789+00:00", {1704067200, 123456789}},
      {"2024-02-29T00:00:00Z", {1709164800, 0}},
      {"2000-02-29T00:00:00Z", {951782400, 0}},
      {"1969-12-31T23:59:59Z", {-1, 0}},
      {"0001-01-01T00:00:00Z", {-62135596800, 0}},
      {"9999-12-31T23:59:59.999999999Z", {253402300799, 999999999}},
      {"0001-01-01T00:01:00+00:01", {-62135596800, 0}},
  };
  for (const auto& [text, want] : cases) {
    auto got = parse_rfc3339(text);
    ASSERT_TRUE(got) << text << ": " << got.error();
    EXPECT_EQ(*got, want) << text;
  }
}

// Each expected reason is the message of the first check that fails, so this table pins both the
// wording and the order of the checks. Year 0000 is refused for range before any date check runs.
// 1900 is not a leap year (divisible by 100 but not 400), while 2000 in the previous test is.
// Lowercase 't' and 'z' are refused, and offsets run only up to 23:59.
TEST(Rfc3339, RefusesWithTheReason) {
  // The first text is a valid timestamp followed by two non-ASCII bytes, and it is refused for
  // those bytes alone.
  const std::vector<std::pair<std::string, std::string_view>> cases = {
      {"2024-01-01T00:00:00Z\xc3\xa9", "non-ASCII in timestamp"},
      {"", "timestamp too short"},
      {"1:00Z", "missing 'T' separator"},
      {"00:00", "timestamp too short"},
      {"2024-01-01T00:00:00", "missing or malformed timezone"},
      {"2024-01-01T00:00:00z", "missing or malformed timezone"},
      {"2024-01-01T00:00:00+0100", "missing or malformed timezone"},
      {"2024-01-01T00:00:00+01-00", "malformed timezone offset"},
      {"2024-01-01T00:00:00+x1:00", "bad offset hours"},
      {"2024-01-01T00:00:00+01:0x", "bad offset minutes"},
      {"2024-01-01T00:00:00+24:00", "offset out of range"},
      {"2024-01-01T00:00:00-00:60", "offset out of range"},
      {"2024-01-01t00:00:00Z", "missing 'T' separator"},
      {"2024-1-01T00:00:00Z", "malformed date or time"},
      {"2024-01-01T0:00:00Z", "malformed date or time"},
      {"2024/01/01T00:00:00Z", "malformed separators"},
      {"2024-01-01T00-00:00Z", "malformed separators"},
      {"202x-01-01T00:00:00Z", "bad year"},
      {"2024-+1-01T00:00:00Z", "bad month"},
      {"2024-01-0xT00:00:00Z", "bad day"},
      {"2024-01-01T-1:00:00Z", "bad hour"},
      {"2024-01-01T00:6x:00Z", "bad minute"},
      {"2024-01-01T00:00: 1Z", "bad second"},
      {"2024-01-01T24:00:00Z", "time component out of range"},
      {"2024-01-01T00:60:00Z", "time component out of range"},
      {"2024-01-01T00:00:60Z", "time component out of range"},
      {"2024-01-01T00:00:00,5Z", "malformed fractional seconds"},
      {"2024-01-01T00:00:00.Z", "bad fractional seconds"},
      {"2024-01-01T00:00:00.1234567890Z", "bad fractional seconds"},
      {"2024-01-01T00:00:00.5xZ", "bad fractional seconds"},
      {"0000-01-01T00:00:00Z", "Timestamp year out of range"},
      {"2024-02-30T00:00:00Z", "invalid date"},
      {"2023-02-29T00:00:00Z", "invalid date"},
      {"1900-02-29T00:00:00Z", "invalid date"},
      {"2024-13-01T00:00:00Z", "invalid date"},
      {"2024-00-01T00:00:00Z", "invalid date"},
      {"2024-01-00T00:00:00Z", "invalid date"},
      {"0001-01-01T00:00:00+00:01", "Timestamp out of range after applying offset"},
      {"9999-12-31T23:59:59-00:01", "Timestamp out of range after applying offset"},
  };
  for (const auto& [text, reason] : cases) {
    auto got = parse_rfc3339(text);
    // ASSERT_FALSE comes first so that error() is only read on a failed result.
    ASSERT_FALSE(got) << text;
    EXPECT_EQ(got.error(), reason) << text;
  }
}

// Returns the written text, or the error text when writing fails, so a single EXPECT_EQ can check
// either outcome.
std::string written(Timestamp t) {
  std::string out;
  auto ok = append_rfc3339(out, t);
  return ok ? out : ok.error();
}

// The fraction gets the fewest of 0, 3, 6 or 9 digits that hold the nanos exactly: 500000000 fits
// in 3 (".500"), 1000 needs 6 (".000001") and 1500 needs 9. Seconds outside years 0001 to 9999,
// and nanos outside one second, are refused with a message that names the bad value and its
// allowed range.
TEST(Rfc3339, WritesUtcWithZeroThreeSixOrNineFractionDigits) {
  EXPECT_EQ(written({0, 0}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(written({0, 500000000}), "1970-01-01T00:00:00.500Z");
  EXPECT_EQ(written({0, 1000}), "1970-01-01T00:00:00.000001Z");
  EXPECT_EQ(written({0, 1500}), "1970-01-01T00:00:00.000001500Z");
  EXPECT_EQ(written({0, 999999999}), "1970-01-01T00:00:00.999999999Z");
  EXPECT_EQ(written({-1, 0}), "1969-12-31T23:59:59Z");
  EXPECT_EQ(written({951782400, 0}), "2000-02-29T00:00:00Z");
  EXPECT_EQ(written({-62135596800, 0}), "0001-01-01T00:00:00Z");
  EXPECT_EQ(written({253402300799, 0}), "9999-12-31T23:59:59Z");
  EXPECT_EQ(written({253402300800, 0}),
            "invalid Timestamp: seconds 253402300800 is outside [-62135596800, 253402300799]");
  EXPECT_EQ(written({-62135596801, 0}),
            "invalid Timestamp: seconds -62135596801 is outside [-62135596800, 253402300799]");
  EXPECT_EQ(written({0, -1}), "invalid Timestamp: nanos -1 is outside [0, 999999999]");
  EXPECT_EQ(written({0, 1000000000}),
            "invalid Timestamp: nanos 1000000000 is outside [0, 999999999]");
  // nanos is checked first
  EXPECT_EQ(written({-62135596801, -1}), "invalid Timestamp: nanos -1 is outside [0, 999999999]");
}

TEST(Rfc3339, WritingThenReadingGivesTheSameTimestamp) {
  // The fixed seed makes any failing text repeatable.
  std::mt19937_64 random(20240101);
  // Seconds are drawn only from the range the writer accepts, so written returns a timestamp here,
  // never an error text.
  std::uniform_int_distribution<std::int64_t> seconds(qb::json::kMinTimestampSeconds,
                                                      qb::json::kMaxTimestampSeconds);
  std::uniform_int_distribution<std::int32_t> nanos(0, 999999999);
  for (int i = 0; i < 20000; ++i) {
    std::int32_t n = nanos(random);
    // Fractions of 0, 3, 6 and 9 digits.
    static constexpr std::int32_t kUnit[] = {1'000'000'000, 1'000'000, 1'000, 1};
    // Cutting n to a multiple of the unit fixes the fraction width. With unit 1,000,000, n =
    // 123456789 becomes 123000000 and is written as ".123". Unit 1,000,000,000 always gives 0 and
    // so no fraction.
    Timestamp t{seconds(random), n - n % kUnit[i % 4]};
    std::string text = written(t);
    auto back = parse_rfc3339(text);
    ASSERT_TRUE(back) << text << ": " << back.error();
    ASSERT_EQ(*back, t) << text;
  }
}

// Timestamps in the usual layout are read at fixed places, everything else
// field by field: the two must agree on every text, whatever it holds at
// each place (the written form of random instants, each byte of it replaced
// by a digit, a separator or a letter, some cut short or made longer).
TEST(Rfc3339, TheFixedPlacesReadAsTheGeneralParse) {
  std::mt19937_64 random(7);
  auto pick = [&](std::size_t n) {
    return std::uniform_int_distribution<std::size_t>(0, n - 1)(random);
  };
  // The range reaches just over a day past both limits. The clamp below maps those draws onto the
  // extreme instants, so written always gets a value it can write.
  std::uniform_int_distribution<std::int64_t> seconds(qb::json::kMinTimestampSeconds - 90000,
                                                      qb::json::kMaxTimestampSeconds + 90000);
  // These bytes are used for replacements and insertions: the digits, every separator the format
  // uses, and lowercase z, a space and x.
  constexpr std::string_view kBytes = "0123456789-:T.Z+z x";
  // Two zones are refused for range ("+24:00", "-00:60") and one for its shape (a single hour
  // digit).
  constexpr std::string_view kZones[] = {"Z", "+00:00", "-23:59", "+24:00", "-00:60", "+5:00"};
  for (int round = 0; round < 50000; ++round) {
    std::string text = written({std::clamp(seconds(random), qb::json::kMinTimestampSeconds,
                                           qb::json::kMaxTimestampSeconds),
                                0});
    // Dropping the Z leaves room to append a fraction and a zone chosen by the test.
    text.pop_back();  // the Z
    // A value of 0 adds nothing, 1 adds a lone '.', and up to 10 adds a dot with up to nine
    // digits. This keeps an empty fraction among the inputs.
    const std::size_t fraction = pick(11);
    if (fraction > 0) text += '.';
    for (std::size_t k = 1; k < fraction; ++k) text += static_cast<char>('0' + pick(10));
    text += kZones[pick(std::size(kZones))];
    // Zero to two edits are made. Each overwrites, deletes or inserts one byte at a random place,
    // which shifts fields off the fixed places or changes the length.
    for (std::size_t edits = pick(3); edits > 0; --edits) {
      const std::size_t at = pick(text.size());
      switch (pick(3)) {
        case 0: text[at] = kBytes[pick(kBytes.size())]; break;
        case 1: text.erase(at, 1); break;
        default: text.insert(at, 1, kBytes[pick(kBytes.size())]);
      }
    }
    const auto fast = parse_rfc3339(text);
    const auto reference = qb::json::detail::parse_rfc3339_reference(text);
    // Both parses must agree on success or failure. On success they must give the same timestamp,
    // and on failure the same message.
    ASSERT_EQ(fast.has_value(), reference.has_value()) << text;
    if (fast) {
      ASSERT_EQ(*fast, *reference) << text;
    } else {
      ASSERT_EQ(fast.error(), reference.error()) << text;
    }
  }
}

}  // namespace
