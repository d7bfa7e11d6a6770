// The facade's one slot.
#include "http/log.hpp"

#include <atomic>

namespace qb::http::log {
namespace {

// The slot is built on first use, and its atomic shared_ptr lets set_receiver and receiver run
// from any threads at once without a separate lock.
std::atomic<std::shared_ptr<Receiver>>& slot() {
  static std::atomic<std::shared_ptr<Receiver>> installed;
  return installed;
}

}  // namespace

std::shared_ptr<Receiver> set_receiver(std::shared_ptr<Receiver> receiver) {
  return slot().exchange(std::move(receiver), std::memory_order_acq_rel);
}

std::shared_ptr<Receiver> receiver() { return slot().load(std::memory_order_acquire); }

}  // namespace qb::http::log
