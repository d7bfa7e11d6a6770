// Faulting in a large fresh buffer ahead of its writer, on a thread of its
// own. A buffer filled once from the network (a download's joined bytes) is
// new memory: every page is zeroed by the kernel at its first write, and on
// one thread that costs about as much as receiving the bytes. Done ahead of
// the writer on another core, the zeroing overlaps the network instead of
// adding to it; the work is the same, only where it runs moves.
//
// Never more than kLead bytes ahead of what is written: such a buffer is
// sized by the length a server announced, and a length announced but never
// sent must cost address space, not memory. Between steps the thread sleeps
// on the writer's progress, and the writer wakes it only when it enters a
// new step, so that an append within a step costs a load and a compare.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

#include "platform/memory/fresh_pages.hpp"

namespace qb::mem {

class Prefault {
 public:
  // The writer's progress is told in huge pages; the thread asks for the
  // whole huge pages that end within kLead of the start of the writer's step.
  // Eight huge pages: over loopback the bytes come at some GB/s, and with
  // half that lead the writer catches up and faults pages in itself.
  static constexpr std::size_t kStep = kHugePage;
  static constexpr std::size_t kLead = 8 * kStep;

  Prefault() = default;
  Prefault(const Prefault&) = delete;
  Prefault& operator=(const Prefault&) = delete;
  ~Prefault() { stop(); }

  // Starts faulting in [data, data + size) from its front, nothing of it
  // written yet.
  void start(char* data, std::size_t size);
  // The writer's progress: the first `n` bytes are written.
  void written(std::size_t n) noexcept {
    const std::size_t step = n / kStep;
    if (step == step_.load(std::memory_order_relaxed)) return;
    step_.store(step, std::memory_order_relaxed);
    step_.notify_one();
  }
  // Stops and waits for the thread; the buffer may then move or go.
  void stop() noexcept;

 private:
  static constexpr std::size_t kStopped = SIZE_MAX;

  void run(char* data, std::size_t size) noexcept;

  // The step the writer is in (written / kStep), or kStopped.
  std::atomic<std::size_t> step_{0};
  std::jthread thread_;
};

}  // namespace qb::mem
