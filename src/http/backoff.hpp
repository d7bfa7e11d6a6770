// Jittered exponential backoff: the first pause is `init_backoff`, each later
// one is drawn uniformly from [init_backoff, previous pause × base), capped
// at `max_backoff`.
#pragma once

#include <chrono>
#include <cstdint>

namespace qb::http {

struct BackoffConfig {
  std::chrono::nanoseconds init_backoff = std::chrono::milliseconds(100);
  std::chrono::nanoseconds max_backoff = std::chrono::seconds(15);
  double base = 2.0;
};

class Backoff {
 public:
  explicit Backoff(const BackoffConfig& config) noexcept;

  // The pause before the next retry; `random_word` is a uniform 64-bit word
  // whose top 52 bits choose the point in the range.
  std::chrono::nanoseconds next(std::uint64_t random_word) noexcept;

 private:
  double init_backoff_secs_;
  double next_backoff_secs_;
  double max_backoff_secs_;
  double base_;
};

}  // namespace qb::http
