// The worker loop: poll, dispatch I/O, fire due timers, run posted tasks.
#include "platform/runtime/reactor.hpp"

#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

namespace qb::rt {
namespace {

thread_local const Reactor* tls_reactor = nullptr;

// Handler ids live in the upper half of the epoll cookie, the fd in the lower.
std::uint64_t cookie(std::uint32_t id, int fd) {
  return (std::uint64_t{id} << 32) | static_cast<std::uint32_t>(fd);
}
constexpr std::uint64_t kWakeCookie = ~std::uint64_t{0};

}  // namespace

Reactor::Reactor(int epoll_fd, int wake_fd) noexcept
    : epoll_fd_(epoll_fd), wake_fd_(wake_fd), fork_generation_(fork_generation()) {}

bool Reactor::on_this_thread() const noexcept { return tls_reactor == this; }

bool Reactor::in_this_process() const noexcept { return fork_generation_ == fork_generation(); }

namespace {

// Pushes onto a lock-free stack; true when the stack was empty.
bool push(std::atomic<Task*>& stack, Task* task) noexcept {
  Task* head = stack.load(std::memory_order_relaxed);
  do {
    task->next = head;
  } while (!stack.compare_exchange_weak(head, task, std::memory_order_release,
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

void Reactor::post_lazy(Task* task) noexcept { push(lazy_, task); }

void Reactor::post(Task* task) noexcept {
  // Only the push onto an empty stack needs to wake the worker: a non-empty
  // stack has a wake-up pending that the worker has not consumed yet.
  if (push(incoming_, task)) {
    std::uint64_t one = 1;
    while (::write(wake_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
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

std::optional<timespec> Reactor::next_timeout() const {
  if (pending_ != nullptr) return timespec{0, 0};
  if (timers_.empty()) return std::nullopt;
  auto wait = timers_.begin()->first - Clock::now();
  if (wait <= Clock::duration::zero()) return timespec{0, 0};
  auto ns = std::min<std::int64_t>(std::chrono::nanoseconds(wait).count(), 60'000'000'000);
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

void Reactor::run_timers() {
  auto now = Clock::now();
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
  for (int i = 0; i < kTasksPerTick; ++i) {
    if (pending_ == nullptr) take_incoming();
    if (pending_ == nullptr) return false;
    Task* task = pending_;
    pending_ = task->next;
    task->next = nullptr;
    task->run(task);
  }
  if (pending_ == nullptr) take_incoming();
  return pending_ != nullptr;
}

void Reactor::run() {
  tls_reactor = this;
  epoll_event wake{};
  wake.events = EPOLLIN;
  wake.data.u64 = kWakeCookie;
  ::epoll_ctl(epoll_fd_, EPOLL_CTL_ADD, wake_fd_, &wake);

  std::vector<epoll_event> events(kMaxEventsPerTick);
  for (;;) {
    // Timers are kept to the nanosecond: libcurl asks for waits of a
    // millisecond or less, and rounding them up would stall requests.
    auto timeout = next_timeout();
    int n = ::epoll_pwait2(epoll_fd_, events.data(), kMaxEventsPerTick,
                           timeout ? &*timeout : nullptr, nullptr);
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
    run_timers();
    run_tasks();
  }
}

}  // namespace qb::rt
