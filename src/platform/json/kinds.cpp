// Integers written as JSON strings.
#include "platform/json/kinds.hpp"

namespace qb::json::detail {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// magnitude with `negative` sign, if it lies in [min, max].
std::optional<std::int64_t> signed_in_range(bool negative, std::uint64_t magnitude,
                                            std::int64_t min, std::int64_t max) {
  if (negative) {
    // Negating `min` directly overflows for INT64_MIN. Here -(INT64_MIN + 1) is INT64_MAX, and
    // adding 1 in unsigned gives 2^63.
    auto limit = static_cast<std::uint64_t>(-(min + 1)) + 1;  // |min| without overflow
    // A `min` above zero admits no negative value, not even "-0". A `min` of zero admits only a
    // magnitude of 0.
    if (min > 0 || magnitude > (min == 0 ? 0 : limit)) return std::nullopt;
    // Negation in unsigned arithmetic. A magnitude of 2^63 becomes INT64_MIN's bit pattern.
    return static_cast<std::int64_t>(~magnitude + 1);
  }
  if (magnitude > static_cast<std::uint64_t>(max)) return std::nullopt;
  return static_cast<std::int64_t>(magnitude);
}

}  // namespace

std::optional<std::int64_t> integer_from_text(std::string_view text, std::int64_t min,
                                              std::int64_t max) {
  std::size_t k = 0;
  bool negative = false;
  // One optional sign; '+' is accepted as well as '-'.
  if (k < text.size() && (text[k] == '+' || text[k] == '-')) negative = text[k++] == '-';

  // First try: a sign and digits.
  std::size_t digits = k;
  while (digits < text.size() && is_digit(text[digits])) ++digits;
  // Fast path: the whole rest is digits, at least one, as in "-42".
  if (digits == text.size() && digits > k) {
    std::uint64_t magnitude = 0;
    for (std::size_t i = k; i < digits; ++i) {
      // A magnitude past 2^64 - 1 fails rather than wrapping.
      if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
          __builtin_add_overflow(magnitude, static_cast<unsigned>(text[i] - '0'), &magnitude)) {
        return std::nullopt;
      }
    }
    return signed_in_range(negative, magnitude, min, max);
  }

  // Second try: a decimal number, digits[.digits][(e|E)[sign]digits], that
  // names a whole number exactly.
  std::string_view integer = text.substr(k, digits - k);
  // At least one digit must come before any '.', so ".5" and "-" fail.
  if (integer.empty()) return std::nullopt;
  std::string_view fraction;
  std::size_t at = digits;
  if (at < text.size() && text[at] == '.') {
    std::size_t end = ++at;
    while (end < text.size() && is_digit(text[end])) ++end;
    fraction = text.substr(at, end - at);
    if (fraction.empty()) return std::nullopt;
    at = end;
  }
  long long exponent = 0;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    bool negative_exponent = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
      negative_exponent = text[at++] == '-';
    }
    std::size_t start = at;
    for (; at < text.size() && is_digit(text[at]); ++at) {
      // The exponent is clamped at 1e9 so long long cannot overflow. Any clamped value fails the
      // 20-digit test below.
      exponent = std::min(exponent * 10 + (text[at] - '0'), 1'000'000'000LL);
    }
    if (at == start) return std::nullopt;
    if (negative_exponent) exponent = -exponent;
  }
  if (at != text.size()) return std::nullopt;

  // The significant digits and the power of ten they are scaled by.
  while (!fraction.empty() && fraction.back() == '0') fraction.remove_suffix(1);
  // Each remaining fraction digit lowers the power by one. For "1.50e2", the fraction becomes "5"
  // and the exponent 1.
  exponent -= static_cast<long long>(fraction.size());
  std::size_t lead = 0;
  while (lead < integer.size() && integer[lead] == '0') ++lead;
  integer.remove_prefix(lead);
  // With an all-zero integer part, the fraction's leading zeros go too. So "0.0050e4" becomes
  // digit "5" with exponent 1, that is 50.
  if (integer.empty()) {
    while (!fraction.empty() && fraction.front() == '0') fraction.remove_prefix(1);
  }
  std::size_t count = integer.size() + fraction.size();
  if (count == 0) return signed_in_range(negative, 0, min, max);
  auto digit_at = [&](std::size_t i) {
    return i < integer.size() ? integer[i] : fraction[i - integer.size()];
  };
  // Trailing zeros move into the exponent: "1200.0" becomes "12" with exponent 2. This ends
  // because the first digit is nonzero.
  while (digit_at(count - 1) == '0') {
    --count;
    ++exponent;
  }
  if (exponent < 0) return std::nullopt;  // a fraction remains
  // A uint64 has at most 20 digits, so longer values fail before any multiplying.
  if (static_cast<long long>(count) + exponent > 20) return std::nullopt;
  std::uint64_t magnitude = 0;
  for (std::size_t i = 0; i < count; ++i) {
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude) ||
        __builtin_add_overflow(magnitude, static_cast<unsigned>(digit_at(i) - '0'), &magnitude)) {
      return std::nullopt;
    }
  }
  // For "1.5e3", the digits 15 are scaled twice to give 1500, with each step checked for overflow.
  for (long long e = 0; e < exponent; ++e) {
    if (__builtin_mul_overflow(magnitude, 10u, &magnitude)) return std::nullopt;
  }
  return signed_in_range(negative, magnitude, min, max);
}

}  // namespace qb::json::detail
