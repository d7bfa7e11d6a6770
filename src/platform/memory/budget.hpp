// The memory that decoding one reply may take.
//
// A reply's bytes are capped where they are read, but what they decode to is
// not proportional to them: three bytes `{},` make a whole record in a list,
// two wire bytes an unknown field of seventy. Every decoder charges what it
// allocates for the values it builds (container slots, boxed records, map
// entries, unknown fields) against one budget per reply, and fails once the
// budget is spent, so a reply built to hurt costs at most the budget whatever
// its shape. Charges are estimates of live bytes (a growing list is charged
// its new block before the old one is given back), not a count of every
// allocation.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/memory/fresh_pages.hpp"

namespace qb::mem {

// Far above any real reply (10,000 records of a list hold about 44 MiB), far
// below what a hostile one could otherwise make of a 256 MiB body.
inline constexpr std::size_t kDecodedReplyLimit = std::size_t{1} << 30;

// The text every decoder fails with once the budget is spent.
inline constexpr const char* kDecodedReplyLimitText =
    "the decoded reply would take more than its memory limit of 1 GiB";

// The heap block of a text of `n` bytes: none while it fits inside the
// string object itself.
constexpr std::size_t text_block(std::size_t n) noexcept {
  return n <= std::string().capacity() ? 0 : n + 1;
}

class Budget {
 public:
  explicit Budget(std::size_t limit = kDecodedReplyLimit) noexcept : left_(limit) {}

  // Takes `bytes` from what is left, or fails and takes nothing.
  [[nodiscard]] bool charge(std::size_t bytes) noexcept {
    if (bytes > left_) return false;
    left_ -= bytes;
    return true;
  }
  // Gives back what a charge took, once that memory is freed.
  void refund(std::size_t bytes) noexcept { left_ += bytes; }

 private:
  std::size_t left_;
};

// Makes room for one more element of `v` as reserve_one_more does, charging
// the new block before it is taken and giving back the old one once it is
// gone: while the elements move, both blocks are live, and the charge says so.
// False when the budget cannot take the new block, or `go_on` stopped the
// growth (nothing charged then).
template <class T, class GoOn = AlwaysGoOn>
[[nodiscard]] bool reserve_one_more(std::vector<T>& v, Budget& budget, GoOn&& go_on = {}) {
  if (v.size() < v.capacity()) return true;
  const std::size_t before = v.capacity() * sizeof(T);
  const std::size_t grown = (v.empty() ? 1 : 2 * v.size()) * sizeof(T);
  if (!budget.charge(grown)) return false;
  if (!reserve_one_more(v, go_on)) {
    budget.refund(grown);
    return false;
  }
  budget.refund(before);
  return true;
}

}  // namespace qb::mem
