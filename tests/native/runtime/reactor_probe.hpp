// Which thread drives a reactor, and whether a thread has ended: asked of the
// kernel, which lists a process's live threads under /proc/self/task.
#pragma once

#include <sys/types.h>
#include <unistd.h>

#include <chrono>
#include <latch>
#include <string>
#include <thread>

#include "platform/runtime/reactor.hpp"

namespace qb::testing {

// Waits for `latch`, then reads its count once more here. The library's
// wait may take its last look at the count inside libstdc++, where
// ThreadSanitizer does not see the acquire that orders what the counting
// thread wrote before it counted down (a report of a race that is none).
inline void wait_seen(std::latch& latch) {
  latch.wait();
  (void)latch.try_wait();
}

// The thread that runs a task posted to `reactor` now (one started for it
// when the reactor has none).
inline pid_t reactor_thread(rt::Reactor& reactor) {
  pid_t tid = 0;
  std::latch ran(1);
  struct Probe {
    rt::Task task;
    pid_t* tid;
    std::latch* ran;
  } probe{{}, &tid, &ran};
  probe.task.run = [](rt::Task* t) {
    auto* p = reinterpret_cast<Probe*>(t);
    *p->tid = ::gettid();
    p->ran->count_down();
  };
  reactor.post(&probe.task);
  wait_seen(ran);
  return tid;
}

inline bool thread_alive(pid_t tid) {
  return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0;
}

// Whether thread `tid` of this process has ended within `limit`.
inline bool thread_ends(pid_t tid, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (thread_alive(tid)) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace qb::testing
