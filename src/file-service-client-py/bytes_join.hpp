// The bytes object a download is joined into, built once at its final size.
// The body's length (when the server gave one) sizes it before the first
// chunk is in, else it grows by doubling (the allocator moves pages rather
// than bytes); each chunk is copied in once, while the thread is detached,
// and the unused tail is trimmed at the end. A length sized up front is
// only address space until written (the object's head and its last byte are
// all that making it writes, and trimming gives the tail back unwritten), so
// a length announced but not sent costs no memory. A large buffer sized up
// front is faulted in a few MiB ahead of the chunks by a thread of its own
// (see Prefault), and asks for huge pages. Growing attaches the thread to
// the interpreter for a moment. Made, finished and dropped attached.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string_view>

#include "platform/memory/prefault.hpp"

namespace qb::py::fsmod {

class BytesJoin {
 public:
  BytesJoin() = default;
  BytesJoin(const BytesJoin&) = delete;
  BytesJoin& operator=(const BytesJoin&) = delete;
  ~BytesJoin() {
    prefault_.stop();
    Py_XDECREF(bytes_);
  }

  // Detached. Room for `n` bytes; a size that cannot be had is forgotten.
  void reserve(std::uint64_t n);
  // Detached. False when the object could not grow: failed() is then true
  // and the exception is set.
  bool append(std::string_view data);

  bool failed() const noexcept { return failed_; }
  // Attached. The joined bytes (a new reference), or null with an exception set.
  PyObject* finish();

 private:
  // Attaches; false with the exception set when the object cannot have
  // `capacity` bytes.
  bool resize(std::size_t capacity);

  // A buffer sized up front is faulted in ahead of the appends.
  mem::Prefault prefault_;
  PyObject* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool failed_ = false;
};

}  // namespace qb::py::fsmod
