// Lanes: connections driven by the calling thread itself. A lane is an easy
// handle in a multi handle of its own, which keeps the connection between
// calls. A call over plain HTTP takes an idle lane of its pool (or opens a
// new one, up to a cap), performs its transfer and polls the socket on its
// own thread, and reads the body the same way, one piece per read (the
// network waits while the reader does not read). So a call costs no
// hand-off to a worker and no wake-up but the network's own. TLS calls go
// to the pool's worker instead, where they can share one HTTP/2 connection.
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

#include <atomic>
#include <chrono>
#include <mutex>
#include <vector>

#include "http/curl_setup.hpp"
#include "http/request.hpp"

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
};

// The lanes of one pool in one process.
class LaneSet {
 public:
  explicit LaneSet(unsigned generation) : generation(generation) {}
  ~LaneSet();

  const unsigned generation;
  // An idle lane, a new one configured for `pool`, or null when the pool
  // has its fill of lanes (or libcurl cannot open one).
  Lane* take(const PoolCore& pool);
  void give_back(Lane* lane);

 private:
  std::mutex mutex_;
  std::vector<Lane*> idle_;
  std::size_t open_ = 0;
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

}  // namespace qb::http::detail
