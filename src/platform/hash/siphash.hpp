// SipHash, the keyed pseudo-random function of Aumasson and Bernstein, with
// its round counts as parameters: SipHash-1-3 hashes table keys (as
// CPython's dict and Rust's standard map do), SipHash-2-4 is the variant
// with published test vectors.
//
// Written here rather than taken from a library: the few packaged ones are
// shared libraries that only the newest distributions carry, or no longer
// maintained, and the function is a few dozen lines.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace qb::hash {

// The 128-bit key: k0 from the first eight key bytes, k1 from the last eight,
// each read little-endian.
using SipKey = std::array<std::uint64_t, 2>;

namespace detail {

struct SipState {
  std::uint64_t v0, v1, v2, v3;

  template <int Rounds>
  void rounds() noexcept {
    for (int i = 0; i < Rounds; ++i) {
      v0 += v1;
      v1 = std::rotl(v1, 13);
      v1 ^= v0;
      v0 = std::rotl(v0, 32);
      v2 += v3;
      v3 = std::rotl(v3, 16);
      v3 ^= v2;
      v0 += v3;
      v3 = std::rotl(v3, 21);
      v3 ^= v0;
      v2 += v1;
      v1 = std::rotl(v1, 17);
      v1 ^= v2;
      v2 = std::rotl(v2, 32);
    }
  }

  template <int Rounds>
  void absorb(std::uint64_t m) noexcept {
    v3 ^= m;
    rounds<Rounds>();
    v0 ^= m;
  }
};

inline std::uint64_t load_le64(const char* p) noexcept {
  std::uint64_t m;
  std::memcpy(&m, p, sizeof m);
  if constexpr (std::endian::native == std::endian::big) m = std::byteswap(m);
  return m;
}

}  // namespace detail

// SipHash-C-D of `bytes` under `key`.
template <int C, int D>
std::uint64_t siphash(const SipKey& key, std::string_view bytes) noexcept {
  detail::SipState s{key[0] ^ 0x736f6d6570736575ull, key[1] ^ 0x646f72616e646f6dull,
                     key[0] ^ 0x6c7967656e657261ull, key[1] ^ 0x7465646279746573ull};
  const char* p = bytes.data();
  const std::size_t n = bytes.size();
  const char* const whole_end = p + (n & ~std::size_t{7});
  for (; p != whole_end; p += 8) s.absorb<C>(detail::load_le64(p));
  // The last word: the remaining bytes, and the length's low byte on top.
  std::uint64_t last = static_cast<std::uint64_t>(n) << 56;
  for (std::size_t i = 0; i < (n & 7); ++i) {
    last |= static_cast<std::uint64_t>(static_cast<unsigned char>(p[i])) << (8 * i);
  }
  s.absorb<C>(last);
  s.v2 ^= 0xff;
  s.rounds<D>();
  return s.v0 ^ s.v1 ^ s.v2 ^ s.v3;
}

inline std::uint64_t siphash13(const SipKey& key, std::string_view bytes) noexcept {
  return siphash<1, 3>(key, bytes);
}

}  // namespace qb::hash
