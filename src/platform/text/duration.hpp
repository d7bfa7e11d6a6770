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

// The duration in seconds as a 32-bit float, computed in 32 bits as whole
// seconds plus nanoseconds divided by 10^9 (the pause that retry log events
// print with float_plain_text: 100 ms gives 0.1). Requires a non-negative
// duration.
float seconds_as_f32(std::chrono::nanoseconds duration);

}  // namespace qb::text
