#include "platform/memory/fresh_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qb::mem {

namespace {

std::uintptr_t page_size() noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  return page;
}

}  // namespace

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (base + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t until = (base + bytes) / kHugePage * kHugePage;
  if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_HUGEPAGE);
}

void populate(void* data, std::size_t bytes) noexcept {
  const std::uintptr_t page = page_size();
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages only: the partial pages at either end may be shared with
  // other blocks, and writing them in is what the faults do anyway.
  const std::uintptr_t from = (base + page - 1) / page * page;
  const std::uintptr_t until = (base + bytes) / page * page;
  if (until <= from) return;
  advise_huge_pages(reinterpret_cast<void*>(from), until - from);
  // Headers older than the request lack its name: the pages then come by
  // faults, as they would without this.
#ifdef MADV_POPULATE_WRITE
  ::madvise(reinterpret_cast<void*>(from), until - from, MADV_POPULATE_WRITE);
#endif
}

TailRelease::TailRelease(void* block, std::size_t bytes) noexcept
    : block_(static_cast<char*>(block)), released_from_(bytes >= kFrom ? bytes : 0) {
  // The partial page at the end may be shared with the next block.
  if (released_from_ != 0) {
    const auto end = reinterpret_cast<std::uintptr_t>(block_) + bytes;
    released_from_ = end / page_size() * page_size() - reinterpret_cast<std::uintptr_t>(block_);
  }
}

void TailRelease::release(std::size_t live) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(block_);
  const std::uintptr_t from = (base + live + page_size() - 1) / page_size() * page_size();
  const std::uintptr_t until = base + released_from_;
  if (until <= from) return;
  // The block stays allocated: its dead pages read as zeros if it is ever
  // touched again, which no allocator minds.
  ::madvise(reinterpret_cast<void*>(from), until - from, MADV_DONTNEED);
  released_from_ = from - base;
}

}  // namespace qb::mem
