// One worker thread of a module runtime: an epoll loop with an I/O driver, a
// timer driver and a task queue that any thread may post to.
//
// Handlers (the HTTP layer's connection pools) register once and get an id;
// their sockets and their one timer are driven from this thread only. Posting
// is lock-free: tasks are intrusive nodes pushed onto an atomic stack, and the
// eventfd is written only when the stack was empty, so a burst of posts costs
// one wake-up. A tick takes at most kMaxEventsPerTick I/O events and runs at
// most kTasksPerTick tasks before it polls again.
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "platform/runtime/fork.hpp"

namespace qb::rt {

// A unit of work for the worker thread. The poster owns the node until `run`
// is called; `run` may free it.
struct Task {
  Task* next = nullptr;
  void (*run)(Task*) = nullptr;
};

// What a worker drives on behalf of a registered handler.
class ReactorHandler {
 public:
  virtual void on_io(int fd, std::uint32_t epoll_events) = 0;
  virtual void on_timer() = 0;

 protected:
  ~ReactorHandler() = default;
};

class Reactor {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxEventsPerTick = 1024;
  static constexpr int kTasksPerTick = 61;

  Reactor(int epoll_fd, int wake_fd) noexcept;
  Reactor(const Reactor&) = delete;
  Reactor& operator=(const Reactor&) = delete;

  // Any thread.
  void post(Task* task) noexcept;
  // Queues a task without waking the worker: it runs with the next tick
  // that something else causes (clean-up that may wait).
  void post_lazy(Task* task) noexcept;
  bool on_this_thread() const noexcept;
  // False in a process made by fork after the worker started: its thread
  // stayed behind in the parent, and nothing posted here would ever run.
  bool in_this_process() const noexcept;

  // Worker thread only.
  std::uint32_t add_handler(ReactorHandler* handler);
  void remove_handler(std::uint32_t id);
  // Adds, changes or (events == 0) removes the watch of `fd` for handler `id`.
  void watch(std::uint32_t id, int fd, std::uint32_t epoll_events, bool known);
  void unwatch(int fd) noexcept;
  void arm_timer(std::uint32_t id, Clock::time_point deadline);
  void disarm_timer(std::uint32_t id);

  // The thread body; never returns.
  [[noreturn]] void run();

 private:
  std::optional<timespec> next_timeout() const;
  void run_timers();
  void take_incoming() noexcept;
  bool run_tasks();

  int epoll_fd_;
  int wake_fd_;
  unsigned fork_generation_;
  std::atomic<Task*> incoming_{nullptr};
  std::atomic<Task*> lazy_{nullptr};
  Task* pending_ = nullptr;  // taken from incoming_, oldest first
  std::vector<ReactorHandler*> handlers_;
  std::vector<std::uint32_t> free_ids_;
  std::multimap<Clock::time_point, std::uint32_t> timers_;
  std::vector<std::multimap<Clock::time_point, std::uint32_t>::iterator> timer_of_;
};

}  // namespace qb::rt
