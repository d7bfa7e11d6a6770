// The transfer and its body buffer: one exchange on its way through a pool
// (internal to the transport).
//
// Two parties hold a transfer: the reader (the calling thread, later its
// Body) and the worker while the easy handle sits in the multi handle. The
// worker writes the head and the body bytes under the transfer's own mutex,
// which only these two threads ever take; the reader waits on its condition
// variable. Tasks for the worker (submit, cancel, unpause) are nodes inside
// the transfer, so handing work over allocates nothing.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "http/error.hpp"
#include "http/lane.hpp"
#include "http/request.hpp"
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

  // Worker thread only.
  bool in_multi = false;
  bool connected = false;
  bool head_seen = false;
  bool wake_queued = false;
  Headers pending_headers;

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

// The failure of a finished transfer, as the error of `kind`.
ClientError transfer_error(const Transfer& t, ClientError::Kind kind);

// Waits until `ready` holds (checked under the transfer's mutex, held on
// entry and on return). The reader sleeps at once: spinning would buy a
// few microseconds of latency with a core's worth of CPU.
template <class Pred>
void wait_for(Transfer& t, std::unique_lock<std::mutex>& lock, Pred ready) {
  if (ready()) return;
  if (t.lane != nullptr) {
    lock.unlock();
    lane_drive(&t, [&] {
      std::lock_guard again(t.mutex);
      return ready();
    });
    lock.lock();
    return;
  }
  t.reader_waiting = true;
  t.changed.wait(lock, ready);
  t.reader_waiting = false;
}


}  // namespace qb::http::detail
