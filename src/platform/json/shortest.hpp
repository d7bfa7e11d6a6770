// The shortest decimal digits that read back as the same double, with the
// decimal exponent of the first digit: the raw material of every number
// layout the JSON writer and the error texts use.
#pragma once

#include <cstdint>

namespace qb::json {

struct ShortestDecimal {
  bool negative = false;
  char digits[24] = {};  // significant digits, no leading or trailing zeros (but "0" for zero)
  int count = 0;
  int exponent = 0;  // value = 0.d1d2d3... * 10^(exponent + 1), i.e. d1 is at 10^exponent
};

// For a finite value only.
ShortestDecimal shortest_decimal(double value);

}  // namespace qb::json
