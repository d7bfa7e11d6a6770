// The reader's side of a transfer: waiting for the body's pieces (or
// driving its lane), resuming a paused transfer, and letting go of it when
// done (a worker's transfer is freed on the worker).
#include <mutex>
#include <utility>

#include "http/pool_driver.hpp"
#include "http/response.hpp"
#include "http/transfer.hpp"

namespace qb::http {
namespace detail {
namespace {

// A transfer begun before a fork belongs to the parent's worker, which may
// have held its mutex or been changing its buffer at the moment of the fork:
// the child touches nothing of it.
bool inherited(const Transfer& t) noexcept {
  if (t.lane != nullptr) return t.lane->generation != rt::fork_generation();
  return !t.driver->bound.load(std::memory_order_acquire)->in_this_process();
}

}  // namespace

void release_reader(Transfer* t) noexcept {
  if (inherited(*t)) return;  // abandoned with the parent's connections
  if (t->lane != nullptr) {
    lane_release(t);
    return;
  }
  bool finished;
  {
    std::lock_guard lock(t->mutex);
    t->abandoned = true;
    finished = t->finished;
  }
  // The reader's hold passes to a task, so that the transfer (and its easy
  // handle, whose connection stays in the pool) is always freed on the
  // worker. A finished transfer can wait for the worker's next tick; an
  // unfinished one is taken out of the multi handle now.
  t->cancel_task.task.run = [](rt::Task* task) {
    Transfer* t = TransferTask::of(task);
    t->driver->cancel(t);
    release(t);
  };
  rt::Reactor* reactor = t->driver->bound.load(std::memory_order_acquire);
  if (finished) {
    reactor->post_lazy(&t->cancel_task.task);
  } else {
    reactor->post(&t->cancel_task.task);
  }
}

}  // namespace detail

using detail::Transfer;

Body Body::from_bytes(std::string bytes) {
  Body b;
  b.bytes_ = std::move(bytes);
  return b;
}

Body::Body(Body&& other) noexcept
    : transfer_(std::exchange(other.transfer_, nullptr)), bytes_(std::move(other.bytes_)) {
  other.bytes_.reset();
}

Body& Body::operator=(Body&& other) noexcept {
  if (this != &other) {
    if (transfer_ != nullptr) detail::release_reader(transfer_);
    transfer_ = std::exchange(other.transfer_, nullptr);
    bytes_ = std::move(other.bytes_);
    other.bytes_.reset();
  }
  return *this;
}

Body::~Body() {
  if (transfer_ != nullptr) detail::release_reader(transfer_);
}

std::expected<std::optional<std::string>, ClientError> Body::next_chunk() {
  std::string out;
  auto more = next_chunk_into(out);
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::nullopt;
  return out;
}

std::expected<bool, ClientError> Body::next_chunk_into(std::string& into) {
  if (transfer_ == nullptr) {
    into.clear();
    if (!bytes_ || bytes_->empty()) return false;
    into.swap(*bytes_);
    bytes_.reset();
    return true;
  }
  Transfer* t = transfer_;
  if (detail::inherited(*t)) {
    return std::unexpected(ClientError::other(
        ClientError::Kind::Body, t->url, FailureClass::Other,
        "the response was begun before this process was forked; only the parent process can "
        "read it"));
  }
  std::unique_lock lock(t->mutex);
  detail::wait_for(*t, lock, [t] { return !t->buffered.empty() || t->finished; });
  if (!t->buffered.empty()) {
    into.clear();
    into.swap(t->buffered);
    bool resume = t->paused;
    t->paused = false;
    lock.unlock();
    if (resume && t->lane != nullptr) {
      detail::lane_resume(t);
    } else if (resume && !t->unpause_queued.exchange(true, std::memory_order_acq_rel)) {
      t->refs.fetch_add(1, std::memory_order_relaxed);
      t->unpause_task.task.run = [](rt::Task* task) {
        Transfer* t = detail::TransferTask::of(task);
        t->driver->unpause(t);
        detail::release(t);
      };
      t->driver->bound.load(std::memory_order_acquire)->post(&t->unpause_task.task);
    }
    return true;
  }
  into.clear();
  if (t->result != CURLE_OK) {
    return std::unexpected(detail::transfer_error(*t, ClientError::Kind::Body));
  }
  return false;
}

std::expected<std::string, ClientError> Body::read_all() {
  std::string all;
  for (;;) {
    auto chunk = next_chunk();
    if (!chunk) return std::unexpected(std::move(chunk).error());
    if (!*chunk) return all;
    if (all.empty()) {
      all = std::move(**chunk);
    } else {
      all += **chunk;
    }
  }
}

Headers Body::trailers() const {
  if (transfer_ == nullptr || detail::inherited(*transfer_)) return {};
  std::lock_guard lock(transfer_->mutex);
  return transfer_->finished ? transfer_->trailers : Headers{};
}

}  // namespace qb::http
