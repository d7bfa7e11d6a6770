// Building a runtime: one epoll set, one eventfd and one thread per worker.
#include "platform/runtime/module_runtime.hpp"

#include <sched.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/runtime/process_cell.hpp"

namespace qb::rt {
namespace {

thread_local ModuleRuntime* tls_current = nullptr;

RuntimeError io_error(std::string_view what, int err) {
  return {RuntimeError::Kind::Io, std::string(what) + ": " + std::strerror(err)};
}

std::size_t available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
}

// Starts one worker. Its reactor is never freed: the thread runs until the
// process ends.
std::expected<Reactor*, RuntimeError> start_reactor() {
  int epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
  if (epoll_fd < 0) return std::unexpected(io_error("epoll_create1", errno));
  int wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd < 0) {
    int err = errno;
    ::close(epoll_fd);
    return std::unexpected(io_error("eventfd", err));
  }
  auto* reactor = new Reactor(epoll_fd, wake_fd);
  try {
    std::thread([reactor] { reactor->run(); }).detach();
  } catch (const std::system_error& e) {
    delete reactor;
    ::close(wake_fd);
    ::close(epoll_fd);
    return std::unexpected(RuntimeError{RuntimeError::Kind::Io, e.what()});
  }
  return reactor;
}

}  // namespace

std::expected<std::size_t, RuntimeError> default_worker_threads() {
  const char* text = std::getenv(kWorkerThreadsVariable);
  if (text == nullptr) return available_processors();
  std::string_view s(text);
  std::size_t n = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
  if (ec != std::errc() || end != s.data() + s.size() || n == 0) {
    return std::unexpected(RuntimeError{
        RuntimeError::Kind::Config,
        std::string(kWorkerThreadsVariable) + " must be a positive number, not \"" +
            std::string(s) + "\""});
  }
  return n;
}

std::expected<std::shared_ptr<ModuleRuntime>, RuntimeError> ModuleRuntime::create(
    RuntimeSettings settings) {
  std::size_t workers = settings.worker_threads;
  if (workers == 0) {
    auto n = default_worker_threads();
    if (!n) return std::unexpected(n.error());
    workers = *n;
  }
  std::shared_ptr<ModuleRuntime> runtime(new ModuleRuntime());
  runtime->reactors_.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    auto reactor = start_reactor();
    // Workers already started keep running idle; nothing can reach them.
    if (!reactor) return std::unexpected(reactor.error());
    runtime->reactors_.push_back(*reactor);
  }
  return runtime;
}

ModuleRuntime& ModuleRuntime::fallback() {
  // A forked child starts its own: the parent's workers do not exist there.
  static ProcessCell<std::shared_ptr<ModuleRuntime>> cell;
  auto runtime = cell.get_or_try_init([] { return create(); });
  if (!runtime) {
    // Native callers outside any module have nothing to report this to.
    std::fprintf(stderr, "quillbrook: cannot start the runtime: %s\n",
                 runtime.error().message.c_str());
    std::abort();
  }
  return ***runtime;
}

ModuleRuntime* ModuleRuntime::current() noexcept { return tls_current; }

Reactor& ModuleRuntime::pick_reactor() noexcept {
  std::size_t i = next_.fetch_add(1, std::memory_order_relaxed);
  return *reactors_[i % reactors_.size()];
}

ModuleRuntime::Scope::Scope(ModuleRuntime* runtime) noexcept : previous_(tls_current) {
  tls_current = runtime;
}

ModuleRuntime::Scope::~Scope() { tls_current = previous_; }

}  // namespace qb::rt
