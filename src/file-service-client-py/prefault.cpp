// The thread that faults a buffer in ahead of its writer.
#include "file-service-client-py/prefault.hpp"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <system_error>

namespace qb::py::fsmod {
namespace {

// One huge page at a time, so that the writer's progress is seen often.
constexpr std::size_t kStep = 2 << 20;

}  // namespace

void Prefault::start(char* data, std::size_t size) {
  stop();
  written_.store(0, std::memory_order_relaxed);
  // Page-aligned steps inside the buffer; its partial first and last pages
  // are left to the writer.
  const auto at = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t page = 4096;
  const std::uintptr_t begin = (at + page - 1) & ~(page - 1);
  const std::uintptr_t end = (at + size) & ~(page - 1);
  if (end <= begin) return;
  try {
    thread_ = std::jthread([this, at, begin, end](std::stop_token stop) {
      std::uintptr_t p = begin;
      while (p < end && !stop.stop_requested()) {
        // Where the writer already is, faulting in is its own business.
        p = std::max(p, (at + written_.load(std::memory_order_relaxed) + page - 1) & ~(page - 1));
        if (p >= end) break;
        const std::size_t n = std::min<std::uintptr_t>(kStep, end - p);
        // MADV_POPULATE_WRITE faults the pages in writable without writing
        // them; where the kernel lacks it, the writer faults them itself.
        if (madvise(reinterpret_cast<void*>(p), n, MADV_POPULATE_WRITE) != 0) break;
        p += n;
      }
    });
  } catch (const std::system_error&) {
    // No thread to be had: the writer faults the pages in itself.
  }
}

void Prefault::stop() noexcept {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
}

}  // namespace qb::py::fsmod
