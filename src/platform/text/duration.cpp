// Duration text (see duration.hpp).
#include "platform/text/duration.hpp"

#include <cstdint>
#include <string_view>

namespace qb::text {
namespace {

// `whole` units and `fraction` of a unit that is `scale` nanoseconds wide
// (`digits` decimal places), as "12.5" without trailing zeros.
void append_decimal(std::string& out, std::uint64_t whole, std::uint64_t fraction, int digits,
                    std::string_view unit) {
  out += std::to_string(whole);
  if (fraction != 0) {
    std::string tail(static_cast<std::size_t>(digits), '0');
    for (int i = digits - 1; i >= 0; --i, fraction /= 10) {
      tail[static_cast<std::size_t>(i)] = static_cast<char>('0' + fraction % 10);
    }
    tail.erase(tail.find_last_not_of('0') + 1);
    out += '.';
    out += tail;
  }
  out += unit;
}

}  // namespace

std::string duration_text(std::chrono::nanoseconds duration) {
  std::string out;
  const std::int64_t count = duration.count();
  // The magnitude in unsigned arithmetic, so that the most negative count
  // does not overflow.
  std::uint64_t ns = static_cast<std::uint64_t>(count);
  if (count < 0) {
    out += '-';
    ns = 0 - ns;
  }
  if (ns >= 1'000'000'000) {
    append_decimal(out, ns / 1'000'000'000, ns % 1'000'000'000, 9, "s");
  } else if (ns >= 1'000'000) {
    append_decimal(out, ns / 1'000'000, ns % 1'000'000, 6, "ms");
  } else if (ns >= 1'000) {
    append_decimal(out, ns / 1'000, ns % 1'000, 3, "\u00b5s");
  } else {
    append_decimal(out, ns, 0, 0, "ns");
  }
  return out;
}

float seconds_as_f32(std::chrono::nanoseconds duration) {
  const auto count = static_cast<std::uint64_t>(duration.count());
  return static_cast<float>(count / 1'000'000'000) +
         static_cast<float>(count % 1'000'000'000) / 1'000'000'000.0f;
}

}  // namespace qb::text
