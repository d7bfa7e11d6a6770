#include "platform/memory/fresh_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qb::mem {

void populate(void* data, std::size_t bytes) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages only: the partial pages at either end may be shared with
  // other blocks, and writing them in is what the faults do anyway.
  const std::uintptr_t from = (base + page - 1) / page * page;
  const std::uintptr_t until = (base + bytes) / page * page;
  if (until <= from) return;
  // Whole huge pages inside the range may come as such: one fault and one
  // block of the host's memory each instead of 512. Only blocks that lie
  // entirely inside are asked, so nothing outside the buffer is held in.
  const std::uintptr_t huge_from = (from + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t huge_until = until / kHugePage * kHugePage;
  if (huge_until > huge_from) {
    ::madvise(reinterpret_cast<void*>(huge_from), huge_until - huge_from, MADV_HUGEPAGE);
  }
  // Headers older than the request lack its name: the pages then come by
  // faults, as they would without this.
#ifdef MADV_POPULATE_WRITE
  ::madvise(reinterpret_cast<void*>(from), until - from, MADV_POPULATE_WRITE);
#endif
}

}  // namespace qb::mem
