// The reactor binding of a pool: one libcurl multi handle driven by one
// worker of the module runtime, its sockets and timer served by that
// worker's reactor, transfers added, cancelled and resumed through tasks the
// worker runs, and the readers woken once per batch of news. Internal to the
// transport.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "platform/runtime/reactor.hpp"

namespace qb::http::detail {

struct Transfer;

// A pool's connections in one process: the multi handle and the sockets it
// watches. Created with the pool (in a forked child: by the child's first
// transfer), bound to a worker by its first transfer, and destroyed on that
// worker's thread once the pool is gone. A driver inherited through fork is
// abandoned, never destroyed: cleaning its handles up could write to
// connections that the parent still uses.
class PoolDriver final : public rt::ReactorHandler {
 public:
  explicit PoolDriver(CURLM* multi) : generation(rt::fork_generation()), multi_(multi) {}
  ~PoolDriver();

  // The process the multi handle was made in, and the worker the first
  // transfer chose for it.
  const unsigned generation;
  std::atomic<rt::Reactor*> bound{nullptr};
  rt::Reactor& bind() noexcept;

  void attach(rt::Reactor* reactor);
  bool attached() const noexcept { return reactor_ != nullptr; }
  void add(Transfer* t);
  void cancel(Transfer* t);
  void unpause(Transfer* t);

  void on_io(int fd, std::uint32_t events) override;
  void on_timer() override;
  // While any transfer is in the multi handle, moving bytes or not.
  bool busy() const noexcept override { return transfers_ != 0; }

  // Callbacks only queue the reader's wake-up: one socket action often
  // brings the head, the body and the end of a small response, and the
  // reader should wake once for all three.
  void wake(Transfer* t);

 private:
  static int socket_cb(CURL*, curl_socket_t fd, int what, void* self, void* socketp);
  static int timer_cb(CURLM*, long timeout_ms, void* self);
  void action(curl_socket_t fd, int mask);
  void drain_done();
  void finish(Transfer* t, CURLcode rc);
  void flush();

  CURLM* multi_;
  rt::Reactor* reactor_ = nullptr;
  std::uint32_t id_ = 0;
  std::unordered_set<int> fds_;
  std::size_t transfers_ = 0;  // in the multi handle
  bool closing_ = false;
  std::vector<Transfer*> woken_;
  std::vector<Transfer*> finished_;
};

}  // namespace qb::http::detail
