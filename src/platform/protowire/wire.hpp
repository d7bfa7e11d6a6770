// The wire format's primitives: varints, tags, zigzag, fixed-width values,
// and the length of each, shared by the encoder, the decoder and the
// unknown-field store.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace qb::pb {

enum class WireType : std::uint8_t {
  Varint = 0,
  Fixed64 = 1,
  LengthDelimited = 2,
  StartGroup = 3,
  EndGroup = 4,
  Fixed32 = 5,
};

constexpr std::uint32_t make_tag(std::uint32_t number, WireType wire) noexcept {
  return (number << 3) | static_cast<std::uint32_t>(wire);
}

constexpr std::uint32_t varint_size(std::uint64_t v) noexcept {
  // 1 byte per started group of 7 bits; 0 takes one byte.
  return static_cast<std::uint32_t>((std::bit_width(v | 1) * 9 + 64) / 64);
}

constexpr std::uint32_t tag_size(std::uint32_t number) noexcept {
  return varint_size(std::uint64_t{number} << 3);
}

constexpr std::uint64_t zigzag(std::int64_t v) noexcept {
  return (static_cast<std::uint64_t>(v) << 1) ^ static_cast<std::uint64_t>(v >> 63);
}
constexpr std::int64_t unzigzag(std::uint64_t v) noexcept {
  return static_cast<std::int64_t>(v >> 1) ^ -static_cast<std::int64_t>(v & 1);
}

// Writers over a buffer that the size pass made large enough.
inline std::uint8_t* put_varint(std::uint8_t* p, std::uint64_t v) noexcept {
  while (v >= 0x80) {
    *p++ = static_cast<std::uint8_t>(v | 0x80);
    v >>= 7;
  }
  *p++ = static_cast<std::uint8_t>(v);
  return p;
}

inline std::uint8_t* put_fixed32(std::uint8_t* p, std::uint32_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, 4);
  return p + 4;
}

inline std::uint8_t* put_fixed64(std::uint8_t* p, std::uint64_t v) noexcept {
  if constexpr (std::endian::native == std::endian::big) v = std::byteswap(v);
  std::memcpy(p, &v, 8);
  return p + 8;
}

inline std::uint8_t* put_bytes(std::uint8_t* p, const void* data, std::size_t n) noexcept {
  std::memcpy(p, data, n);
  return p + n;
}

}  // namespace qb::pb
