// The text of a duration inside error messages: the largest of the units s,
// ms, µs and ns in which the duration is at least 1, as the whole number of
// that unit, then "." and the remaining digits when they are not all zero
// (trailing zeros dropped), then the unit. 180 s is "180s", 181.25 s is
// "181.25s", 0.1 s is "100ms", zero is "0ns".
#pragma once

#include <chrono>
#include <string>

namespace qb::text {

// A negative duration prints as its magnitude after "-".
std::string duration_text(std::chrono::nanoseconds duration);

}  // namespace qb::text
