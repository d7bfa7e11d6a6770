// Lanes: transfers performed on the calling thread.
#include "http/lane.hpp"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "http/curl_setup.hpp"
#include "http/pool_core.hpp"
#include "http/transfer.hpp"
#include "platform/runtime/fork.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/runtime/reactor.hpp"

namespace qb::http::detail {
namespace {

// The longest one poll sleeps before the reader looks again.
constexpr std::int64_t kPollMs = 1000;

void close_lane(Lane* lane) {
  if (lane->easy != nullptr) curl_easy_cleanup(lane->easy);
  if (lane->multi != nullptr) curl_multi_cleanup(lane->multi);
  if (lane->url != nullptr) curl_url_cleanup(lane->url);
  if (lane->header_list != nullptr) curl_slist_free_all(lane->header_list);
  delete lane;
}

bool same_headers(const Headers& a, const Headers& b) noexcept {
  return std::ranges::equal(a, b, [](const Header& x, const Header& y) {
    return x.name == y.name && x.value == y.value;
  });
}

void finish(Transfer* t, CURLcode rc) {
  curl_multi_remove_handle(t->lane->multi, t->easy);
  t->in_multi = false;
  record_end(*t, rc);
}

}  // namespace

LaneSet::LaneSet(unsigned generation, std::size_t bound)
    : generation(generation), bound_(std::max<std::size_t>(bound, 1)) {
  share_ = curl_share_init();
  if (share_ == nullptr) return;  // the lanes then keep their caches each
  curl_share_setopt(share_, CURLSHOPT_LOCKFUNC, &LaneSet::lock_share);
  curl_share_setopt(share_, CURLSHOPT_UNLOCKFUNC, &LaneSet::unlock_share);
  curl_share_setopt(share_, CURLSHOPT_USERDATA, static_cast<void*>(this));
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_DNS);
  curl_share_setopt(share_, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION);
}

LaneSet::~LaneSet() {
  // Lanes still out belong to transfers, which keep the pool alive: all are idle here.
  for (Lane* lane : idle_) close_lane(lane);
  if (share_ != nullptr) curl_share_cleanup(share_);
}

// A set inherited through fork is reached only by the thread that forked
// from inside a lane's callback, on its way out of libcurl, and alone: a
// thread of the parent may have held a lock at the fork, which would stay
// held in the child for ever.
void LaneSet::lock_share(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  auto* set = static_cast<LaneSet*>(self);
  if (set->generation == rt::fork_generation()) set->share_locks_.at(data).lock();
}

void LaneSet::unlock_share(CURL*, curl_lock_data data, void* self) {
  auto* set = static_cast<LaneSet*>(self);
  if (set->generation == rt::fork_generation()) set->share_locks_.at(data).unlock();
}

Lane* LaneSet::open(const PoolCore& pool) {
  auto* lane = new Lane{new_multi(), curl_easy_init(), generation};
  lane->url = curl_url();
  if (lane->multi == nullptr || lane->easy == nullptr || lane->url == nullptr ||
      !configure_handle(lane->easy, pool, /*tls=*/false, lane) ||
      (share_ != nullptr && curl_easy_setopt(lane->easy, CURLOPT_SHARE, share_) != CURLE_OK)) {
    close_lane(lane);
    return nullptr;
  }
  return lane;
}

std::int64_t LaneSet::latest_activity() const {
  std::int64_t latest = 0;
  for (const Lane* lane : all_) {
    latest = std::max(latest, lane->last_activity.load(std::memory_order_relaxed));
  }
  return latest;
}

LaneTake LaneSet::take(const PoolCore& pool) {
  std::unique_lock lock(mutex_);
  if (idle_.empty() && all_.size() == bound_) {
    // Every connection the pool may hold is busy: wait for one to come back.
    // The wait's own start is read precisely: the coarse clock of the
    // activity stamps can lag by more than its tick on a loaded machine,
    // which would end the wait before the limit.
    const std::int64_t since = std::chrono::steady_clock::now().time_since_epoch().count();
    ++waiting_;
    const WaitEnd end = wait_on(
        lock, returned_, [this] { return !idle_.empty(); },
        [&] { return stalled_after(std::max(since, latest_activity()), pool); });
    if (end == WaitEnd::Forked) return {nullptr, end};  // the set (and its lock) is the parent's
    --waiting_;
    if (end != WaitEnd::Ready) return {nullptr, end};
  }
  if (!idle_.empty()) {
    Lane* lane = idle_.back();
    idle_.pop_back();
    return {lane};
  }
  // Opened under the lock: a lane counts against the bound from the start,
  // and opening one only allocates (it connects with its first call).
  Lane* lane = open(pool);
  if (lane != nullptr) all_.push_back(lane);
  return {lane};
}

void LaneSet::give_back(Lane* lane) {
  std::lock_guard lock(mutex_);
  idle_.push_back(lane);
  if (waiting_ > 0) returned_.notify_one();
}

curl_slist* lane_headers(Lane& lane, const Headers& headers) {
  if (lane.header_list != nullptr && same_headers(lane.list_headers, headers)) {
    return lane.header_list;
  }
  if (lane.header_list != nullptr) curl_slist_free_all(lane.header_list);
  lane.header_list = header_list(headers);
  lane.list_headers = headers;
  return lane.header_list;
}

void lane_serve(Transfer* t) { t->lane->current = t; }

bool lane_start(Transfer* t) {
  if (curl_multi_add_handle(t->lane->multi, t->easy) != CURLM_OK) return false;
  t->in_multi = true;
  return true;
}

void lane_step(Transfer* t, std::chrono::milliseconds wait) {
  if (wait.count() > 0 && t->in_multi) {
    const int ms = static_cast<int>(std::min<std::int64_t>(wait.count(), kPollMs));
    curl_multi_poll(t->lane->multi, nullptr, 0, ms, nullptr);
  }
  int running = 0;
  curl_multi_perform(t->lane->multi, &running);
  // Forked from inside a callback: the transfer is the parent's, and the
  // child asks libcurl nothing more of it.
  if (rt::interrupt_forked()) return;
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(t->lane->multi, &left)) {
    if (msg->msg == CURLMSG_DONE) finish(t, msg->data.result);
  }
}

int lane_socket_opened(void* lane, curl_socket_t fd, curlsocktype) {
  try {
    static_cast<Lane*>(lane)->sockets.push_back(fd);
  } catch (...) {
    return CURL_SOCKOPT_ERROR;  // an untracked socket is not opened
  }
  return CURL_SOCKOPT_OK;
}

int lane_socket_closed(void* lane, curl_socket_t fd) {
  auto* l = static_cast<Lane*>(lane);
  std::erase(l->sockets, fd);
  if (l->generation != rt::fork_generation()) return 0;
  return ::close(fd) == 0 ? 0 : 1;
}

void lane_forked_inside(const void* lane) noexcept {
  const int nowhere = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  for (const int fd : static_cast<const Lane*>(lane)->sockets) {
    // Out of descriptors, the child's copy is closed instead: that too
    // leaves the parent's socket as it is.
    if (nowhere < 0 || ::dup3(nowhere, fd, O_CLOEXEC) < 0) ::close(fd);
  }
  if (nowhere >= 0) ::close(nowhere);
}

void lane_resume(Transfer* t) {
  // Resuming may deliver the bytes curl held back, through on_body.
  if (t->in_multi) curl_easy_pause(t->easy, CURLPAUSE_CONT);
}

void lane_release(Transfer* t) {
  Lane* lane = t->lane;
  // Taken out unfinished, the transfer's connection is closed, not reused.
  if (t->in_multi) curl_multi_remove_handle(lane->multi, t->easy);
  t->in_multi = false;
  t->easy = nullptr;  // the lane's, not the transfer's
  lane->current = nullptr;  // the handle keeps its configuration for the next call
  std::shared_ptr<PoolCore> pool = t->pool;  // the lane's set outlives the transfer
  delete t;
  LaneSet* lanes = pool->lanes_here();
  if (lanes != nullptr && lanes->generation == lane->generation) {
    lanes->give_back(lane);
  } else {
    close_lane(lane);
  }
}

}  // namespace qb::http::detail
