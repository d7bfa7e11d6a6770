// Driving a pool's multi handle from its worker.
#include "http/pool_driver.hpp"

#include <sys/epoll.h>

#include <chrono>
#include <mutex>

#include "http/transfer.hpp"
#include "platform/runtime/module_runtime.hpp"

namespace qb::http::detail {

// The first caller picks a reactor from the current runtime, or the fallback when none is current.
// The compare-exchange makes racing callers agree: a loser gets the winner's reactor, which the
// failed exchange loaded into r.
rt::Reactor& PoolDriver::bind() noexcept {
  rt::Reactor* r = bound.load(std::memory_order_acquire);
  if (r != nullptr) return *r;
  rt::ModuleRuntime* runtime = rt::ModuleRuntime::current();
  rt::Reactor* chosen =
      &(runtime != nullptr ? *runtime : rt::ModuleRuntime::fallback()).pick_reactor();
  if (bound.compare_exchange_strong(r, chosen, std::memory_order_acq_rel)) return *chosen;
  return *r;
}

// closing_ is set before cleanup so that the socket and timer callbacks libcurl fires while
// cleaning up return at once. The reactor's watches and handler exist only when attached.
PoolDriver::~PoolDriver() {
  closing_ = true;
  curl_multi_cleanup(multi_);
  if (reactor_ != nullptr) {
    for (int fd : fds_) reactor_->unwatch(fd);
    reactor_->remove_handler(id_);
  }
}

// The callbacks are installed only after reactor_ and id_ are set, because both callbacks use
// them.
void PoolDriver::attach(rt::Reactor* reactor) {
  reactor_ = reactor;
  id_ = reactor->add_handler(this);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETFUNCTION, &PoolDriver::socket_cb);
  curl_multi_setopt(multi_, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi_, CURLMOPT_TIMERFUNCTION, &PoolDriver::timer_cb);
  curl_multi_setopt(multi_, CURLMOPT_TIMERDATA, this);
}

int PoolDriver::socket_cb(CURL*, curl_socket_t fd, int what, void* self, void*) {
  auto* d = static_cast<PoolDriver*>(self);
  if (d->closing_) return 0;
  if (what == CURL_POLL_REMOVE) {
    d->reactor_->unwatch(fd);
    d->fds_.erase(fd);
    return 0;
  }
  std::uint32_t events = 0;
  if (what & CURL_POLL_IN) events |= EPOLLIN;
  if (what & CURL_POLL_OUT) events |= EPOLLOUT;
  // insert reports whether fd is new; known tells the reactor to change an existing watch rather
  // than add one.
  bool known = !d->fds_.insert(fd).second;
  d->reactor_->watch(d->id_, fd, events, known);
  return 0;
}

int PoolDriver::timer_cb(CURLM*, long timeout_ms, void* self) {
  auto* d = static_cast<PoolDriver*>(self);
  if (d->closing_) return 0;
  // A negative timeout means no timer is needed. A timeout of 0 arms the timer for now, so
  // on_timer soon calls action with CURL_SOCKET_TIMEOUT.
  if (timeout_ms < 0) {
    d->reactor_->disarm_timer(d->id_);
  } else {
    d->reactor_->arm_timer(d->id_,
                           rt::Reactor::Clock::now() + std::chrono::milliseconds(timeout_ms));
  }
  return 0;
}

void PoolDriver::on_io(int fd, std::uint32_t events) {
  int mask = 0;
  // A hang-up counts as readable, so libcurl reads and sees the end of the connection.
  if (events & (EPOLLIN | EPOLLHUP)) mask |= CURL_CSELECT_IN;
  if (events & EPOLLOUT) mask |= CURL_CSELECT_OUT;
  if (events & EPOLLERR) mask |= CURL_CSELECT_ERR;
  action(fd, mask);
}

void PoolDriver::on_timer() { action(CURL_SOCKET_TIMEOUT, 0); }

// Each batch drives libcurl, collects finished transfers, then wakes each reader once in flush.
void PoolDriver::action(curl_socket_t fd, int mask) {
  int running = 0;
  curl_multi_socket_action(multi_, fd, mask, &running);
  drain_done();
  flush();
}

void PoolDriver::wake(Transfer* t) {
  if (t->wake_queued) return;
  t->wake_queued = true;
  woken_.push_back(t);
}

// wake_queued is cleared first so a later callback queues the transfer again. A reader is
// notified, under its mutex, only while it waits.
void PoolDriver::flush() {
  for (Transfer* t : woken_) {
    t->wake_queued = false;
    std::lock_guard lock(t->mutex);
    if (t->reader_waiting) t->changed.notify_all();
  }
  woken_.clear();
  // Released only now: a woken transfer must outlive its wake-up.
  for (Transfer* t : finished_) release(t);
  finished_.clear();
}

void PoolDriver::drain_done() {
  int left = 0;
  while (CURLMsg* msg = curl_multi_info_read(multi_, &left)) {
    if (msg->msg != CURLMSG_DONE) continue;
    Transfer* t = nullptr;
    // CURLINFO_PRIVATE holds the Transfer this easy handle belongs to.
    curl_easy_getinfo(msg->easy_handle, CURLINFO_PRIVATE, &t);
    finish(t, msg->data.result);
  }
}

void PoolDriver::add(Transfer* t) {
  CURLMcode rc = curl_multi_add_handle(multi_, t->easy);
  // When the multi handle refuses, the failure is recorded and the reader woken here, since no
  // callback will report it.
  if (rc != CURLM_OK) {
    std::lock_guard lock(t->mutex);
    t->finished = true;
    t->result = CURLE_FAILED_INIT;
    t->failure_detail = curl_multi_strerror(rc);
    t->changed.notify_all();
    release(t);
    return;
  }
  t->in_multi = true;
  ++transfers_;
  // Adding sets a timeout of zero: the timer starts the transfer.
}

// Release waits for flush, so the reader's wake-up never touches a released transfer.
void PoolDriver::finish(Transfer* t, CURLcode rc) {
  curl_multi_remove_handle(multi_, t->easy);
  t->in_multi = false;
  --transfers_;
  record_end(*t, rc);
  wake(t);
  finished_.push_back(t);
}

void PoolDriver::cancel(Transfer* t) {
  // A transfer no longer in the multi handle was already finished and queued for release, so
  // nothing more is done.
  if (t->in_multi) {
    curl_multi_remove_handle(multi_, t->easy);
    t->in_multi = false;
    --transfers_;
    release(t);
  }
}

void PoolDriver::unpause(Transfer* t) {
  // The flag is cleared before resuming so a later request can queue again. flush then delivers
  // wake-ups that on_body queued.
  t->unpause_queued.store(false, std::memory_order_relaxed);
  // Resuming may deliver the bytes curl held back, through on_body.
  if (t->in_multi) curl_easy_pause(t->easy, CURLPAUSE_CONT);
  flush();
}

}  // namespace qb::http::detail
