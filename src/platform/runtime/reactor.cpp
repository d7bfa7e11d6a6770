// The worker loop (poll, dispatch I/O, fire due timers, run posted tasks),
// and the hand-over of the reactor between the threads that drive it.
//
// `state_` says who drives the reactor. Only the driving thread moves it out
// of Running (to Stopped, as it ends). Only a claimer moves it out of Stopped:
// a poster to Starting, by a CAS, before it creates a thread (which stores
// Running first thing; a claimer that cannot create one stores Stopped back),
// or the ending thread itself back to Running, by a CAS, when work came in
// after it stored Stopped. One CAS wins each Stopped: never do two threads
// drive one reactor.
//
// No post is lost in the hand-over, and no lock is taken. A poster pushes its
// task, then reads the state; an ending thread stores Stopped, then reads the
// stacks. These accesses are all sequentially consistent, so they fall in one
// order in which at least one side sees the other's write: the poster sees
// Stopped and starts a thread, or the ending thread sees the task and goes
// on, or both, and their CASes settle which. A poster that reads Starting
// leaves its task to the thread being started. An ending thread that reads
// Starting waits for the outcome and goes on itself if no thread could be
// started; otherwise a post that finds no thread and cannot start one
// leaves its task queued for the next post that can.
//
// post_with_thread must never queue a task that no thread will run. It takes
// a hold before it reads the state (the same pattern: an ending thread that
// stored Stopped after the poster read Running sees the hold, or once it is
// let go, the task pushed before, and goes on: it reads the holds before the
// stacks), makes sure of a thread (waiting out a Starting, or starting one
// itself), and only then pushes and lets go.
#include "platform/runtime/reactor.hpp"

#include <pthread.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace qb::rt {
namespace {

thread_local const Reactor* tls_reactor = nullptr;

// Handler ids live in the upper half of the epoll cookie, the fd in the lower.
std::uint64_t cookie(std::uint32_t id, int fd) {
  return (std::uint64_t{id} << 32) | static_cast<std::uint32_t>(fd);
}
constexpr std::uint64_t kWakeCookie = ~std::uint64_t{0};

RuntimeError io_error(std::string_view what, int err) {
  return {RuntimeError::Kind::Io, std::string(what) + ": " + std::strerror(err)};
}

RuntimeError forked_error() {
  return {RuntimeError::Kind::Io,
          "the runtime running this request was started before this process was forked; its "
          "worker threads run only in the parent process"};
}

}  // namespace

Reactor::Reactor(int epoll_fd, int wake_fd, Clock::duration idle_limit) noexcept
    : epoll_fd_(epoll_fd),
      wake_fd_(wake_fd),
      idle_limit_(idle_limit),
      fork_generation_(fork_generation()) {}

Reactor::~Reactor() {
  ::close(wake_fd_);
  ::close(epoll_fd_);
}

std::expected<std::unique_ptr<Reactor>, RuntimeError> Reactor::create(Clock::duration idle_limit) {
  int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return std::unexpected(io_error("epoll_create1", errno));
  int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    int err = errno;
    ::close(epoll_fd);
    return std::unexpected(io_error("eventfd", err));
  }
  std::unique_ptr<Reactor> reactor(new Reactor(epoll_fd, wake_fd, idle_limit));
  // Watched once, for every thread to come: the epoll set outlives them.
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeCookie;
  if (::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &wake) != 0) {
    return std::unexpected(io_error("epoll_ctl", errno));
  }
  return reactor;
}

bool Reactor::on_this_thread() const noexcept { return tls_reactor == this; }

bool Reactor::in_this_process() const noexcept { return fork_generation_ == fork_generation(); }

namespace {

// Pushes onto a lock-free stack; true when the stack was empty. Sequentially
// consistent, for the hand-over (see the top of this file).
bool push(std::atomic<Task*>& stack, Task* task) noexcept {
  Task* head = stack.load(std::memory_order_relaxed);
  do {
    task->next = head;
  } while (!stack.compare_exchange_weak(head, task, std::memory_order_seq_cst,
                                        std::memory_order_relaxed));
  return head == nullptr;
}

// Appends a taken stack (newest first) to `list` in posting order.
void append_in_order(Task*& list, Task* stack) noexcept {
  Task* reversed = nullptr;
  while (stack != nullptr) {
    Task* next = stack->next;
    stack->next = reversed;
    reversed = stack;
    stack = next;
  }
  if (list == nullptr) {
    list = reversed;
    return;
  }
  Task* tail = list;
  while (tail->next != nullptr) tail = tail->next;
  tail->next = reversed;
}

}  // namespace

void Reactor::post_lazy(Task* task) noexcept {
  push(lazy_, task);
  if (state_.load() == State::Stopped) (void)start();
}

void Reactor::post(Task* task) noexcept {
  // Only the push onto an empty stack needs to wake the thread: a non-empty
  // stack has a wake-up pending that no thread has consumed yet.
  if (push(incoming_, task)) wake();
  if (state_.load() == State::Stopped) (void)start();
}

std::expected<void, RuntimeError> Reactor::post_with_thread(Task* task) noexcept {
  if (!in_this_process()) return std::unexpected(forked_error());
  holds_.fetch_add(1);
  for (State s = state_.load(); s != State::Running; s = state_.load()) {
    if (s == State::Starting) {
      state_.wait(State::Starting);  // a thread creation away
    } else if (state_.compare_exchange_strong(s, State::Starting)) {
      if (auto launched = launch(); !launched) {
        holds_.fetch_sub(1);
        return launched;
      }
      break;
    }
  }
  if (push(incoming_, task)) wake();
  holds_.fetch_sub(1);
  return {};
}

void Reactor::wake() noexcept {
  std::uint64_t one = 1;
  while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
  }
}

std::expected<void, RuntimeError> Reactor::start() noexcept {
  // A parent's reactor stays the parent's: the epoll set is shared across
  // fork, and a child's thread would take the parent's events.
  if (!in_this_process()) return std::unexpected(forked_error());
  State s = State::Stopped;
  if (!state_.compare_exchange_strong(s, State::Starting)) return {};  // another has it
  return launch();
}

std::expected<void, RuntimeError> Reactor::launch() noexcept {
  pthread_attr_t attr;
  int rc = ::pthread_attr_init(&attr);
  if (rc == 0) {
    rc = ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    if (rc == 0) rc = ::pthread_create(&thread, &attr, &Reactor::thread_main, this);
    ::pthread_attr_destroy(&attr);
  }
  if (rc == 0) return {};
  state_.store(State::Stopped);
  state_.notify_all();
  return std::unexpected(io_error("a worker thread could not be started", rc));
}

void* Reactor::thread_main(void* self) noexcept {
  auto* reactor = static_cast<Reactor*>(self);
  reactor->threads_started_.fetch_add(1, std::memory_order_relaxed);
  reactor->state_.store(State::Running);
  reactor->state_.notify_all();
  reactor->run();
  return nullptr;
}

bool Reactor::queued() const noexcept {
  return incoming_.load() != nullptr || lazy_.load() != nullptr;
}

bool Reactor::busy() const noexcept {
  return std::ranges::any_of(handlers_,
                             [](const ReactorHandler* h) { return h != nullptr && h->busy(); });
}

bool Reactor::stop() noexcept {
  state_.store(State::Stopped);
  for (;;) {
    // The holds first: a post_with_thread that read Running pushes, then
    // lets go. Read the other way round, the stacks could be read before
    // its push and the holds after its release, and its task would be left
    // with no thread.
    if (holds_.load() == 0 && !queued()) return true;
    State s = State::Stopped;
    if (state_.compare_exchange_strong(s, State::Running)) {
      take_incoming();
      return false;
    }
    if (s == State::Running) return true;  // a thread a poster started drives it now
    state_.wait(State::Starting);          // a poster is starting one: its outcome decides
  }
}

std::uint32_t Reactor::add_handler(ReactorHandler* handler) {
  if (!free_ids_.empty()) {
    std::uint32_t id = free_ids_.back();
    free_ids_.pop_back();
    handlers_[id] = handler;
    return id;
  }
  handlers_.push_back(handler);
  timer_of_.push_back(timers_.end());
  return static_cast<std::uint32_t>(handlers_.size() - 1);
}

void Reactor::remove_handler(std::uint32_t id) {
  disarm_timer(id);
  handlers_[id] = nullptr;
  free_ids_.push_back(id);
}

void Reactor::watch(std::uint32_t id, int fd, std::uint32_t epoll_events, bool known) {
  epoll_event ev{};
  ev.events = epoll_events;
  ev.data.u64 = cookie(id, fd);
  if (known && ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev) == 0) return;
  if (::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, fd, &ev) != 0 && errno == EEXIST) {
    ::epoll_ctl(epoll_fd_, EPOLL_CTL_MOD, fd, &ev);
  }
}

void Reactor::unwatch(int fd) noexcept {
  // A closed fd has already left the epoll set; the error is expected then.
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_DEL, fd, nullptr);
}

void Reactor::arm_timer(std::uint32_t id, Clock::time_point deadline) {
  disarm_timer(id);
  timer_of_[id] = timers_.emplace(deadline, id);
}

void Reactor::disarm_timer(std::uint32_t id) {
  if (timer_of_[id] != timers_.end()) {
    timers_.erase(timer_of_[id]);
    timer_of_[id] = timers_.end();
  }
}

timespec Reactor::next_timeout(Clock::time_point idle_deadline) const {
  if (pending_ != nullptr) return timespec{0, 0};
  auto deadline = idle_deadline;
  if (!timers_.empty()) deadline = std::min(deadline, timers_.begin()->first);
  auto wait = deadline - Clock::now();
  if (wait <= Clock::duration::zero()) return timespec{0, 0};
  auto ns = std::min<std::int64_t>(std::chrono::nanoseconds(wait).count(), 60'000'000'000);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void Reactor::run_timers(Clock::time_point now) {
  while (!timers_.empty() && timers_.begin()->first <= now) {
    std::uint32_t id = timers_.begin()->second;
    timers_.erase(timers_.begin());
    timer_of_[id] = timers_.end();
    if (handlers_[id] != nullptr) handlers_[id]->on_timer();
  }
}

void Reactor::take_incoming() noexcept {
  append_in_order(pending_, lazy_.exchange(nullptr, std::memory_order_acquire));
  append_in_order(pending_, incoming_.exchange(nullptr, std::memory_order_acquire));
}

bool Reactor::run_tasks() {
  // Whenever the taken batch is used up, take what is on the stack: a
  // wake-up read earlier in this tick may stand for those tasks, and
  // pending tasks make the next poll return at once.
  // False only when no task ran and none is pending: the thread may end.
  for (int ran = 0; ran < kTasksPerTick; ++ran) {
    if (pending_ == nullptr) take_incoming();
    if (pending_ == nullptr) return ran > 0;
    Task* task = pending_;
    pending_ = task->next;
    task->next = nullptr;
    task->run(task);
  }
  if (pending_ == nullptr) take_incoming();
  return true;
}

void Reactor::run() {
  tls_reactor = this;
  take_incoming();  // what was posted while no thread ran
  std::vector<epoll_event> events(kMaxEventsPerTick);
  auto idle_since = Clock::now();
  for (;;) {
    // Timers are kept to the nanosecond: libcurl asks for waits of a
    // millisecond or less, and rounding them up would stall requests.
    const timespec timeout = next_timeout(idle_since + idle_limit_);
    int n = ::epoll_pwait2(epoll_fd_, events.data(), kMaxEventsPerTick, &timeout, nullptr);
    for (int i = 0; i < n; ++i) {
      std::uint64_t c = events[i].data.u64;
      if (c == kWakeCookie) {
        // Read before the stack is taken (run_tasks), so no post is missed.
        std::uint64_t count;
        (void)!::read(wake_fd_, &count, sizeof count);
        continue;
      }
      auto id = static_cast<std::uint32_t>(c >> 32);
      // A handler removed earlier in this batch leaves a null slot.
      if (id < handlers_.size() && handlers_[id] != nullptr) {
        handlers_[id]->on_io(static_cast<int>(c & 0xffffffffu), events[i].events);
      }
    }
    const auto now = Clock::now();
    run_timers(now);
    // Idle means no task for the idle limit; I/O and timers of handlers
    // without work in progress (a server closing an idle connection) do not
    // count, and a handler with work in progress keeps the thread however
    // quiet its sockets are.
    if (run_tasks()) {
      idle_since = now;
      continue;
    }
    if (now - idle_since < idle_limit_) continue;
    if (busy() || !stop()) {
      idle_since = now;
      continue;
    }
    break;
  }
  tls_reactor = nullptr;
}

}  // namespace qb::rt
