// One exchange on its way through a pool (internal to the transport).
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
  // Bumped by the worker after each batch of news for the reader.
  std::atomic<std::uint32_t> progress{0};

  // The pool keeps its driver alive (a driver replaced after a fork is
  // never freed).
  std::shared_ptr<PoolCore> pool;
  PoolDriver* driver = nullptr;
  CURL* easy = nullptr;
  curl_slist* header_list = nullptr;
  std::shared_ptr<const std::string> request_body;
  std::string url;
  char errbuf[CURL_ERROR_SIZE] = {};

  // When bytes last moved (steady clock, ns): set at submission, by the
  // worker as the transfer progresses, and when the reader resumes a paused
  // transfer. A waiting reader ends the transfer once it is too old.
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

}  // namespace qb::http::detail
