// Faulting in a large fresh buffer ahead of its writer, on a thread of its
// own. A download's joined buffer is new memory: every page is zeroed by the
// kernel at its first write, and on one thread that costs about as much as
// receiving the bytes. Done ahead of the writer on another core, the zeroing
// overlaps the network instead of adding to it; the work is the same, only
// where it runs moves.
#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

namespace qb::py::fsmod {

class Prefault {
 public:
  Prefault() = default;
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;
  ~Prefault() { stop(); }

  // Starts faulting in [data, data + size) from its front, skipping what
  // the writer has already reached (see written()).
  void start(char* data, std::size_t size);
  // The writer's progress: the first `n` bytes are written.
  void written(std::size_t n) noexcept { written_.store(n, std::memory_order_relaxed); }
  // Stops and waits for the thread; the buffer may then move or go.
  void stop() noexcept;

 private:
  std::atomic<std::size_t> written_{0};
  std::jthread thread_;
};

}  // namespace qb::py::fsmod
