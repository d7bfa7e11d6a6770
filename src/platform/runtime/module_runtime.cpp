// Building a runtime: one epoll set and one eventfd per worker; the threads
// come with the work.
#include "platform/runtime/module_runtime.hpp"

#include <sched.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>

#include "platform/runtime/process_cell.hpp"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

namespace qb::rt {
namespace {

thread_local ModuleRuntime* tls_current = nullptr;

std::size_t available_processors() {
  cpu_set_t set;
  if (::sched_getaffinity(0, sizeof set, &set) == 0) {
    int n = CPU_COUNT(&set);
    if (n > 0) return static_cast<std::size_t>(n);
  }
  unsigned n = std::thread::hardware_concurrency();
  return n > 0 ? n : 1;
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
  std::vector<std::unique_ptr<Reactor>> made;
  made.reserve(workers);
  for (std::size_t i = 0; i < workers; ++i) {
    auto reactor = Reactor::create(settings.idle_limit);
    // Those made so far never had a thread: they go with their descriptors.
    if (!reactor) return std::unexpected(reactor.error());
    made.push_back(std::move(*reactor));
  }
  std::shared_ptr<ModuleRuntime> runtime(new ModuleRuntime());
  runtime->reactors_.reserve(workers);
  for (auto& reactor : made) {
    Reactor* kept = reactor.release();
#if defined(__SANITIZE_ADDRESS__)
    // Never freed, on purpose (pools keep its address); with no thread
    // running it, nothing the leak checker scans need point to it.
    __lsan_ignore_object(kept);
#endif
    runtime->reactors_.push_back(kept);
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
