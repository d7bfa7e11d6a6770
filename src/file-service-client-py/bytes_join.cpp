// Joining a download's chunks into one bytes object.
#include "file-service-client-py/bytes_join.hpp"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/memory/fresh_pages.hpp"

namespace qb::py::fsmod {
namespace {

constexpr std::size_t kFirstCapacity = 1 << 20;
// Below this a buffer is faulted in by its writer: a thread costs more than
// it saves.
constexpr std::size_t kPrefaultFrom = 16 << 20;

}  // namespace

bool BytesJoin::resize(std::size_t capacity) {
  prefault_.stop();  // the buffer may move
  if (capacity > static_cast<std::size_t>(PY_SSIZE_T_MAX)) capacity = PY_SSIZE_T_MAX;
  PyGILState_STATE attached = PyGILState_Ensure();
  bool ok;
  if (bytes_ == nullptr) {
    bytes_ = PyBytes_FromStringAndSize(nullptr, static_cast<Py_ssize_t>(capacity));
    ok = bytes_ != nullptr;
  } else {
    // On failure the object is gone and the exception set.
    ok = _PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(capacity)) == 0;
  }
  capacity_ = ok ? capacity : 0;
  PyGILState_Release(attached);
  // A fresh buffer is faulted in as it is written: with huge pages a 256 MiB
  // download takes 128 faults instead of 65,536.
  if (ok) mem::advise_huge_pages(PyBytes_AS_STRING(bytes_), capacity_);
  return ok;
}

void BytesJoin::reserve(std::uint64_t n) {
  if (n <= capacity_ || size_ != 0 || n > static_cast<std::uint64_t>(PY_SSIZE_T_MAX)) return;
  if (resize(static_cast<std::size_t>(n))) {
    if (capacity_ >= kPrefaultFrom) prefault_.start(PyBytes_AS_STRING(bytes_), capacity_);
    return;
  }
  PyGILState_STATE attached = PyGILState_Ensure();
  // A MemoryError (no Python code ran): for an untrusted length, growing as
  // the chunks come will do.
  PyErr_Clear();
  PyGILState_Release(attached);
}

bool BytesJoin::append(std::string_view data) {
  if (data.empty()) return true;
  if (data.size() > capacity_ - size_) {
    std::size_t wanted = std::max({size_ + data.size(), capacity_ * 2, kFirstCapacity});
    if (!resize(wanted)) {
      failed_ = true;
      return false;
    }
  }
  std::memcpy(PyBytes_AS_STRING(bytes_) + size_, data.data(), data.size());
  size_ += data.size();
  prefault_.written(size_);
  return true;
}

PyObject* BytesJoin::finish() {
  prefault_.stop();
  if (bytes_ == nullptr) return PyBytes_FromStringAndSize(nullptr, 0);
  if (size_ != capacity_ && _PyBytes_Resize(&bytes_, static_cast<Py_ssize_t>(size_)) < 0) {
    return nullptr;
  }
  capacity_ = size_;
  return std::exchange(bytes_, nullptr);
}

}  // namespace qb::py::fsmod
