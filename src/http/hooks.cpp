// The default clock and random source.
#include "http/hooks.hpp"

#include "platform/runtime/interrupt.hpp"

#include <random>
#include <thread>

namespace qb::http {
namespace {

class SteadyClock final : public Clock {
 public:
  std::chrono::nanoseconds now() const override {
    return std::chrono::steady_clock::now().time_since_epoch();
  }
  // A pause answers signals like every other wait of a call.
  void sleep_for(std::chrono::nanoseconds pause) const override {
    rt::interruptible_sleep(pause);
  }
};

}  // namespace

const Clock& steady_clock() {
  static const SteadyClock clock;
  return clock;
}

std::uint64_t thread_random_u64() {
  struct Generator {
    std::mt19937_64 engine;
    unsigned draws = 0;
  };
  thread_local Generator g;
  if (g.draws++ % 65536 == 0) {
    std::random_device entropy;
    std::seed_seq seed{entropy(), entropy(), entropy(), entropy()};
    g.engine.seed(seed);
  }
  return g.engine();
}

}  // namespace qb::http
