// One worker of a module runtime: an epoll loop with an I/O driver, a timer
// driver and a task queue that any thread may post to.
//
// Handlers (the HTTP layer's connection pools) register once and get an id;
// their sockets and their one timer are driven from the reactor's thread
// only. Posting is lock-free: tasks are intrusive nodes pushed onto an atomic
// stack, and the eventfd is written only when the stack was empty, so a
// burst of posts costs one wake-up. A tick takes at most kMaxEventsPerTick
// I/O events and runs at most kTasksPerTick tasks before it polls again.
//
// The thread comes and goes with the work. A post to a reactor without one
// starts it; it ends once it has run no task for the idle limit while no
// handler has work in progress, so that no thread of ours keeps a process
// alive after its Python threads have ended (calls run on lanes, and need a
// worker only where no lane can be opened). What the reactor holds stays
// across a thread's end and is taken up by the next one: the epoll set with
// the sockets of idle connections, the handlers, their armed timers (a
// handler without work in progress arms them only to tend idle connections;
// the next thread fires those that fell due meanwhile at its first tick).
#pragma once

#include <time.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <expected>
#include <map>
#include <memory>
#include <vector>

#include "platform/runtime/fork.hpp"
#include "platform/runtime/runtime_error.hpp"

namespace qb::rt {

// A unit of work for the reactor's thread. The poster owns the node until `run`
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
  // Whether it has work in progress, moving bytes or not (a transfer waiting
  // on a slow server, or paused until its reader catches up): the thread
  // stays while any handler is busy. Asked on the thread, once an idle
  // limit has passed.
  virtual bool busy() const noexcept = 0;

 protected:
  ~ReactorHandler() = default;
};

class Reactor {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr int kMaxEventsPerTick = 1024;
  static constexpr int kTasksPerTick = 61;

  // A reactor with its epoll set and eventfd, and no thread yet: the first
  // post starts one. Destroy only a reactor that never had one; any other
  // lives as long as the process (pools keep its address).
  static std::expected<std::unique_ptr<Reactor>, RuntimeError> create(Clock::duration idle_limit);
  ~Reactor();
  Reactor(const Reactor&) = delete;
  Reactor& operator=(const Reactor&) = delete;

  // Any thread. A post starts the thread when there is none; when none can
  // be started, the task waits for a later post that starts one.
  void post(Task* task) noexcept;
  // Queues a task without waking a running thread: it runs with the next
  // tick that something else causes, at the latest at the idle limit, and
  // starts a thread when there is none (clean-up that may wait, but not for
  // ever).
  void post_lazy(Task* task) noexcept;
  // Posts `task` with a thread certain to run it: the running one, kept from
  // ending until the task is queued, or one started now. When none can be
  // started, or the reactor belongs to the parent of this process, the task
  // is not queued and the error says why. (A check before a plain post would
  // not do: the thread could end between the two.)
  std::expected<void, RuntimeError> post_with_thread(Task* task) noexcept;
  bool on_this_thread() const noexcept;
  // False in a process made by fork after the reactor was made: its thread,
  // if any, stayed behind in the parent, and its epoll set is the parent's.
  bool in_this_process() const noexcept;
  // Threads started so far (for tests).
  std::uint64_t threads_started() const noexcept {
    return threads_started_.load(std::memory_order_relaxed);
  }

  // The reactor's thread only.
  std::uint32_t add_handler(ReactorHandler* handler);
  void remove_handler(std::uint32_t id);
  // Adds, changes or (events == 0) removes the watch of `fd` for handler `id`.
  void watch(std::uint32_t id, int fd, std::uint32_t epoll_events, bool known);
  void unwatch(int fd) noexcept;
  void arm_timer(std::uint32_t id, Clock::time_point deadline);
  void disarm_timer(std::uint32_t id);

 private:
  // Who drives the reactor: no thread, a thread being started by whoever
  // claimed the reactor, or a running thread.
  // A word of its own size, so that waiting on it is a plain futex.
  enum class State : std::uint32_t { Stopped, Starting, Running };

  Reactor(int epoll_fd, int wake_fd, Clock::duration idle_limit) noexcept;

  static void* thread_main(void* self) noexcept;
  void run();
  // Starts a thread when there is none; the failure to start one.
  std::expected<void, RuntimeError> start() noexcept;
  // Creates the thread of a reactor claimed as Starting.
  std::expected<void, RuntimeError> launch() noexcept;
  // The thread's end: true when it may go, false when work came in and it
  // goes on.
  bool stop() noexcept;
  bool queued() const noexcept;
  bool busy() const noexcept;
  void wake() noexcept;

  timespec next_timeout(Clock::time_point idle_deadline) const;
  void run_timers(Clock::time_point now);
  void take_incoming() noexcept;
  bool run_tasks();

  int epoll_fd_;
  int wake_fd_;
  Clock::duration idle_limit_;
  unsigned fork_generation_;
  std::atomic<Task*> incoming_{nullptr};
  std::atomic<Task*> lazy_{nullptr};
  std::atomic<State> state_{State::Stopped};
  // Posters of post_with_thread between their check and their push: the
  // thread does not end while there are any.
  std::atomic<std::uint32_t> holds_{0};
  std::atomic<std::uint64_t> threads_started_{0};
  Task* pending_ = nullptr;  // taken from incoming_, oldest first
  std::vector<ReactorHandler*> handlers_;
  std::vector<std::uint32_t> free_ids_;
  std::multimap<Clock::time_point, std::uint32_t> timers_;
  std::vector<std::multimap<Clock::time_point, std::uint32_t>::iterator> timer_of_;
};

}  // namespace qb::rt
