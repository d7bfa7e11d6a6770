// What fork() changes for process-wide state: which process a value was
// made in, and what the forking thread was in the middle of making.
#pragma once

namespace qb::rt {

// How many times this process's line of ancestors forked: a child sees a
// number that differs from the one its parent's state was made with. The
// count runs from the moment the extension is loaded.
unsigned fork_generation() noexcept;

// Marks, for its scope, that the calling thread is filling `what` (a
// once-cell, a type object). A thread that asks for what it is filling
// (code the filling ran came back) is told so by its own marks, not by
// comparing thread ids: a thread started in a child made by fork may get
// the id of a parent thread that did not survive the fork, and must not be
// taken for it.
//
// A thread that forks from inside a fill is still inside it in the child.
// Each of its marks' `forked` hooks then runs in the child, at the fork,
// before any other thread exists there and before any code of the child's
// own (a once-cell claims its running state for the child, so that no
// thread of the child takes the cell over from the one still filling it).
// The same holds for a thread inside a library's callback, which the child
// returns into: a mark lets the child settle at the fork what that library
// will go on with (a connection's sockets).
class FillingMark {
 public:
  using Forked = void (*)(const void* what) noexcept;

  explicit FillingMark(const void* what, Forked forked = nullptr) noexcept;
  ~FillingMark();
  FillingMark(const FillingMark&) = delete;
  FillingMark& operator=(const FillingMark&) = delete;

  // Whether the calling thread is filling `what`.
  static bool held(const void* what) noexcept;

 private:
  friend void run_forked_hooks() noexcept;

  const void* what_;
  Forked forked_;
  FillingMark* outer_;
};

}  // namespace qb::rt
