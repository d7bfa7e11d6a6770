#include "platform/memory/fresh_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qb::mem {

void advise_huge_pages(void* data, std::size_t bytes) noexcept {
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (base + kHugePage - 1) / kHugePage * kHugePage;
  const std::uintptr_t until = (base + bytes) / kHugePage * kHugePage;
  if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_HUGEPAGE);
}

void populate(void* data, std::size_t bytes) noexcept {
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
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

}  // namespace qb::mem
