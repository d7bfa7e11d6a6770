// The thread that faults a buffer in ahead of its writer.
#include "platform/memory/prefault.hpp"

#include <algorithm>
#include <system_error>

namespace qb::mem {

void Prefault::start(char* data, std::size_t size) {
  stop();
  step_.store(0, std::memory_order_relaxed);
  try {
    thread_ = std::jthread([this, data, size] { run(data, size); });
  } catch (const std::system_error&) {
    // No thread to be had: the writer faults the pages in itself.
  }
}

void Prefault::run(char* data, std::size_t size) noexcept {
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  std::size_t asked = 0;  // [data, data + asked) is asked for or written
  std::size_t step = step_.load(std::memory_order_relaxed);
  while (step != kStopped) {
    // The writer has written at least step * kStep bytes. Ranges end on huge
    // pages, so that each huge page is asked for whole, once.
    const std::uintptr_t lead = at + step * kStep + kLead;
    const std::size_t until = std::min(lead / kHugePage * kHugePage - at, size);
    // Where the writer already is, faulting in is its own business.
    const std::size_t from = std::max(asked, step * kStep);
    if (until > from) populate(data + from, until - from);
    asked = std::max(asked, until);
    if (asked >= size) return;
    step_.wait(step, std::memory_order_relaxed);
    step = step_.load(std::memory_order_relaxed);
  }
}

void Prefault::stop() noexcept {
  if (!thread_.joinable()) return;
  step_.store(kStopped, std::memory_order_relaxed);
  step_.notify_one();
  thread_.join();
}

}  // namespace qb::mem
