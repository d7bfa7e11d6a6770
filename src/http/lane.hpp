// Lanes: connections driven by the calling thread itself. A lane is an easy
// handle in a multi handle of its own, which keeps the connection between
// calls. A call over plain HTTP takes an idle lane of its pool (or opens a
// new one, up to a cap), performs its transfer and polls the socket on its
// own thread, and reads the body the same way, one piece per read (the
// network waits while the reader does not read). So a call costs no
// hand-off to a worker and no wake-up but the network's own. TLS calls go
// to the pool's worker instead, where they can share one HTTP/2 connection.
//
// A lane serves one transfer at a time and returns to its pool's idle
// lanes when the reader lets go. Lanes belong to the process that opened
// them: a forked child opens its own and leaves its parent's untouched.
// Internal to the transport.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

namespace qb::http::detail {

struct Transfer;

struct Lane {
  CURLM* multi = nullptr;
  CURL* easy = nullptr;
  unsigned generation = 0;  // the process the lane was opened in
};

// The lanes of one pool in one process.
class LaneSet {
 public:
  explicit LaneSet(unsigned generation) : generation(generation) {}
  ~LaneSet();

  const unsigned generation;
  // An idle lane, a new one, or null when the pool has its fill of lanes.
  Lane* take();
  void give_back(Lane* lane);

 private:
  std::mutex mutex_;
  std::vector<Lane*> idle_;
  std::size_t open_ = 0;
};

// Starts the transfer on its lane (the easy handle is configured).
bool lane_start(Transfer* t);
// Resumes a transfer paused for the reader, on the reader's thread.
void lane_resume(Transfer* t);
// The reader lets go: an unfinished transfer is abandoned (its connection
// closed), and the lane returns to its pool.
void lane_release(Transfer* t);

// One round: waits up to `wait` for the lane's socket (or libcurl's next
// timer), performs what it allows and reaps a finished transfer.
void lane_step(Transfer* t, std::chrono::milliseconds wait);

}  // namespace qb::http::detail
