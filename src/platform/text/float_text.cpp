// Float texts (see float_text.hpp). std::to_chars in scientific form gives the
// shortest round-trip digits and the decimal exponent; the layouts are ours.
#include "platform/text/float_text.hpp"

#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

namespace qb::text {
namespace {

// value = (negative ? -1 : 1) * 0.d1d2d3... * 10^(exponent + 1): `exponent`
// is the power of ten of the first digit.
struct Digits {
  bool negative = false;
  std::string digits;
  int exponent = 0;
};

template <class F>
Digits shortest_digits(F value) {
  char buf[64];
  const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;  // 64 bytes hold every scientific form of float and double
  std::string_view text(buf, end);
  Digits d;
  if (text.front() == '-') {
    d.negative = true;
    text.remove_prefix(1);
  }
  const auto e = text.find('e');
  for (char c : text.substr(0, e)) {
    if (c != '.') d.digits += c;
  }
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(),
                  d.exponent);
  return d;
}

std::string non_finite_text(double value) {
  if (std::isnan(value)) return "NaN";
  return value < 0 ? "-inf" : "inf";
}

std::string plain_layout(const Digits& d) {
  std::string out = d.negative ? "-" : "";
  const int n = static_cast<int>(d.digits.size());
  if (d.exponent >= n - 1) {
    out += d.digits;
    out.append(static_cast<std::size_t>(d.exponent - (n - 1)), '0');
  } else if (d.exponent >= 0) {
    const auto point = static_cast<std::size_t>(d.exponent + 1);
    out += d.digits.substr(0, point);
    out += '.';
    out += d.digits.substr(point);
  } else {
    out += "0.";
    out.append(static_cast<std::size_t>(-d.exponent - 1), '0');
    out += d.digits;
  }
  return out;
}

// "1.5e-7": the first digit, the others after a point, then the exponent of
// the first digit, with "+" before a positive one when `plus` is set.
std::string exponent_layout(const Digits& d, bool plus) {
  std::string out = d.negative ? "-" : "";
  out += d.digits[0];
  if (d.digits.size() > 1) {
    out += '.';
    out += std::string_view(d.digits).substr(1);
  }
  out += 'e';
  if (plus && d.exponent > 0) out += '+';
  out += std::to_string(d.exponent);
  return out;
}

// Plain, with ".0" when no fraction digit is left.
std::string point_layout(const Digits& d) {
  std::string out = plain_layout(d);
  if (out.find('.') == std::string::npos) out += ".0";
  return out;
}

template <class F>
std::string plain_text(F value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  return plain_layout(shortest_digits(value));
}

}  // namespace

std::string float_debug_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  const Digits d = shortest_digits(value);
  if (value != 0 && (d.exponent < -4 || d.exponent >= 16)) return exponent_layout(d, false);
  return point_layout(d);
}

std::string float_plain_text(double value) { return plain_text(value); }
std::string float_plain_text(float value) { return plain_text(value); }

std::string float_point_text(double value) {
  std::string out = plain_text(value);
  if (std::isfinite(value) && out.find('.') == std::string::npos) out += ".0";
  return out;
}

std::string float_json_text(double value) {
  if (!std::isfinite(value)) return non_finite_text(value);
  const Digits d = shortest_digits(value);
  if (value != 0 && (d.exponent < -5 || d.exponent > 15)) return exponent_layout(d, true);
  return point_layout(d);
}

}  // namespace qb::text
