// Lanes: connections driven by the calling thread itself. A lane is an easy
// handle in a multi handle of its own, which keeps the connection between
// calls. A call takes an idle lane of its pool (or opens a new one, up to the
// pool's bound on connections, else waits for one to come free), performs
// its transfer and polls the socket on its own thread, and reads the body
// the same way, one piece per read (the network waits while the reader does
// not read). So a call costs no hand-off to a worker and no wake-up but the
// network's own. Over TLS a lane holds its own connection (HTTP/2 where the
// server offers it, one call at a time on it); the lanes of a pool share
// the DNS cache and the TLS sessions, so a new lane resumes a session
// rather than perform a full handshake.
//
// A lane's easy handle is configured once, when the lane opens; a call sets
// only what is its own (URL, method, body, headers), and what equals the
// lane's previous call (its URL, its header list) is not set again. A lane
// serves one transfer at a time and returns to its pool's idle lanes when
// the reader lets go. Lanes belong to the process that opened them: a
// forked child opens its own and leaves its parent's untouched.
// Internal to the transport.
#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "http/curl_setup.hpp"
#include "http/request.hpp"
#include "platform/runtime/interrupt.hpp"

namespace qb::http::detail {

struct PoolCore;
struct Transfer;

struct Lane {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  unsigned generation = 0;  // the process the lane was opened in
  // The transfer the lane serves (its handle's callbacks report to it), and
  // libcurl's words on how the last one failed.
  Transfer* current = nullptr;
  char errbuf[CURL_ERROR_SIZE] = {};
  // The URL of the last call, parsed once for libcurl: given a URL as text,
  // libcurl parses it again at the start of every transfer.
  CURLU* url = nullptr;
  // The header list of the last call and the headers it was built from.
  curl_slist* header_list = nullptr;
  Headers list_headers;
  // The options the handle kept from its last call.
  CallOptions carried;
  // When the lane's transfer last moved bytes (as Transfer::last_activity):
  // a call waiting for a lane waits while some busy lane moves.
  std::atomic<std::int64_t> last_activity{0};
  // The sockets of the lane's connections (libcurl opens and closes them
  // through the lane), so that a child forked from one of its callbacks can
  // let go of them.
  std::vector<int> sockets;
};

// How a wait ended. `Forked`: a handler that the wait's poll ran forked,
// and this is the child; what the wait was for belongs to the parent, and
// the wait returns without touching it (nor the lock it left for the poll).
enum class WaitEnd : std::uint8_t { Ready, Stalled, Interrupted, Forked };

// How a wait that the calling thread's poll stopped ends.
inline WaitEnd stopped_end() noexcept {
  return rt::interrupt_forked() ? WaitEnd::Forked : WaitEnd::Interrupted;
}

// A reader's wait on `changed` (with `lock` held on entry and on return,
// but for `Forked`, which returns without it): until `ready()` holds, until
// the instant `stall_at()` has passed, or until the calling thread's
// interrupter reports a raised handler (polled when due, with the lock
// released, also when the wait ends at once).
template <class Ready, class StallAt>
WaitEnd wait_on(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Ready ready,
                StallAt stall_at) {
  for (;;) {
    if (rt::poll_if_due(lock)) return stopped_end();
    if (ready()) return WaitEnd::Ready;
    const std::chrono::steady_clock::time_point stall = stall_at();
    if (std::chrono::steady_clock::now() >= stall) return WaitEnd::Stalled;
    changed.wait_until(lock, std::min(stall, rt::poll_due()));
  }
}

// The lane a call may take, or why it has none: `lane` null with `end`
// Ready when libcurl cannot open one; `end` Stalled, Interrupted or Forked
// when the wait for a lane ended so.
struct LaneTake {
  Lane* lane = nullptr;
  WaitEnd end = WaitEnd::Ready;
};

// The lanes of one pool in one process, and the caches they share.
class LaneSet {
 public:
  LaneSet(unsigned generation, std::size_t bound);
  ~LaneSet();
  LaneSet(const LaneSet&) = delete;
  LaneSet& operator=(const LaneSet&) = delete;

  const unsigned generation;
  // An idle lane, or a new one configured for `pool` while fewer than the
  // bound are open; else waits for a lane to come back. The wait answers the
  // thread's interrupter and ends as stalled only when no busy lane has
  // moved bytes for the pool's stall limit (their readers hold them unread).
  LaneTake take(const PoolCore& pool);
  void give_back(Lane* lane);

 private:
  Lane* open(const PoolCore& pool);
  // The latest activity of the lanes (all busy when this is asked).
  std::int64_t latest_activity() const;
  static void lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock_share(CURL*, curl_lock_data data, void* self);

  const std::size_t bound_;
  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<Lane*> idle_;
  std::vector<Lane*> all_;
  std::size_t waiting_ = 0;
  // DNS answers and TLS sessions, shared by the lanes (each data kind under
  // its own lock: the lanes run on their callers' threads).
  CURLSH* share_ = nullptr;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> share_locks_;
};

// The header list for `headers` on the transfer's lane: the lane's previous
// list when the headers are the same, else a new one kept in its place;
// null when memory runs out.
curl_slist* lane_headers(Lane& lane, const Headers& headers);

// Makes the transfer its lane's current one.
void lane_serve(Transfer* t);
// Starts the transfer on its lane (the call is configured).
bool lane_start(Transfer* t);
// Resumes a transfer paused for the reader, on the reader's thread.
void lane_resume(Transfer* t);
// The reader lets go: an unfinished transfer is abandoned (its connection
// closed), and the lane returns to its pool.
void lane_release(Transfer* t);

// One round: waits up to `wait` for the lane's socket (or libcurl's next
// timer), performs what it allows and reaps a finished transfer.
void lane_step(Transfer* t, std::chrono::milliseconds wait);

// libcurl's socket hooks of a lane's handle: they keep Lane::sockets. A
// lane inherited through fork closes nothing: libcurl reaches one only on
// its way out of a callback that the child was forked from, whose sockets
// were let go of at the fork, and the numbers may since name descriptors
// of the child's own.
int lane_socket_opened(void* lane, curl_socket_t fd, curlsocktype purpose);
int lane_socket_closed(void* lane, curl_socket_t fd);

// The fork hook (rt::FillingMark) of a thread inside a callback of `lane`:
// the child returns into libcurl, which goes on with the parent's
// connection. At the fork, before any code of the child's own runs (and
// could reuse a descriptor's number), each of the child's copies of the
// lane's sockets is made to lead nowhere (an unconnected socket under the
// same number), so that what libcurl does with them on its way out (read,
// write a TLS alert) never reaches the parent's connections. The parent's
// sockets are not touched (no shutdown: that would act on the connection
// itself).
void lane_forked_inside(const void* lane) noexcept;

}  // namespace qb::http::detail
