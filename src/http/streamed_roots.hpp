// Trusted roots read from a stream: the file SSL_CERT_FILE names when it is
// not a regular file (a pipe, a shell's `<(...)`, a FIFO, a device). Such a
// file gives its contents once, or keeps its reader waiting for a writer,
// so libcurl never opens it: libcurl would open it again for every new
// connection, and twice when a load fails. It is read here instead, once
// per process for every client made under its name, by the first call that
// needs it and with that call's wait: the stall limit, the interrupter
// (platform/runtime/interrupt.hpp), and a bound on its size. What it gave
// is kept for the life of the process and served from memory to every
// connection. While it is being read, a call that names the same stream
// otherwise (a symbolic link, `dir//name`) shares that read: the stream is
// known by its device and inode. A child forked after the read keeps what
// was read. One forked while a thread of its parent was reading never opens
// that stream, under any name, since the two processes would each take part
// of its bytes: its calls are refused, and the parent's read goes on whole.
// A name that by then stands for another stream is read as any other.
#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <string>

namespace qb::http {

// The most read from a stream as trusted roots: a bundle of every public
// root is a few hundred KiB, and `/dev/zero` must end at once.
inline constexpr std::size_t kStreamedRootsLimit = std::size_t{4} << 20;

struct UnreadRoots {
  // The calling thread's interrupter raised, or took the refusal of a call
  // made by the thread that reads, from a handler it ran while it waited:
  // nothing is decided, and what was read so far waits for the next caller.
  // (A child that a handler forked is told the problem instead, whatever the
  // handler raised: the stream is its parent's.)
  bool interrupted = false;
  // Otherwise why the stream cannot serve ("is empty"), without the name of
  // the variable; every later caller gets the same (but the thread that
  // reads, asking again while it waits: only that call is refused).
  std::string problem;
};

// The PEM text read from `path`, which lives as long as the process; or why
// there is none. Concurrent callers wait for the one that reads, each
// answering its own interrupter. An attempt ends as stalled when nothing
// arrives for `stall_limit`.
std::expected<const std::string*, UnreadRoots> read_streamed_roots(
    const std::string& path, std::chrono::milliseconds stall_limit);

}  // namespace qb::http
