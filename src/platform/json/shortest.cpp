// Shortest round-trip digits, taken from std::to_chars in scientific form
// (which guarantees the shortest digits that read back exactly).
#include "platform/json/shortest.hpp"

#include <charconv>
#include <cstring>

namespace qb::json {

ShortestDecimal shortest_decimal(double value) {
  ShortestDecimal d;
  char buf[40];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
  (void)ec;  // 40 bytes always suffice for a double
  const char* p = buf;
  if (*p == '-') {
    d.negative = true;
    ++p;
  }
  // d[.ddd]e[+-]xx
  for (; p < end && *p != 'e'; ++p) {
    if (*p != '.') d.digits[d.count++] = *p;
  }
  ++p;  // 'e'
  bool negative_exponent = *p == '-';
  ++p;
  int exponent = 0;
  for (; p < end; ++p) exponent = exponent * 10 + (*p - '0');
  d.exponent = negative_exponent ? -exponent : exponent;
  while (d.count > 1 && d.digits[d.count - 1] == '0') --d.count;
  return d;
}

}  // namespace qb::json
