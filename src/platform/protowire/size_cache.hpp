// NestedSizeCache: the lengths of nested messages, computed once by the size
// pass of an encode and read back in the same (pre-)order by its write pass,
// so that each length prefix is written before its body without measuring
// the body again. The first 16 slots are inline; the rest go to the heap.
#pragma once

#include <cstdint>
#include <vector>

namespace qb::pb {

class NestedSizeCache {
 public:
  // Reserves the next slot (the size pass), returning its index.
  std::uint32_t reserve() {
    std::uint32_t index = write_++;
    if (index >= kInline) heap_.push_back(0);
    return index;
  }
  void set(std::uint32_t index, std::uint32_t length) noexcept { slot(index) = length; }

  // The write pass: the next slot's length, without and with consuming it.
  std::uint32_t peek() const noexcept { return slot(read_); }
  std::uint32_t next() noexcept { return slot(read_++); }

  std::uint32_t reserved() const noexcept { return write_; }
  std::uint32_t consumed() const noexcept { return read_; }

 private:
  static constexpr std::uint32_t kInline = 16;
  std::uint32_t& slot(std::uint32_t i) noexcept {
    return i < kInline ? inline_[i] : heap_[i - kInline];
  }
  const std::uint32_t& slot(std::uint32_t i) const noexcept {
    return i < kInline ? inline_[i] : heap_[i - kInline];
  }

  std::uint32_t inline_[kInline] = {};
  std::vector<std::uint32_t> heap_;
  std::uint32_t write_ = 0;
  std::uint32_t read_ = 0;
};

}  // namespace qb::pb
