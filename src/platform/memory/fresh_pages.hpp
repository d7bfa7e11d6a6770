// Fresh pages asked of the kernel in bulk.
//
// A large buffer that is filled once (a reply body, a decoded list) is
// served by fresh pages, and each page costs a fault the first time it is
// written. On a virtual machine a fault costs far more than the zeroing it
// brings (about ten times the cost per page of asking for the whole range in
// one call), so such buffers ask for their pages ahead of the writes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <utility>
#include <vector>

namespace qb::mem {

// The transparent huge page of x86-64 and arm64 with 4 KiB pages.
inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

// Asks for huge pages under the whole huge pages inside [data, data +
// bytes): one fault and one block of the host's memory each instead of 512,
// as they are first written or populated. Only blocks that lie entirely
// inside are asked, so nothing outside the buffer is held in. Only advice:
// where the system declines, the pages come as they would.
void advise_huge_pages(void* data, std::size_t bytes) noexcept;

// Maps the whole pages inside [data, data + bytes) writable now, instead of
// one fault per page as they are first written; the whole huge pages inside
// are asked as huge pages. Only hints: a kernel that does not know a request
// (or has huge pages off) leaves the pages to come as they would.
void populate(void* data, std::size_t bytes) noexcept;

// Below this a buffer is not worth a system call: its pages are few, and
// small blocks come from memory the allocator has touched before.
inline constexpr std::size_t kPopulateMin = std::size_t{1} << 20;

// The pages `populate_while` maps between two questions: about ten
// milliseconds' worth on a virtual machine, where fresh pages come at about
// a gigabyte a second.
inline constexpr std::size_t kPopulateSlice = std::size_t{8} << 20;

// populate, a slice at a time, asking `go_on()` before each: false (the
// rest left to come by faults) once it answered no. Slices end on multiples
// of kPopulateSlice, so each holds whole pages and whole huge pages.
template <class GoOn>
bool populate_while(void* data, std::size_t bytes, GoOn&& go_on) {
  auto* at = static_cast<char*>(data);
  char* const end = at + bytes;
  while (at < end) {
    if (!go_on()) return false;
    const auto next = (reinterpret_cast<std::uintptr_t>(at) / kPopulateSlice + 1) * kPopulateSlice;
    char* const to = std::min(end, at + (next - reinterpret_cast<std::uintptr_t>(at)));
    populate(at, static_cast<std::size_t>(to - at));
    at = to;
  }
  return true;
}

// Never stops a growth.
struct AlwaysGoOn {
  constexpr bool operator()() const noexcept { return true; }
};

// Makes room for one more element of `v`, growing it as push_back would
// (doubling) but, once the new block is large, with its pages asked for
// before the elements move into it. A list of large records decoded from a
// big reply would otherwise fault on every page of every block it passes
// through. `go_on` is asked between slices of those pages (populate_while)
// and may stop the growth: false, `v` as it was.
template <class T, class GoOn = AlwaysGoOn>
bool reserve_one_more(std::vector<T>& v, GoOn&& go_on = {}) {
  if (v.size() < v.capacity()) return true;
  const std::size_t grown = v.empty() ? 1 : 2 * v.size();
  if (grown * sizeof(T) < kPopulateMin) {
    v.reserve(grown);
    return true;
  }
  std::vector<T> bigger;
  bigger.reserve(grown);
  if (!populate_while(bigger.data(), grown * sizeof(T), go_on)) return false;
  std::move(v.begin(), v.end(), std::back_inserter(bigger));
  v = std::move(bigger);
  return true;
}

// Gives back the pages of a large block as it empties from its end (a list
// of records handed on one by one, last first): the whole pages past the
// live part go back to the system in steps, instead of all at once when the
// block is freed, so what is handed on and what is left are not both held.
// Blocks of ordinary size are left alone: the allocator reuses their pages,
// and a page given back costs a fault when it is used again.
class TailRelease {
 public:
  TailRelease(void* block, std::size_t bytes) noexcept;
  // The block's first `live` bytes are still in use.
  void live(std::size_t live) noexcept {
    if (live + kStep <= released_from_) release(live);
  }

 private:
  static constexpr std::size_t kFrom = std::size_t{64} << 20;
  static constexpr std::size_t kStep = std::size_t{8} << 20;
  void release(std::size_t live) noexcept;

  char* block_;
  std::size_t released_from_;  // 0: a block left alone
};

}  // namespace qb::mem
