// RFC 3339 timestamps: the parse with its reasons, the UTC formatter.
#include "platform/json/rfc3339.hpp"

#include <format>
#include <optional>
#include <utility>

namespace qb::json {

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
std::int64_t days_from_civil(std::int64_t y, unsigned m, unsigned d) {
  // Counts years from March, so January and February belong to the year before and a leap day
  // falls at the end of its counted year; the era is the 400-year cycle, floored for years below
  // zero. Example: 1970-01-01 gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
  // 135080 - 719468 = 0.
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// A calendar date as civil_from_days returns it: month 1..12, day 1..31.
struct Civil {
  std::int64_t year;
  unsigned month;
  unsigned day;
};

// Inverts days_from_civil with the same March-based year and 400-year era: day 0 yields 1970-01-01
// and day -1 yields 1969-12-31.
Civil civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  const unsigned d = doy - (153 * mp + 2) / 5 + 1;
  // mp counts months from March, so its values 10 and 11 are January and February, which the
  // returned year then moves one year on.
  const unsigned m = mp < 10 ? mp + 3 : mp - 9;
  return {static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2), m, d};
}

bool is_leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// m must be 1..12; both parses test the month earlier in the same condition, so short-circuit
// order keeps a bad month from indexing kDays.
unsigned days_in_month(std::int64_t y, unsigned m) {
  static constexpr unsigned kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && is_leap(y) ? 29 : kDays[m - 1];
}

// The decimal value of `digits` when every byte is a digit.
bool read_digits(std::string_view digits, unsigned& out) {
  // Empty input yields true with 0; the callers pass at most nine digits.
  out = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    out = out * 10 + static_cast<unsigned>(c - '0');
  }
  return true;
}

// The seconds since the epoch of a date and time already known valid, less
// the zone's offset, when within the range a Timestamp may hold.
std::optional<std::int64_t> epoch_seconds(unsigned year, unsigned month, unsigned day,
                                          unsigned hour, unsigned minute, unsigned second,
                                          std::int64_t offset) {
  // Offsets east of UTC are subtracted: 2000-01-01T01:00:00+01:00 gives 946684800 + 3600 - 3600 =
  // 946684800, midnight UTC.
  std::int64_t seconds = days_from_civil(year, month, day) * 86400 + hour * 3600 + minute * 60 +
                         second - offset;
  // The range check comes after the offset, so a date inside 0001..9999 can still fail, as
  // 0001-01-01T00:30:00+01:00 does.
  if (seconds < kMinTimestampSeconds || seconds > kMaxTimestampSeconds) return std::nullopt;
  return seconds;
}

// The value of the `Count` digits at `p`, or above 10^Count when one is not
// a digit.
template <std::size_t Count>
[[gnu::always_inline]] inline unsigned fixed_digits(const unsigned char* p) {
  unsigned value = 0;
  bool digits = true;
  for (std::size_t k = 0; k < Count; ++k) {
    // A byte below '0' wraps the unsigned subtraction to a large value, so the one test d <= 9
    // rejects bytes on both sides; the loop has no early exit.
    const unsigned d = p[k] - unsigned{'0'};
    digits &= d <= 9;
    value = value * 10 + d;
  }
  // ~0u exceeds every bound the callers check (year 9999, month 12, hour 23 and so on), so a
  // non-digit fails those checks without a test of its own.
  return digits ? value : ~0u;
}

// Timestamps as servers write them, `YYYY-MM-DDTHH:MM:SS`, maybe a fraction,
// and `Z` or an offset, read at their fixed places. Whatever this takes, the
// general parse below takes alike; it is left every other text, and the words
// of every failure.
std::optional<rec::Timestamp> parse_common(std::string_view text) {
  const std::size_t n = text.size();
  // Twenty bytes is the shortest form, YYYY-MM-DDTHH:MM:SSZ, so every fixed index up to 19 read
  // below is in bounds.
  if (n < 20) return std::nullopt;
  const auto* b = reinterpret_cast<const unsigned char*>(text.data());
  if (b[4] != '-' || b[7] != '-' || b[10] != 'T' || b[13] != ':' || b[16] != ':') {
    return std::nullopt;
  }
  const unsigned year = fixed_digits<4>(b), month = fixed_digits<2>(b + 5);
  const unsigned day = fixed_digits<2>(b + 8), hour = fixed_digits<2>(b + 11);
  const unsigned minute = fixed_digits<2>(b + 14), second = fixed_digits<2>(b + 17);
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
      day > days_in_month(year, month) || hour > 23 || minute > 59 || second > 59) {
    return std::nullopt;
  }

  // body ends up 19 when nothing lies between the seconds and the zone.
  std::size_t body = n - 1;  // where the zone starts
  std::int64_t offset = 0;
  if (b[n - 1] != 'Z') {
    // An offset zone is the six bytes +HH:MM; with n at least 20, n - 6 cannot wrap.
    body = n - 6;
    if ((b[body] != '+' && b[body] != '-') || b[n - 3] != ':') return std::nullopt;
    const unsigned hours = fixed_digits<2>(b + n - 5), minutes = fixed_digits<2>(b + n - 2);
    if (hours > 23 || minutes > 59) return std::nullopt;
    offset = (b[body] == '+' ? 1 : -1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
  }
  unsigned nanos = 0;
  // A fraction needs '.' at index 19 and one to nine digits after it, so body must be 21..29.
  if (body != 19) {
    if (body < 21 || body > 29 || b[19] != '.') return std::nullopt;
    // Always takes nine positions, counting those at or past body as zero: ".5" has body 21 and
    // gives 500000000.
    for (std::size_t k = 20; k < 29; ++k) {
      const unsigned d = k < body ? b[k] - unsigned{'0'} : 0;
      if (d > 9) return std::nullopt;
      nanos = nanos * 10 + d;
    }
  }
  const auto seconds = epoch_seconds(year, month, day, hour, minute, second, offset);
  if (!seconds) return std::nullopt;
  return rec::Timestamp{.seconds = *seconds, .nanos = static_cast<std::int32_t>(nanos)};
}

}  // namespace

std::expected<rec::Timestamp, std::string_view> parse_rfc3339(std::string_view text) {
  // Text the fixed-place reading rejects goes to the reference parse, which either accepts it in
  // another layout or names the reason.
  if (auto common = parse_common(text)) return std::move(*common);
  return detail::parse_rfc3339_reference(text);
}

std::expected<rec::Timestamp, std::string_view> detail::parse_rfc3339_reference(
    std::string_view text) {
  using Fail = std::unexpected<std::string_view>;
  // Non-ASCII is checked before anything else, so its reason wins over every other.
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return Fail("non-ASCII in timestamp");
  }
  if (text.empty()) return Fail("timestamp too short");

  // The zone, from the end.
  std::int64_t offset = 0;
  std::size_t zone = 1;
  // The zone is taken from the end first; a size above five keeps text[n - 6] in bounds.
  if (text.back() != 'Z') {
    if (text.size() <= 5) return Fail("timestamp too short");
    std::size_t n = text.size();
    char sign = text[n - 6];
    if (sign != '+' && sign != '-') return Fail("missing or malformed timezone");
    if (text[n - 3] != ':') return Fail("malformed timezone offset");
    unsigned hours = 0;
    unsigned minutes = 0;
    if (!read_digits(text.substr(n - 5, 2), hours)) return Fail("bad offset hours");
    if (!read_digits(text.substr(n - 2, 2), minutes)) return Fail("bad offset minutes");
    if (hours > 23 || minutes > 59) return Fail("offset out of range");
    offset = (sign == '+' ? 1 : -1) * static_cast<std::int64_t>(hours * 3600 + minutes * 60);
    zone = 6;
  }

  // Date and time.
  std::string_view rest = text.substr(0, text.size() - zone);
  // The first 'T' splits date from time; the date must then be exactly ten bytes and the time at
  // least HH:MM:SS.
  std::size_t t = rest.find('T');
  if (t == std::string_view::npos) return Fail("missing 'T' separator");
  std::string_view date = rest.substr(0, t);
  std::string_view time = rest.substr(t + 1);
  if (date.size() != 10 || time.size() < 8) return Fail("malformed date or time");
  if (date[4] != '-' || date[7] != '-' || time[2] != ':' || time[5] != ':') {
    return Fail("malformed separators");
  }
  unsigned year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  if (!read_digits(date.substr(0, 4), year)) return Fail("bad year");
  if (!read_digits(date.substr(5, 2), month)) return Fail("bad month");
  if (!read_digits(date.substr(8, 2), day)) return Fail("bad day");
  if (!read_digits(time.substr(0, 2), hour)) return Fail("bad hour");
  if (!read_digits(time.substr(3, 2), minute)) return Fail("bad minute");
  if (!read_digits(time.substr(6, 2), second)) return Fail("bad second");
  // After the zone and the layout, reasons come in a fixed order: each field's digits, the time
  // ranges, the fraction, and only then the year and the date.
  if (hour > 23 || minute > 59 || second > 59) return Fail("time component out of range");

  unsigned nanos = 0;
  if (time.size() > 8) {
    if (time[8] != '.') return Fail("malformed fractional seconds");
    std::string_view fraction = time.substr(9);
    if (fraction.empty() || fraction.size() > 9 || !read_digits(fraction, nanos)) {
      return Fail("bad fractional seconds");
    }
    // Scales a short fraction to nanoseconds: ".25" reads 25, then seven multiplications by ten
    // give 250000000.
    for (std::size_t k = fraction.size(); k < 9; ++k) nanos *= 10;
  }

  if (year < 1 || year > 9999) return Fail("Timestamp year out of range");
  if (month < 1 || month > 12 || day < 1 || day > days_in_month(year, month)) {
    return Fail("invalid date");
  }
  const auto seconds = epoch_seconds(year, month, day, hour, minute, second, offset);
  // Example: 9999-12-31T23:59:59-01:00 passes the date checks but moves past the maximum once the
  // offset is applied.
  if (!seconds) return Fail("Timestamp out of range after applying offset");
  return rec::Timestamp{.seconds = *seconds, .nanos = static_cast<std::int32_t>(nanos)};
}

std::expected<void, std::string> append_rfc3339(std::string& out, const rec::Timestamp& value) {
  constexpr std::int32_t kMaxNanos = 999'999'999;
  // Both checks run before anything is appended, so a failed call leaves out unchanged.
  if (value.nanos < 0 || value.nanos > kMaxNanos) {
    return std::unexpected(
        std::format("invalid Timestamp: nanos {} is outside [0, {}]", value.nanos, kMaxNanos));
  }
  if (value.seconds < kMinTimestampSeconds || value.seconds > kMaxTimestampSeconds) {
    return std::unexpected(std::format("invalid Timestamp: seconds {} is outside [{}, {}]",
                                       value.seconds, kMinTimestampSeconds, kMaxTimestampSeconds));
  }
  // Division truncates toward zero, so negative seconds are floored by hand: -1 gives days 0 and
  // remainder -1, corrected to day -1 and second 86399, written 1969-12-31T23:59:59.
  std::int64_t days = value.seconds / 86400;
  std::int64_t second_of_day = value.seconds % 86400;
  if (second_of_day < 0) {
    second_of_day += 86400;
    --days;
  }
  Civil c = civil_from_days(days);
  // The seconds range keeps the year within 1..9999, so four digits always hold it.
  std::format_to(std::back_inserter(out), "{:04}-{:02}-{:02}T{:02}:{:02}:{:02}", c.year, c.month,
                 c.day, second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
  // Picks the fewest of 0, 3, 6 or 9 digits that hold nanos exactly: 500000000 writes ".500",
  // 123456000 writes ".123456", 1 writes ".000000001".
  if (value.nanos % 1'000'000 == 0) {
    if (value.nanos != 0) {
      std::format_to(std::back_inserter(out), ".{:03}", value.nanos / 1'000'000);
    }
  } else if (value.nanos % 1'000 == 0) {
    std::format_to(std::back_inserter(out), ".{:06}", value.nanos / 1'000);
  } else {
    std::format_to(std::back_inserter(out), ".{:09}", value.nanos);
  }
  out += 'Z';
  return {};
}

}  // namespace qb::json
