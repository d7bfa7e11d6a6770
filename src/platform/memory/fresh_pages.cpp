#include "platform/memory/fresh_pages.hpp"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace qb::mem {

void populate(void* data, std::size_t bytes) noexcept {
  // Headers older than the request lack its name: the pages then come by
  // faults, as they would without this.
#ifdef MADV_POPULATE_WRITE
  static const auto page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
  const auto base = reinterpret_cast<std::uintptr_t>(data);
  // Whole pages only: the partial pages at either end may be shared with
  // other blocks, and writing them in is what the faults do anyway.
  const std::uintptr_t from = (base + page - 1) / page * page;
  const std::uintptr_t until = (base + bytes) / page * page;
  if (until > from) ::madvise(reinterpret_cast<void*>(from), until - from, MADV_POPULATE_WRITE);
#else
  (void)data;
  (void)bytes;
#endif
}

}  // namespace qb::mem
