// Reading trusted roots from a stream once per process, answering the
// reader's interrupter and stall limit.
#include "http/streamed_roots.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "http/trust_store.hpp"
#include "platform/runtime/fork.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/text/duration.hpp"

namespace qb::http {
namespace {

using Clock = std::chrono::steady_clock;

// What a name stands for: one stream has many names (`dir//name`, a
// symbolic link, `/proc/self/fd/N`), but one device and inode.
struct Identity {
  dev_t device;
  ino_t inode;
  bool operator==(const Identity&) const = default;
};

// The identity of what `path` names, following symbolic links; none when
// it cannot be found. stat() of a FIFO does not wait for a writer.
std::optional<Identity> identity_of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino};
}

// One name's stream read in one process. Entries are never freed: the
// roots they hold are served to libcurl for the rest of the process
// (without a copy), and there is one per name a process is given, rarely
// more. A name given while another name of the same stream was still being
// read in the same process shares that read (`read_by`) instead of
// splitting the stream's bytes with it.
struct Entry {
  Entry(std::string p, unsigned g, std::optional<Identity> i)
      : path(std::move(p)), generation(g), identity(i) {}

  enum State : int { kUnread, kReading, kRead };

  const std::string path;
  const unsigned generation;  // the process that made it (rt::fork_generation)
  // What `path` named when the entry was made: the stream is known by it
  // under another name.
  const std::optional<Identity> identity;
  Entry* next = nullptr;     // set before the entry is published
  Entry* read_by = nullptr;  // set before the entry is published: none, or the read it shares

  Entry& reader() noexcept { return read_by != nullptr ? *read_by : *this; }

  std::atomic<int> state{kUnread};
  std::mutex mutex;
  std::condition_variable changed;

  // The reader's (state kReading): the open stream and what it gave so
  // far, both kept when an interrupted reader lets go.
  int fd = -1;
  // Once read: the roots, or why there are none.
  std::string bytes;
  std::optional<std::string> problem;
};

// The entries of every name, newest first; only ever grows.
std::atomic<Entry*> g_entries{nullptr};

// What a thread is told that asks for the stream it is reading itself
// (from a signal handler run while it waited) when its interrupter has no
// refusal of its own to raise.
constexpr const char* kReadByThisThread =
    "is being read by this same thread, which asked for it again while it waited for it";

// What a child says of a stream its parent had begun to read: the bytes
// the parent read are gone from the stream, and what is left belongs to
// the parent's read, which goes on there.
constexpr const char* kReadByParent =
    "was being read by the parent process when this one was forked, so this process cannot "
    "read it whole; make an HTTPS call before forking, or name a regular file";

// The entry whose read a caller of this process uses for `path`: one
// already read under that name (in this process, or in a parent before the
// fork), else this process's own. A stream being read is known by what it
// is, under any name: in this process a new name shares the read under way
// (two reads would each take part of its bytes), and in a child it is the
// parent's. A parent's read that is not done is never touched: the thread
// reading it, and the lock it may hold, stayed in the parent, and it may
// hold the stream open with part of its bytes taken (even between reads,
// after an interrupt), so this process's own entry is read already, as
// refused. A name that stands for another stream by now (the child changed
// directory, or made a new FIFO under it) is read as any other. Entries
// that were read are found by their name alone: a FIFO closed and removed
// may leave its inode to a new one, whose roots the old ones must not stand
// for.
Entry& entry_for(const std::string& path) {
  const unsigned generation = rt::fork_generation();
  // Found once, and only when needed: most calls find their entry by name.
  std::optional<std::optional<Identity>> identity;
  auto same_stream = [&](const Entry& e) {
    if (!identity) identity = identity_of(path);
    return e.identity && e.identity == *identity;
  };
  Entry* head = g_entries.load(std::memory_order_acquire);
  for (;;) {
    bool parent_reads = false;
    Entry* shared = nullptr;  // a read under way in this process under another name
    for (Entry* e = head; e != nullptr; e = e->next) {
      Entry& r = e->reader();
      const bool read = r.state.load(std::memory_order_acquire) == Entry::kRead;
      const bool ours = e->generation == generation;
      if (e->path == path) {
        if (ours || read) return r;
        if (!e->identity || same_stream(*e)) parent_reads = true;
      } else if (!read && same_stream(*e)) {
        if (!ours) {
          parent_reads = true;
        } else if (shared == nullptr) {
          shared = &r;
        }
      }
    }
    if (!identity) identity = identity_of(path);
    auto* fresh = new Entry(path, generation, *identity);
    // Published by the exchange below; made anew if another entry came first.
    if (parent_reads) {
      fresh->state.store(Entry::kRead, std::memory_order_relaxed);
      fresh->problem = kReadByParent;
    } else {
      fresh->read_by = shared;
    }
    fresh->next = head;
    if (g_entries.compare_exchange_weak(head, fresh, std::memory_order_acq_rel,
                                        std::memory_order_acquire)) {
      return fresh->reader();
    }
    delete fresh;
  }
}

// Milliseconds from `now` until `until`, rounded up, for poll().
int poll_timeout(Clock::time_point now, Clock::time_point until) {
  if (until <= now) return 0;
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
  return ms > 60'000 ? 60'000 : static_cast<int>(ms);
}

// Why `bytes`, the whole of a stream, cannot serve as roots, or nothing.
std::optional<std::string> verdict(const std::string& bytes) {
  if (bytes.empty()) return "is empty";
  if (!detail::holds_pem_certificate(bytes)) return "holds no certificate in PEM form";
  return std::nullopt;
}

// How a read of the stream ended.
enum class Read {
  kDone,         // to its end, or until it went wrong: `e` says which
  kInterrupted,  // the interrupter raised: the stream and its bytes stay for the next reader
  kForked,       // a handler the poll ran forked, and this is the child: `e` is the parent's
};

// Whether a handler that a poll ran forked: this process is a child, and
// the entry (its stream, its lock) belongs to the parent.
bool forked_since(const Entry& e) { return e.generation != rt::fork_generation(); }

// Reads the stream of `e`. The stream is opened without waiting for a
// writer, and read only once poll() finds something: a FIFO whose writer
// has not come yet reads as ended.
Read read_stream(Entry& e, std::chrono::milliseconds stall_limit) {
  auto finish = [&e](std::optional<std::string> problem) {
    if (e.fd >= 0) ::close(e.fd);
    e.fd = -1;
    if (problem) std::string().swap(e.bytes);
    e.problem = std::move(problem);
    return Read::kDone;
  };
  if (e.fd < 0) {
    e.fd = ::open(e.path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (e.fd < 0) {
      return finish(errno == ENOENT ? "does not exist" : detail::cannot_read_text(errno));
    }
  }
  char buffer[16384];
  Clock::time_point stall_at = Clock::now() + stall_limit;
  for (;;) {
    const bool raised = rt::poll_if_due();
    if (forked_since(e)) return Read::kForked;
    if (raised) return Read::kInterrupted;
    const Clock::time_point now = Clock::now();
    if (now >= stall_at) {
      return finish("could not be read: nothing arrived for " + text::duration_text(stall_limit));
    }
    pollfd ready{e.fd, POLLIN, 0};
    const int polled = ::poll(&ready, 1, poll_timeout(now, std::min(stall_at, rt::poll_due())));
    if (polled < 0 && errno != EINTR) return finish(detail::cannot_read_text(errno));
    if (polled <= 0) continue;
    const ssize_t n = ::read(e.fd, buffer, sizeof buffer);
    if (n == 0) return finish(verdict(e.bytes));
    if (n < 0) {
      if (errno == EAGAIN || errno == EINTR) continue;
      return finish(detail::cannot_read_text(errno));
    }
    if (e.bytes.size() + static_cast<std::size_t>(n) > kStreamedRootsLimit) {
      return finish("gave more than " + std::to_string(kStreamedRootsLimit) +
                    " bytes, the most read from a stream as trusted roots");
    }
    e.bytes.append(buffer, static_cast<std::size_t>(n));
    stall_at = Clock::now() + stall_limit;
  }
}

}  // namespace

std::expected<const std::string*, UnreadRoots> read_streamed_roots(
    const std::string& path, std::chrono::milliseconds stall_limit) {
  // A call stopped already (forked before its work began) makes no entry:
  // one never opened would stand for a read under way, to a child of this
  // process and to other names of its stream.
  if (rt::interrupt_raised()) return std::unexpected(UnreadRoots{true, {}});
  Entry& e = entry_for(path);
  if (e.state.load(std::memory_order_acquire) != Entry::kRead) {
    std::unique_lock lock(e.mutex);
    for (;;) {
      const int state = e.state.load(std::memory_order_relaxed);
      if (state == Entry::kRead) break;
      if (state == Entry::kUnread) {
        e.state.store(Entry::kReading, std::memory_order_relaxed);
        lock.unlock();
        const rt::FillingMark reading(&e);
        // Whatever ends the read (an interrupt, memory running out), the
        // entry is handed on and the waiters wake; but a child that a
        // handler forked leaves its parent's entry (and lock) alone.
        struct HandOn {
          Entry& e;
          int state = Entry::kUnread;
          bool forked = false;
          ~HandOn() {
            if (forked) return;
            {
              std::lock_guard guard(e.mutex);
              e.state.store(state, std::memory_order_release);
            }
            e.changed.notify_all();
          }
        } hand_on{e};
        switch (read_stream(e, stall_limit)) {
          case Read::kDone: hand_on.state = Entry::kRead; break;
          case Read::kInterrupted: return std::unexpected(UnreadRoots{true, {}});
          case Read::kForked:
            hand_on.forked = true;
            return std::unexpected(UnreadRoots{false, kReadByParent});
        }
        break;
      }
      // This thread reads already, and ran code while it waited (a signal
      // handler) that asks again: waiting would wait for itself.
      if (rt::FillingMark::held(&e)) {
        lock.unlock();
        if (rt::refuse_reentry()) return std::unexpected(UnreadRoots{true, {}});
        return std::unexpected(UnreadRoots{false, kReadByThisThread});
      }
      // Another thread reads: wait for it, answering this thread's
      // interrupter (without the lock: a poll may wait for the interpreter,
      // and a handler it runs may fork, leaving this process a copy of the
      // lock that a parent's thread held).
      if (Clock::now() >= rt::poll_due()) {
        lock.unlock();
        const bool raised = rt::poll_if_due();
        if (forked_since(e)) return std::unexpected(UnreadRoots{false, kReadByParent});
        if (raised) return std::unexpected(UnreadRoots{true, {}});
        lock.lock();
        continue;
      }
      const Clock::time_point due = rt::poll_due();
      if (due == Clock::time_point::max()) {
        e.changed.wait(lock);
      } else {
        e.changed.wait_until(lock, due);
      }
    }
  }
  if (e.problem) return std::unexpected(UnreadRoots{false, *e.problem});
  return &e.bytes;
}

}  // namespace qb::http
