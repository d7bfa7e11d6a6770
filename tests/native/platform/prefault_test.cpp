#include "platform/memory/prefault.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <thread>
#include <vector>

#include "platform/memory/budget.hpp"

namespace {

using qb::mem::kHugePage;
using qb::mem::Prefault;

const std::size_t kPage = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));

// A fresh private mapping, none of it in memory until written or asked for.
// The buffer starts a little past the mapping's start, as a heap object's
// payload does.
class Fresh {
 public:
  static constexpr std::size_t kOffset = 48;

  explicit Fresh(std::size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    map_ = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
  }
  ~Fresh() {
    if (map_ != nullptr) ::munmap(map_, size_);
  }
  Fresh(const Fresh&) = delete;
  Fresh& operator=(const Fresh&) = delete;

  bool ok() const { return map_ != nullptr; }
  char* data() const { return map_ + kOffset; }
  std::size_t size() const { return size_ - kOffset; }

  // Whether the page holding the buffer's byte `at` is in memory.
  bool resident(std::size_t at) const { return first_resident(at, at + 1) <= at; }

  // The buffer offset of the first page in memory among the whole pages
  // from `from` to `until`, or `until` when there is none.
  std::size_t first_resident(std::size_t from, std::size_t until) const {
    const std::size_t begin = (kOffset + from) / kPage * kPage;
    const std::size_t end = std::min(size_, kOffset + until);
    std::vector<unsigned char> in((end - begin + kPage - 1) / kPage);
    if (::mincore(map_ + begin, end - begin, in.data()) != 0) return 0;
    for (std::size_t i = 0; i < in.size(); ++i) {
      if (in[i] & 1) return std::max(kOffset + from, begin + i * kPage) - kOffset;
    }
    return until;
  }

  // Waits (bounded) until the thread has asked for the page holding `at`.
  bool wait_resident(std::size_t at) const {
    for (int i = 0; i < 10'000; ++i) {
      if (resident(at)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

 private:
  std::size_t size_;
  char* map_ = nullptr;
};

bool kernel_populates() {
#ifdef MADV_POPULATE_WRITE
  Fresh probe(kPage * 2);
  return probe.ok() && ::madvise(probe.data() - Fresh::kOffset, kPage, MADV_POPULATE_WRITE) == 0;
#else
  return false;
#endif
}

// Writes [from, until) with a pattern, telling `p` after each piece.
void write(Prefault& p, char* data, std::size_t from, std::size_t until) {
  constexpr std::size_t kPiece = 64 << 10;
  for (std::size_t at = from; at < until; at += kPiece) {
    const std::size_t n = std::min(kPiece, until - at);
    for (std::size_t i = 0; i < n; i += 512) data[at + i] = static_cast<char>((at + i) / 512);
    p.written(at + n);
  }
}

TEST(Prefault, AsksForPagesAheadOfTheWriterButNoFurtherThanItsLead) {
  if (!kernel_populates()) GTEST_SKIP() << "the kernel cannot populate pages on request";
  Fresh fresh(64 << 20);
  ASSERT_TRUE(fresh.ok());
  const std::size_t size = fresh.size();
  Prefault p;
  p.start(fresh.data(), size);
  // The lead ends on a huge page, so at least kLead - kHugePage of it comes.
  ASSERT_TRUE(fresh.wait_resident(Prefault::kLead - kHugePage - 1));
  EXPECT_EQ(fresh.first_resident(Prefault::kLead, size), size);
  // A writer that has come a way: the lead follows it, no further.
  for (std::size_t written : {std::size_t{20 << 20} + 12'345, std::size_t{31 << 20} + 7}) {
    write(p, fresh.data(), 0, written);
    const std::size_t step = written / Prefault::kStep * Prefault::kStep;
    ASSERT_TRUE(fresh.wait_resident(step + Prefault::kLead - kHugePage - 1));
    EXPECT_EQ(fresh.first_resident(written + Prefault::kLead, size), size) << written;
  }
  p.stop();  // while the thread waits for the writer
}

TEST(Prefault, LeavesTheWrittenBytesAsWrittenAndEndsWithTheBuffer) {
  Fresh fresh(24 << 20);
  ASSERT_TRUE(fresh.ok());
  Prefault p;
  p.start(fresh.data(), fresh.size());
  write(p, fresh.data(), 0, fresh.size());
  p.stop();
  for (std::size_t at = 0; at < fresh.size(); at += 512) {
    ASSERT_EQ(fresh.data()[at], static_cast<char>(at / 512)) << at;
  }
  // Started again over another buffer and stopped at once, nothing written.
  Fresh other(24 << 20);
  ASSERT_TRUE(other.ok());
  p.start(other.data(), other.size());
  p.stop();
  p.stop();
}

// A growth that may be stopped between slices of its pages (a list that
// grows while its call must answer signals): stopped, it leaves the list and
// the budget as they were.
TEST(FreshPages, AGrowthStoppedBetweenSlicesLeavesTheListAsItWas) {
  Fresh fresh(5 * qb::mem::kPopulateSlice);
  ASSERT_TRUE(fresh.ok());
  int asked = 0;
  EXPECT_FALSE(qb::mem::populate_while(fresh.data(), fresh.size(), [&] { return ++asked < 3; }));
  EXPECT_EQ(asked, 3);
  if (kernel_populates()) {
    EXPECT_TRUE(fresh.resident(kPage));
    // Two slices at most (the first ends on a slice boundary).
    EXPECT_EQ(fresh.first_resident(2 * qb::mem::kPopulateSlice, fresh.size()), fresh.size());
  }

  // A full list of 8 MiB: the next block is large enough to be populated.
  std::vector<std::uint64_t> list(qb::mem::kPopulateSlice / sizeof(std::uint64_t));
  std::iota(list.begin(), list.end(), 0);
  list.shrink_to_fit();
  const auto* before = list.data();
  const std::size_t grown = 2 * list.size() * sizeof(std::uint64_t);
  qb::mem::Budget budget(grown);
  EXPECT_FALSE(qb::mem::reserve_one_more(list, budget, [] { return false; }));
  EXPECT_EQ(list.data(), before);
  EXPECT_EQ(list.capacity(), list.size());
  ASSERT_TRUE(qb::mem::reserve_one_more(list, budget));  // the whole budget is back
  EXPECT_EQ(list.capacity(), 2 * list.size());
  EXPECT_EQ(list.back(), list.size() - 1);
  EXPECT_EQ(list[12345], 12345u);
}

}  // namespace
