// Backoff arithmetic in seconds as doubles.
#include "http/backoff.hpp"

#include <algorithm>
#include <bit>
#include <cmath>

namespace qb::http {
namespace {

double seconds(std::chrono::nanoseconds d) { return static_cast<double>(d.count()) / 1e9; }

// u in [0, 1): the word's top 52 bits as the fraction of a double in [1, 2).
double unit_interval(std::uint64_t word) {
  return std::bit_cast<double>((word >> 12) | 0x3FF0000000000000ull) - 1.0;
}

}  // namespace

Backoff::Backoff(const BackoffConfig& config) noexcept
    : init_backoff_secs_(seconds(config.init_backoff)),
      next_backoff_secs_(init_backoff_secs_),
      max_backoff_secs_(seconds(config.max_backoff)),
      base_(config.base) {}

std::chrono::nanoseconds Backoff::next(std::uint64_t random_word) noexcept {
  double previous = next_backoff_secs_;
  double end = next_backoff_secs_ * base_;
  // An empty or unbounded range (a base below 1, a huge pause) keeps the
  // pause where it is instead of drawing from nonsense.
  if (init_backoff_secs_ < end && std::isfinite(end - init_backoff_secs_)) {
    double candidate = init_backoff_secs_ + unit_interval(random_word) * (end - init_backoff_secs_);
    next_backoff_secs_ = std::min(max_backoff_secs_, candidate);
  }
  return std::chrono::nanoseconds(std::llround(previous * 1e9));
}

}  // namespace qb::http
