// The reader's side of a transfer: waiting for the body's pieces (or
// driving its lane), resuming a paused transfer, and letting go of it when
// done (a worker's transfer is freed on the worker).
#include <algorithm>
#include <cstdint>
#include <mutex>
#include <string_view>
#include <utility>

#include "http/pool_driver.hpp"
#include "http/response.hpp"
#include "http/transfer.hpp"
#include "platform/memory/fresh_pages.hpp"
#include "platform/runtime/interrupt.hpp"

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

// Sets a transfer paused for its reader going again: on a lane here, else
// by its worker. The time it spent paused is no stall.
void resume_paused(Transfer* t) {
  t->touch();
  if (t->lane != nullptr) {
    lane_resume(t);
  } else if (!t->unpause_queued.exchange(true, std::memory_order_acq_rel)) {
    t->refs.fetch_add(1, std::memory_order_relaxed);
    t->unpause_task.task.run = [](rt::Task* task) {
      Transfer* t = TransferTask::of(task);
      t->driver->unpause(t);
      release(t);
    };
    t->driver->bound.load(std::memory_order_acquire)->post(&t->unpause_task.task);
  }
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
  // worker. A finished transfer can wait for the worker's next tick (or for
  // a thread started for it, where the worker's ended); an unfinished one is
  // taken out of the multi handle now.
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
    : transfer_(std::exchange(other.transfer_, nullptr)),
      bytes_(std::move(other.bytes_)),
      failure_(std::move(other.failure_)) {
  other.bytes_.reset();
  other.failure_.reset();
}

Body& Body::operator=(Body&& other) noexcept {
  if (this != &other) {
    if (transfer_ != nullptr) detail::release_reader(transfer_);
    transfer_ = std::exchange(other.transfer_, nullptr);
    bytes_ = std::move(other.bytes_);
    failure_ = std::move(other.failure_);
    other.bytes_.reset();
    other.failure_.reset();
  }
  return *this;
}

Body::~Body() {
  if (transfer_ != nullptr) detail::release_reader(transfer_);
}

void Body::stop() {
  if (transfer_ != nullptr) detail::release_reader(std::exchange(transfer_, nullptr));
  bytes_.reset();
}

ClientError Body::give_up(ClientError error) {
  stop();
  failure_ = error;
  return error;
}

std::expected<std::optional<std::string>, ClientError> Body::next_chunk() {
  std::string out;
  auto more = next_chunk_into(out);
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::nullopt;
  return out;
}

std::expected<bool, ClientError> Body::next_chunk_into(std::string& into) {
  if (failure_) return std::unexpected(*failure_);
  if (transfer_ == nullptr) {
    into.clear();
    if (!bytes_ || bytes_->empty()) return false;
    into.swap(*bytes_);
    bytes_.reset();
    return true;
  }
  Transfer* t = transfer_;
  if (detail::inherited(*t)) {
    return std::unexpected(detail::forked_error(*t, ClientError::Kind::Body));
  }
  std::unique_lock lock(t->mutex);
  const auto end = detail::wait_for(*t, lock, [t] { return !t->buffered.empty() || t->finished; });
  if (end != detail::WaitEnd::Ready) {
    ClientError error = detail::wait_error(*t, end, ClientError::Kind::Body);
    if (lock.owns_lock()) lock.unlock();  // not after a fork: the lock is the parent's
    into.clear();
    return std::unexpected(give_up(std::move(error)));
  }
  if (!t->buffered.empty()) {
    into.clear();
    into.swap(t->buffered);
    const bool resume = std::exchange(t->paused, false);
    lock.unlock();
    if (resume) detail::resume_paused(t);
    return true;
  }
  into.clear();
  if (t->result != CURLE_OK) {
    return std::unexpected(detail::transfer_error(*t, ClientError::Kind::Body));
  }
  return false;
}

std::expected<bool, ClientError> Body::read_pieces(PieceSink take) {
  if (failure_) return std::unexpected(*failure_);
  if (transfer_ == nullptr || transfer_->lane == nullptr) {
    // In memory, or fed by a worker: piece by piece as next_chunk gives them.
    std::string piece;
    for (;;) {
      auto more = next_chunk_into(piece);
      if (!more) return std::unexpected(std::move(more).error());
      if (!*more) return true;
      if (!take(piece)) {
        stop();
        return false;
      }
    }
  }
  Transfer* t = transfer_;
  if (detail::inherited(*t)) {
    return std::unexpected(detail::forked_error(*t, ClientError::Kind::Body));
  }
  // Bytes that came before this read (with the head, or left by an earlier
  // read) go first; a transfer paused for them moves again.
  std::string early;
  bool resume;
  {
    std::lock_guard lock(t->mutex);
    early.swap(t->buffered);
    resume = std::exchange(t->paused, false);
  }
  if (!early.empty() && !take(early)) {
    stop();
    return false;
  }
  // From here libcurl's write callback hands the bytes to `take` on this
  // thread, while lane_wait drives the transfer.
  t->sink = &take;
  if (resume) detail::resume_paused(t);
  auto end = detail::lane_wait(*t, [t] {
    std::lock_guard lock(t->mutex);
    return t->finished || t->sink_full;
  });
  t->sink = nullptr;
  if (t->sink_full) {
    stop();
    return false;
  }
  // A handler that raised (or forked) between two pieces ended the
  // transfer there.
  if (rt::interrupt_raised()) end = detail::stopped_end();
  if (end != detail::WaitEnd::Ready) {
    return std::unexpected(give_up(detail::wait_error(*t, end, ClientError::Kind::Body)));
  }
  std::lock_guard lock(t->mutex);
  if (t->result != CURLE_OK) {
    return std::unexpected(detail::transfer_error(*t, ClientError::Kind::Body));
  }
  return true;
}

namespace {

// Fresh pages of a large text, asked of the kernel a block at a time ahead
// of the bytes written into them (one call maps a block) instead of taking
// one fault per page as the writer first touches each: on a virtual machine
// a fault costs far more than the zeroing it brings. Never more than one
// block ahead, so that a body announced long but never sent is not paid for.
class PopulateAhead {
 public:
  static constexpr std::size_t kBlock = std::size_t{4} << 20;

  // Before `end` bytes of `text` are written: maps the next block when
  // `end` passes what is mapped. A text that moved maps again from its size.
  void before(std::string& text, std::size_t end) noexcept {
    if (text.data() != data_) {
      data_ = text.data();
      mapped_ = text.size();
    }
    if (end <= mapped_ || text.capacity() < kBlock) return;
    // Blocks end on huge-page boundaries, so that every huge page inside
    // the text lies whole inside one block.
    const auto base = reinterpret_cast<std::uintptr_t>(text.data());
    const std::uintptr_t wanted = base + std::max(end, mapped_ + kBlock);
    const std::uintptr_t aligned = (wanted + mem::kHugePage - 1) / mem::kHugePage * mem::kHugePage;
    const std::size_t to = std::min<std::size_t>(aligned - base, text.capacity());
    mem::populate(text.data() + mapped_, to - mapped_);
    mapped_ = to;
  }

 private:
  const char* data_ = nullptr;
  std::size_t mapped_ = 0;
};

}  // namespace

std::expected<std::string, ClientError> Body::read_all(std::size_t max_bytes,
                                                       std::size_t expected_size) {
  // The text is held once: sized to the announced length, or grown by
  // doubling but never past the limit, so that a body running into the limit
  // costs the limit and one piece, not a doubled copy of it.
  if (transfer_ == nullptr && !failure_ && bytes_ && bytes_->size() <= max_bytes) {
    std::string all = std::move(*bytes_);  // in memory already: handed over as it is
    bytes_.reset();
    return all;
  }
  std::string all;
  if (expected_size > 0) all.reserve(std::min(expected_size, max_bytes));
  bool over = false;
  std::string url;
  PopulateAhead populate;
  auto take = [&](std::string_view piece) {
    if (piece.size() > max_bytes - all.size()) {
      over = true;
      if (transfer_ != nullptr) url = transfer_->url;
      return false;
    }
    const std::size_t need = all.size() + piece.size();
    if (need > all.capacity()) {
      all.reserve(std::min(std::max(need, 2 * all.capacity()), max_bytes));
    }
    populate.before(all, need);
    all.append(piece);
    return true;
  };
  auto ended = read_pieces(PieceSink(take));
  if (!ended) return std::unexpected(std::move(ended).error());
  if (over) {
    // Abandoned here: the rest is neither read nor kept.
    return std::unexpected(give_up(
        ClientError::other(ClientError::Kind::Body, std::move(url), FailureClass::Other,
                           "the body is larger than the limit of " + size_text(max_bytes))));
  }
  return all;
}

Headers Body::trailers() const {
  if (transfer_ == nullptr || detail::inherited(*transfer_)) return {};
  std::lock_guard lock(transfer_->mutex);
  return transfer_->finished ? transfer_->trailers : Headers{};
}

}  // namespace qb::http
