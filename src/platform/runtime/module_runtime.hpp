// The module runtime: a fixed set of workers (reactors) that drive the I/O
// of every connection pool used under it. Each client module creates one on
// first need, in a process-wide cell, and never shuts it down; a worker's
// thread, though, runs only while it has work (see reactor.hpp), so an idle
// runtime holds descriptors but no thread. A child made by fork has none of
// its parent's worker threads: each module keeps its runtime in a
// ProcessCell, so the child starts a runtime of its own.
//
// A calling thread does its own work (signing, the retry loop, decoding) and
// blocks on the transfers it hands to a worker; `block_on` marks the runtime
// as the thread's current one for the duration, so that a connection pool
// used for the first time binds to that runtime. Code that runs outside any
// runtime (native tools, tests) uses `ModuleRuntime::fallback()`.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <expected>
#include <memory>
#include <utility>
#include <vector>

#include "platform/runtime/reactor.hpp"
#include "platform/runtime/runtime_error.hpp"

namespace qb::rt {

// The environment variable that sets the worker count; unset, the runtime
// starts one worker per processor available to the process.
inline constexpr const char* kWorkerThreadsVariable = "QUILLBROOK_WORKER_THREADS";

struct RuntimeSettings {
  // 0: from the environment variable, else the available processors.
  std::size_t worker_threads = 0;
  // How long a worker's thread waits without work before it ends: long
  // enough that a caller's next call finds it, short enough that a process
  // whose Python threads have ended is not kept waiting long. Tests
  // shorten it.
  std::chrono::milliseconds idle_limit = std::chrono::seconds(2);
};

class ModuleRuntime {
 public:
  static std::expected<std::shared_ptr<ModuleRuntime>, RuntimeError> create(
      RuntimeSettings settings = {});

  // The process's own runtime for code that runs under no module runtime,
  // created on first use (in a forked child: on first use there).
  static ModuleRuntime& fallback();

  // The runtime of the innermost `block_on` on this thread, or null.
  static ModuleRuntime* current() noexcept;

  ModuleRuntime(const ModuleRuntime&) = delete;
  ModuleRuntime& operator=(const ModuleRuntime&) = delete;

  std::size_t worker_count() const noexcept { return reactors_.size(); }
  // Spreads new connection pools over the workers, one after the other.
  Reactor& pick_reactor() noexcept;

  // Runs `fn` on the calling thread with this runtime current.
  template <class F>
  decltype(auto) block_on(F&& fn) {
    Scope scope(this);
    return std::forward<F>(fn)();
  }

 private:
  class Scope {
   public:
    explicit Scope(ModuleRuntime* runtime) noexcept;
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    ModuleRuntime* previous_;
  };

  ModuleRuntime() = default;

  // Never freed: pools bound to a reactor keep its address.
  std::vector<Reactor*> reactors_;
  std::atomic<std::size_t> next_{0};
};

// The worker count that `create` would use: the variable when set (a
// positive decimal number), else the available processors.
std::expected<std::size_t, RuntimeError> default_worker_threads();

}  // namespace qb::rt
