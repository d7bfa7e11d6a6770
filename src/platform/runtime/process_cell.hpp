// A once-cell whose value belongs to one process.
//
// A child made by fork inherits its parent's memory but none of its threads:
// a runtime in the parent's cell has no workers in the child. The child finds
// this cell empty and fills its own value; the parent's value is abandoned
// there, neither used nor destroyed (destroying it could act on what the
// parent still owns). The parent is unaffected. Each process's value lives in
// a slot of its own, so a cell that a parent thread was filling at the
// moment of the fork does not block the child, and the child never touches
// that slot again: not even at exit, where destroying it would tear down a
// cell whose waiters and initialiser live only in the parent.
#pragma once

#include <atomic>
#include <utility>

#include "platform/runtime/fork.hpp"
#include "platform/runtime/once_cell.hpp"

namespace qb {

template <class T>
class ProcessCell {
 public:
  ProcessCell() = default;
  ProcessCell(const ProcessCell&) = delete;
  ProcessCell& operator=(const ProcessCell&) = delete;
  // Only this process's own slot is destroyed, and only once no initialiser
  // runs in it: a thread still filling it at exit (a daemon thread) would
  // publish into freed memory. Every other slot is abandoned.
  ~ProcessCell() {
    Slot* s = current_.load(std::memory_order_acquire);
    if (s != nullptr && s->generation == rt::fork_generation() && !s->cell.filling()) delete s;
  }

  // As OnceCell::get_or_try_init, for this process's value.
  template <class Init, class Gate = NoGate>
  auto get_or_try_init(Init&& init, Gate gate = {}) {
    return slot().cell.get_or_try_init(std::forward<Init>(init), std::move(gate));
  }

 private:
  struct Slot {
    explicit Slot(unsigned g) : generation(g) {}
    unsigned generation;
    OnceCell<T> cell;
  };

  Slot& slot() {
    const unsigned generation = rt::fork_generation();
    Slot* s = current_.load(std::memory_order_acquire);
    while (s == nullptr || s->generation != generation) {
      auto* fresh = new Slot(generation);
      // The parent's slot stays allocated: it is abandoned, not destroyed.
      if (current_.compare_exchange_strong(s, fresh, std::memory_order_acq_rel,
                                           std::memory_order_acquire)) {
        return *fresh;
      }
      delete fresh;
    }
    return *s;
  }

  std::atomic<Slot*> current_{nullptr};
};

}  // namespace qb
