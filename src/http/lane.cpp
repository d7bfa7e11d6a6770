// Lanes: transfers performed on the calling thread.
#include "http/lane.hpp"

#include <algorithm>
#include <cstdint>
#include <memory>

#include "http/curl_setup.hpp"
#include "http/pool_core.hpp"
#include "http/transfer.hpp"
#include "platform/runtime/reactor.hpp"

namespace qb::http::detail {
namespace {

// Lanes one pool keeps in one process at most; calls beyond them go to the
// pool's worker, which queues them under its own per-host limit.
constexpr std::size_t kMaxLanes = 32;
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

LaneSet::~LaneSet() {
  // Lanes still out belong to transfers, which keep the pool alive: all are idle here.
  for (Lane* lane : idle_) close_lane(lane);
}

Lane* LaneSet::take(const PoolCore& pool) {
  {
    std::lock_guard lock(mutex_);
    if (!idle_.empty()) {
      Lane* lane = idle_.back();
      idle_.pop_back();
      return lane;
    }
    if (open_ == kMaxLanes) return nullptr;
    ++open_;
  }
  auto* lane = new Lane{new_multi(), curl_easy_init(), generation};
  lane->url = curl_url();
  if (lane->multi == nullptr || lane->easy == nullptr || lane->url == nullptr ||
      !configure_handle(lane->easy, pool, /*tls=*/false, lane)) {
    close_lane(lane);
    std::lock_guard lock(mutex_);
    --open_;
    return nullptr;
  }
  return lane;
}

void LaneSet::give_back(Lane* lane) {
  std::lock_guard lock(mutex_);
  idle_.push_back(lane);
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
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(t->lane->multi, &left)) {
    if (msg->msg == CURLMSG_DONE) finish(t, msg->data.result);
  }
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
