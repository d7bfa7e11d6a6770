// What the retry loop takes from its surroundings: a monotonic clock with a
// timed wait, and a source of uniform 64-bit random words. The defaults are
// the steady clock and a per-thread generator seeded from the operating
// system; native tests inject their own to see exact pauses without waiting.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>

namespace qb::http {

class Clock {
 public:
  virtual ~Clock() = default;
  // Time since an arbitrary fixed point.
  virtual std::chrono::nanoseconds now() const = 0;
  virtual void sleep_for(std::chrono::nanoseconds pause) const = 0;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // May be called from several threads at once.
  virtual std::uint64_t next_u64() const = 0;
};

struct RetryHooks {
  std::shared_ptr<const Clock> clock;         // null: the steady clock
  std::shared_ptr<const RandomSource> random;  // null: the thread's generator
};

const Clock& steady_clock();
// A uniform word from the calling thread's generator, reseeded from the
// operating system's entropy every 65,536 words.
std::uint64_t thread_random_u64();

}  // namespace qb::http
