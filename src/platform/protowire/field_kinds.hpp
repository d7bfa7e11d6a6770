// How each member type of a record travels on the wire: its wire type and
// the scalar conversions, chosen by the C++ type and the field's Wire
// flavour. Shared by the encoder and the decoder.
#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <type_traits>

#include "platform/protowire/wire.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::pb::detail {

using rec::unbox;
using rec::unbox_t;

// A message: a record (possibly boxed).
template <class T>
inline constexpr bool is_message_v = rec::Record<unbox_t<T>>;

template <class T>
inline constexpr bool is_text_v = std::is_same_v<T, std::string> || std::is_same_v<T, rec::Bytes>;

template <class T>
inline constexpr bool is_number_v =
    std::is_same_v<T, bool> || std::is_same_v<T, std::int32_t> ||
    std::is_same_v<T, std::int64_t> || std::is_same_v<T, std::uint32_t> ||
    std::is_same_v<T, std::uint64_t> || std::is_same_v<T, double> || std::is_same_v<T, float> ||
    rec::is_open_enum_v<T>;

// The wire type of one value (a single element for lists; the entry for maps).
template <class T>
constexpr WireType wire_of(rec::Wire flavour) {
  if constexpr (is_text_v<T> || is_message_v<T> || rec::is_map_v<T>) {
    return WireType::LengthDelimited;
  } else if constexpr (std::is_same_v<T, double>) {
    return WireType::Fixed64;
  } else if constexpr (std::is_same_v<T, float>) {
    return WireType::Fixed32;
  } else if constexpr (is_number_v<T>) {
    if (flavour == rec::Wire::Fixed || flavour == rec::Wire::SFixed) {
      return sizeof(T) == 8 ? WireType::Fixed64 : WireType::Fixed32;
    }
    return WireType::Varint;
  } else if constexpr (rec::is_optional_v<T>) {
    return wire_of<typename T::value_type>(flavour);
  } else if constexpr (rec::is_vector_v<T>) {
    using E = typename T::value_type;
    static_assert(is_text_v<E> || is_message_v<E>,
                  "repeated numbers would need the packed form, which no record uses");
    return wire_of<E>(flavour);
  } else {
    static_assert(sizeof(T) == 0, "no wire form for this member type");
  }
}

// A number's bits as they go on the wire (varint value or fixed pattern).
template <class T>
constexpr std::uint64_t number_bits(T v, rec::Wire flavour) {
  if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<std::uint64_t>(v);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? 1 : 0;
  } else if constexpr (rec::is_open_enum_v<T>) {
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v.value));
  } else if constexpr (std::is_signed_v<T>) {
    if (flavour == rec::Wire::SInt) return zigzag(v);
    if (flavour == rec::Wire::Fixed || flavour == rec::Wire::SFixed) {
      return static_cast<std::make_unsigned_t<T>>(v);
    }
    return static_cast<std::uint64_t>(static_cast<std::int64_t>(v));  // sign-extended
  } else {
    return v;
  }
}

// The number a wire value stands for (a varint's value or a fixed pattern).
template <class T>
constexpr T number_from_bits(std::uint64_t bits, rec::Wire flavour) {
  if constexpr (std::is_same_v<T, double>) {
    return std::bit_cast<double>(bits);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<float>(static_cast<std::uint32_t>(bits));
  } else if constexpr (std::is_same_v<T, bool>) {
    return bits != 0;
  } else if constexpr (rec::is_open_enum_v<T>) {
    return T{static_cast<std::int32_t>(static_cast<std::uint32_t>(bits))};
  } else if constexpr (std::is_signed_v<T>) {
    if (flavour == rec::Wire::SInt) return static_cast<T>(unzigzag(bits));
    return static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));  // low bits
  } else {
    return static_cast<T>(bits);
  }
}

// Whether a field of implicit presence holding `v` is left out.
template <class T>
constexpr bool is_default(const T& v) {
  if constexpr (is_text_v<T>) {
    if constexpr (std::is_same_v<T, rec::Bytes>) {
      return v.data.empty();
    } else {
      return v.empty();
    }
  } else if constexpr (is_number_v<T>) {
    return number_bits(v, rec::Wire::Default) == 0;
  } else if constexpr (rec::is_vector_v<T> || rec::is_map_v<T>) {
    return v.empty();
  } else {
    return false;  // optional fields are written when present; plain messages always
  }
}

inline std::string_view text_of(const std::string& s) { return s; }
inline std::string_view text_of(const rec::Bytes& b) { return b.data; }

}  // namespace qb::pb::detail
