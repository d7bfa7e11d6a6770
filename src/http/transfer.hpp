// The transfer and its body buffer: one exchange on its way through a pool
// (internal to the transport).
//
// Two parties hold a transfer: the reader (the calling thread, later its
// Body) and the worker while the easy handle sits in the multi handle. The
// worker writes the head and the body bytes under the transfer's own mutex,
// which only these two threads ever take; the reader waits on its condition
// variable. Tasks for the worker (submit, cancel, unpause) are nodes inside
// the transfer, so handing work over allocates nothing. A transfer on a lane
// has one party only: its reader drives it, and libcurl's callbacks run on
// the reader's thread.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "http/error.hpp"
#include "http/lane.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/runtime/reactor.hpp"

namespace qb::http::detail {

struct PoolCore;
class PoolDriver;
struct Transfer;

// A worker task that knows its transfer.
struct TransferTask {
  rt::Task task;
  Transfer* transfer = nullptr;

  static Transfer* of(rt::Task* task) noexcept {
    return reinterpret_cast<TransferTask*>(task)->transfer;
  }
};

struct Transfer {
  TransferTask submit_task{{}, this};
  TransferTask cancel_task{{}, this};
  TransferTask unpause_task{{}, this};
  // The reader's hold and, while the easy handle is in the multi handle, the
  // worker's; a queued unpause holds one too.
  std::atomic<int> refs{2};
  std::atomic<bool> unpause_queued{false};

  // The pool keeps its driver alive (a driver replaced after a fork is
  // never freed).
  std::shared_ptr<PoolCore> pool;
  PoolDriver* driver = nullptr;
  // A transfer on a lane is driven by its reader; no worker holds it.
  Lane* lane = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::shared_ptr<const std::string> request_body;
  std::string url;
  char errbuf[CURL_ERROR_SIZE] = {};

  // When bytes last moved (the steady clock read coarsely, ns): set at
  // submission, by whoever drives the transfer as it progresses, and when
  // the reader resumes a paused transfer. A waiting reader ends the transfer
  // once it is too old.
  std::atomic<std::int64_t> last_activity{0};
  // Set by the worker once a connection stands (the stall of an attempt
  // that never connected is a connect failure).
  std::atomic<bool> connected{false};

  // Worker thread only.
  bool in_multi = false;
  bool head_seen = false;
  std::int64_t seen_down = 0;
  std::int64_t seen_up = 0;
  bool wake_queued = false;
  Headers pending_headers;
  // The status line of the block being read, as far as it could be read
  // there (0: ask libcurl at the block's end).
  std::uint16_t pending_status = 0;
  long pending_version = 0;

  // A lane's reader that takes the body where libcurl holds it (reader's
  // thread only); `sink_full` once it wants no more.
  const PieceSink* sink = nullptr;
  bool sink_full = false;

  // Shared, under `mutex`.
  std::mutex mutex;
  std::condition_variable changed;
  bool head_ready = false;
  std::uint16_t status = 0;
  long http_version = 0;
  Headers headers;
  Headers trailers;
  std::string buffered;
  bool paused = false;
  bool finished = false;
  bool abandoned = false;
  bool reader_waiting = false;
  CURLcode result = CURLE_OK;
  long os_errno = 0;
  std::string failure_detail;
  bool failure_connected = false;

  ~Transfer();

  void touch() noexcept;
};

// Drops one hold; the last frees the transfer.
void release(Transfer* t) noexcept;

// The size a large body's buffer starts at, and libcurl's receive buffer.
inline constexpr std::size_t kBufferStart = 256 << 10;

// libcurl's callbacks of a transfer, run on the worker: the header lines,
// the body bytes (paused while the reader is far behind), and the moment the
// request is about to go out on a connection.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user);
std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user);
int on_connected(void* user, char*, char*, int, int);
// Bytes moved either way count as activity (called as the transfer moves,
// and about once a second while it does not).
int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up);

// Records how libcurl ended the transfer (its result, the OS error, whether a
// connection stood, libcurl's own words) under the transfer's lock. Whoever
// drives the transfer calls it once, after taking it out of its multi handle.
void record_end(Transfer& t, CURLcode rc);

// The failure of a finished transfer, as the error of `kind`.
ClientError transfer_error(const Transfer& t, ClientError::Kind kind);

// The failure of a wait that did not end ready.
ClientError wait_error(const Transfer& t, WaitEnd end, ClientError::Kind kind);

// The failure of a reader in a process forked after its transfer began:
// only the parent can go on with it.
ClientError forked_error(const Transfer& t, ClientError::Kind kind);

// The moment something last active at `last_activity` counts as stalled:
// the pool's stall limit later.
std::chrono::steady_clock::time_point stalled_after(std::int64_t last_activity,
                                                    const PoolCore& pool) noexcept;

// The moment a transfer counts as stalled: the pool's stall limit after its
// last activity.
std::chrono::steady_clock::time_point stall_deadline(const Transfer& t) noexcept;

// Drives a lane's transfer on the calling thread until `ready()` holds, no
// bytes have moved for the stall limit, or the thread's interrupter reports
// a raised handler (or a fork: the lane is then the parent's, and is not
// stepped again). The interrupter is polled when due (rt::poll_if_due),
// also by a wait that ends at once: a run of instant replies polls as a
// long wait does.
template <class Pred>
WaitEnd lane_wait(Transfer& t, Pred ready) {
  using std::chrono::steady_clock;
  if (rt::poll_if_due()) return stopped_end();
  lane_step(&t, std::chrono::milliseconds(0));
  while (!ready()) {
    if (rt::poll_if_due()) return stopped_end();
    const auto now = steady_clock::now();
    const auto stall_at = stall_deadline(t);
    if (now >= stall_at) return WaitEnd::Stalled;
    const auto until = std::min(stall_at, rt::poll_due());
    lane_step(&t, std::chrono::ceil<std::chrono::milliseconds>(until - now));
  }
  return WaitEnd::Ready;
}

// Waits until `ready` holds (checked under the transfer's mutex, held on
// entry and on return), until no bytes have moved for the pool's stall
// limit, or until the calling thread's interrupter reports a raised signal
// handler (polled when due, without the mutex, also when the wait ends at
// once). A lane's transfer is driven by the waiting reader itself. The
// reader sleeps at once: spinning would buy a few microseconds of latency
// with a core's worth of CPU. `Forked` returns without the mutex, having
// touched nothing of the transfer since the poll: it is the parent's.
template <class Pred>
WaitEnd wait_for(Transfer& t, std::unique_lock<std::mutex>& lock, Pred ready) {
  if (t.lane != nullptr) {
    lock.unlock();
    const WaitEnd end = lane_wait(t, [&] {
      std::lock_guard again(t.mutex);
      return ready();
    });
    if (end != WaitEnd::Forked) lock.lock();
    return end;
  }
  t.reader_waiting = true;
  const WaitEnd end = wait_on(lock, t.changed, ready, [&] { return stall_deadline(t); });
  if (end != WaitEnd::Forked) t.reader_waiting = false;
  return end;
}

}  // namespace qb::http::detail
