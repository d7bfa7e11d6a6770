// A transfer's callbacks on the worker: the head, the trailers and the body
// bytes kept for the reader, with back-pressure.
#include "http/transfer.hpp"

#include <time.h>

#include <string_view>
#include <type_traits>
#include <utility>

#include "http/pool_core.hpp"
#include "http/pool_driver.hpp"
#include "platform/runtime/fork.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/text/duration.hpp"

namespace qb::http::detail {
namespace {

// The reader is ahead of the network as long as less than this waits; beyond
// it the worker pauses the transfer until the reader has taken the bytes.
constexpr std::size_t kHighWater = 4 << 20;

// A transfer on a lane moves only while its reader drives it, and the reader
// is this very thread: bytes kept beyond one receive buffer buy no overlap.
// They would only be copied twice, into pages touched for the first time (a
// page fault each), while the reader is still waiting for the head.
constexpr std::size_t kLaneHighWater = kBufferStart;

// Activity is stamped for every header line and every step of progress, so
// with the coarse monotonic clock: the steady clock's own time read at the
// kernel's tick, without reading the hardware counter. A stamp lags the
// precise time by less than one tick; deadlines add a tick for it, so a
// transfer never counts as stalled before the limit has passed.
std::int64_t coarse_now_ns() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::chrono::nanoseconds coarse_tick() noexcept {
  static const std::chrono::nanoseconds tick = [] {
    timespec res{};
    clock_getres(CLOCK_MONOTONIC_COARSE, &res);
    return std::chrono::nanoseconds(std::int64_t{res.tv_sec} * 1'000'000'000 + res.tv_nsec);
  }();
  return tick;
}

// The version and code of a status line as libcurl passes it on ("HTTP/1.1
// 200 OK", "HTTP/2 200"), read in passing: asking libcurl for both at the
// end of the head costs more than this. Any other shape is left to libcurl.
bool read_status_line(std::string_view line, std::uint16_t& code, long& version) {
  static constexpr std::pair<std::string_view, long> kVersions[] = {
      {"HTTP/1.1 ", CURL_HTTP_VERSION_1_1},
      {"HTTP/2 ", CURL_HTTP_VERSION_2_0},
      {"HTTP/1.0 ", CURL_HTTP_VERSION_1_0},
      {"HTTP/3 ", CURL_HTTP_VERSION_3},
  };
  for (const auto& [prefix, v] : kVersions) {
    if (!line.starts_with(prefix)) continue;
    std::string_view rest = line.substr(prefix.size());
    if (rest.size() < 3 || (rest.size() > 3 && rest[3] != ' ')) return false;
    unsigned value = 0;
    for (char c : rest.substr(0, 3)) {
      if (c < '0' || c > '9') return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    code = static_cast<std::uint16_t>(value);
    version = v;
    return true;
  }
  return false;
}

}  // namespace

void Transfer::touch() noexcept {
  const std::int64_t now = coarse_now_ns();
  last_activity.store(now, std::memory_order_relaxed);
  if (lane != nullptr) lane->last_activity.store(now, std::memory_order_relaxed);
}

Transfer::~Transfer() {
  if (easy != nullptr) curl_easy_cleanup(easy);
  if (header_list != nullptr) curl_slist_free_all(header_list);
}

void release(Transfer* t) noexcept {
  if (t->refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete t;
}

// Header lines arrive one at a time; a blank line ends a block. Informational
// blocks (1xx other than 101) are dropped; the first final block is the head;
// lines after it are trailers.
std::size_t on_header(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const std::size_t consumed = size * n;
  t->touch();
  std::string_view line(data, consumed);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  const bool head_done = t->head_seen;
  if (line.starts_with("HTTP/") && !head_done) {
    t->pending_headers.clear();
    t->pending_headers.reserve(16);  // a usual head in one allocation
    if (!read_status_line(line, t->pending_status, t->pending_version)) t->pending_status = 0;
    return consumed;
  }
  if (line.empty()) {
    if (head_done) return consumed;
    long code = t->pending_status;
    long version = t->pending_version;
    if (code == 0) {
      curl_easy_getinfo(t->easy, CURLINFO_RESPONSE_CODE, &code);
      curl_easy_getinfo(t->easy, CURLINFO_HTTP_VERSION, &version);
    }
    if (code >= 100 && code < 200 && code != 101) {
      t->pending_headers.clear();
      return consumed;
    }
    {
      std::lock_guard lock(t->mutex);
      t->status = static_cast<std::uint16_t>(code);
      t->http_version = version;
      t->headers = std::move(t->pending_headers);
      t->head_ready = true;
    }
    t->head_seen = true;
    if (t->driver != nullptr) t->driver->wake(t);
    return consumed;
  }
  auto colon = line.find(':');
  if (colon == std::string_view::npos) return consumed;
  std::string_view name = line.substr(0, colon);
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == ' ' || value.back() == '\t')) value.remove_suffix(1);
  // Built where it is kept (a header moved in costs as much again).
  auto keep = [&](Headers& into) {
    Header& h = into.emplace_back();
    h.name.assign(name);
    h.value.assign(value);
  };
  if (head_done) {
    std::lock_guard lock(t->mutex);
    keep(t->trailers);
  } else {
    keep(t->pending_headers);
  }
  return consumed;
}

std::size_t on_body(char* data, std::size_t size, std::size_t n, void* user) {
  auto* t = static_cast<Transfer*>(user);
  std::size_t bytes = size * n;
  if (t->sink != nullptr) {
    // The reader's own thread, on a lane: the bytes go to it where they lie.
    // Bytes that come after it is full end the transfer (a short count), as
    // do bytes that come once the call's interrupter raised (or forked):
    // one step of libcurl can bring megabytes, so the call polls between
    // its pieces (and the reader may poll inside one). A handler that a poll
    // runs here may fork: the child lets go of the lane's sockets at once.
    const rt::FillingMark inside(t->lane, &lane_forked_inside);
    if (t->sink_full || rt::poll_if_due()) return bytes == 0 ? 1 : 0;
    if (!(*t->sink)(std::string_view(data, bytes))) t->sink_full = true;
    if (rt::interrupt_forked()) return bytes == 0 ? 1 : 0;
    return bytes;
  }
  {
    std::lock_guard lock(t->mutex);
    if (t->abandoned) return bytes == 0 ? 1 : 0;  // a short count aborts the transfer
    if (t->buffered.size() >= (t->lane != nullptr ? kLaneHighWater : kHighWater)) {
      t->paused = true;
      return CURL_WRITEFUNC_PAUSE;
    }
    // A large body starts its buffer at a useful size instead of doubling.
    if (t->buffered.empty() && bytes >= (16 << 10)) t->buffered.reserve(kBufferStart);
    t->buffered.append(data, bytes);
  }
  if (t->driver != nullptr) t->driver->wake(t);
  return bytes;
}

int on_connected(void* user, char*, char*, int, int) {
  static_cast<Transfer*>(user)->connected.store(true, std::memory_order_relaxed);
  return CURL_PREREQFUNC_OK;
}

int on_progress(void* user, curl_off_t, curl_off_t down, curl_off_t, curl_off_t up) {
  auto* t = static_cast<Transfer*>(user);
  if (down != t->seen_down || up != t->seen_up) {
    t->seen_down = down;
    t->seen_up = up;
    t->touch();
  }
  return 0;
}

void record_end(Transfer& t, CURLcode rc) {
  long os_errno = 0;
  if (rc != CURLE_OK) curl_easy_getinfo(t.easy, CURLINFO_OS_ERRNO, &os_errno);
  const char* errbuf = t.lane != nullptr ? t.lane->errbuf : t.errbuf;
  std::lock_guard lock(t.mutex);
  t.finished = true;
  t.result = rc;
  t.os_errno = os_errno;
  t.failure_connected = t.connected.load(std::memory_order_relaxed);
  if (rc != CURLE_OK) t.failure_detail = errbuf[0] != '\0' ? errbuf : curl_easy_strerror(rc);
}

ClientError transfer_error(const Transfer& t, ClientError::Kind kind) {
  // libcurl ends a transfer whose connection closed in the middle of the
  // head without an error: the message ended before it was complete.
  if (t.result == CURLE_OK) {
    return ClientError::other(kind, t.url, FailureClass::UnexpectedEof,
                              "the connection closed before the response head was complete");
  }
  return ClientError::transfer(kind, t.url, static_cast<int>(t.result),
                               static_cast<int>(t.os_errno),
                               t.failure_connected, t.failure_detail);
}


ClientError forked_error(const Transfer& t, ClientError::Kind kind) {
  if (kind != ClientError::Kind::Body) {
    return ClientError::other(kind, t.url, FailureClass::Other, rt::kForkedText);
  }
  return ClientError::other(
      kind, t.url, FailureClass::Other,
      "the response was begun before this process was forked; only the parent process can "
      "read it");
}

ClientError wait_error(const Transfer& t, WaitEnd end, ClientError::Kind kind) {
  if (end == WaitEnd::Forked) return forked_error(t, kind);
  if (end == WaitEnd::Interrupted) {
    return ClientError::other(kind, t.url, FailureClass::Other, rt::kInterruptedText);
  }
  return ClientError::transfer(
      kind, t.url, CURLE_OPERATION_TIMEDOUT, 0, t.connected.load(std::memory_order_relaxed),
      "no data moved for " + text::duration_text(t.pool->settings.stall_limit));
}

std::chrono::steady_clock::time_point stalled_after(std::int64_t last_activity,
                                                    const PoolCore& pool) noexcept {
  static_assert(std::is_same_v<std::chrono::steady_clock::duration, std::chrono::nanoseconds>);
  return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(last_activity)) +
         pool.settings.stall_limit + coarse_tick();
}

std::chrono::steady_clock::time_point stall_deadline(const Transfer& t) noexcept {
  return stalled_after(t.last_activity.load(std::memory_order_relaxed), *t.pool);
}

}  // namespace qb::http::detail
