// Encoding records in the binary form from their field tables, in two passes.
//
// The size pass walks the record in field-number order (which may differ
// from the table's declaration order), adds up what each written field
// takes, and for every nested message occurrence reserves a slot of the
// NestedSizeCache before measuring the message (so slots are in pre-order)
// and stores its length there. The write pass walks the same way, takes each
// nested length from the cache and writes into a buffer that the size pass
// sized exactly. A record's unknown fields follow its known fields. Maps are
// visited in their own iteration order, the same in both passes.
//
// Written when: a field of implicit presence when it differs from its default;
// an optional field or a nested message whenever present; each element of a
// list; each entry of a map (key 1 and value 2, both always written); the set
// member of a oneof.
//
//   auto bytes = pb::encode(call);                  // fresh cache, size, refuse >= 2 GiB, write
//   pb::NestedSizeCache cache;                      // or step by step:
//   std::uint32_t n = pb::encoded_len(call, cache);
//   pb::encode_into(call, cache, n, out);           // appends exactly n bytes
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <expected>
#include <limits>
#include <string>
#include <utility>
#include <variant>

#include "platform/protowire/error.hpp"
#include "platform/protowire/field_kinds.hpp"
#include "platform/protowire/size_cache.hpp"
#include "platform/protowire/unknown_codec.hpp"
#include "platform/protowire/wire.hpp"
#include "platform/record/record.hpp"

namespace qb::pb {

namespace detail {

inline constexpr std::uint64_t kSaturated = std::numeric_limits<std::uint32_t>::max();

inline std::uint32_t saturate(std::uint64_t n) {
  return static_cast<std::uint32_t>(std::min(n, kSaturated));
}

template <class R>
std::uint64_t body_size(const R& r, NestedSizeCache& cache);
template <class R>
std::uint8_t* write_body(std::uint8_t* p, const R& r, NestedSizeCache& cache);

// The bytes of one value after its tag (length prefix included).
template <class T>
std::uint64_t value_size(const T& v, rec::Wire flavour, NestedSizeCache& cache) {
  if constexpr (is_text_v<T>) {
    std::size_t n = text_of(v).size();
    return varint_size(n) + n;
  } else if constexpr (is_message_v<T>) {
    std::uint32_t slot = cache.reserve();
    std::uint32_t n = saturate(body_size(unbox(v), cache));
    cache.set(slot, n);
    return varint_size(n) + std::uint64_t{n};
  } else {
    switch (wire_of<T>(flavour)) {
      case WireType::Fixed64: return 8;
      case WireType::Fixed32: return 4;
      default: return varint_size(number_bits(v, flavour));
    }
  }
}

template <class T>
std::uint8_t* write_value(std::uint8_t* p, const T& v, rec::Wire flavour, NestedSizeCache& cache) {
  if constexpr (is_text_v<T>) {
    std::string_view s = text_of(v);
    p = put_varint(p, s.size());
    return put_bytes(p, s.data(), s.size());
  } else if constexpr (is_message_v<T>) {
    p = put_varint(p, cache.next());
    return write_body(p, unbox(v), cache);
  } else {
    std::uint64_t bits = number_bits(v, flavour);
    switch (wire_of<T>(flavour)) {
      case WireType::Fixed64: return put_fixed64(p, bits);
      case WireType::Fixed32: return put_fixed32(p, static_cast<std::uint32_t>(bits));
      default: return put_varint(p, bits);
    }
  }
}

// A map entry's body: key (field 1) and value (field 2). The value's size is
// taken from `value_bytes`, which the caller measured or read from the cache.
inline std::uint64_t entry_size(std::size_t key_length, std::uint64_t value_bytes) {
  return 1 + varint_size(key_length) + key_length + 1 + value_bytes;
}

// The value bytes of a map value in the write pass, from the cache for a
// message (without consuming its slot).
template <class V>
std::uint64_t entry_value_size_again(const V& v, rec::Wire flavour, NestedSizeCache& cache) {
  if constexpr (is_message_v<V>) {
    std::uint32_t n = cache.peek();
    return varint_size(n) + std::uint64_t{n};
  } else {
    return value_size(v, flavour, cache);  // takes no slot
  }
}

template <class T>
std::uint64_t field_size(std::uint32_t number, const T& v, rec::Wire flavour,
                         NestedSizeCache& cache) {
  const std::uint64_t tag = tag_size(number);
  if constexpr (rec::is_optional_v<T>) {
    return v ? tag + value_size(*v, flavour, cache) : 0;
  } else if constexpr (rec::is_vector_v<T>) {
    std::uint64_t total = 0;
    for (const auto& item : v) total += tag + value_size(item, flavour, cache);
    return total;
  } else if constexpr (rec::is_map_v<T>) {
    std::uint64_t total = 0;
    for (const auto& [key, item] : v) {
      std::uint64_t entry = entry_size(key.size(), value_size(item, flavour, cache));
      total += tag + varint_size(entry) + entry;
    }
    return total;
  } else {
    return is_default(v) ? 0 : tag + value_size(v, flavour, cache);
  }
}

template <class T>
std::uint8_t* write_field(std::uint8_t* p, std::uint32_t number, const T& v, rec::Wire flavour,
                          NestedSizeCache& cache) {
  if constexpr (rec::is_optional_v<T>) {
    if (!v) return p;
    p = put_varint(p, make_tag(number, wire_of<T>(flavour)));
    return write_value(p, *v, flavour, cache);
  } else if constexpr (rec::is_vector_v<T>) {
    const std::uint32_t tag = make_tag(number, wire_of<T>(flavour));
    for (const auto& item : v) {
      p = put_varint(p, tag);
      p = write_value(p, item, flavour, cache);
    }
    return p;
  } else if constexpr (rec::is_map_v<T>) {
    using V = typename T::mapped_type;
    const std::uint32_t tag = make_tag(number, WireType::LengthDelimited);
    for (const auto& [key, item] : v) {
      p = put_varint(p, tag);
      p = put_varint(p, entry_size(key.size(), entry_value_size_again(item, flavour, cache)));
      p = put_varint(p, make_tag(1, WireType::LengthDelimited));
      p = write_value(p, key, flavour, cache);
      p = put_varint(p, make_tag(2, wire_of<V>(flavour)));
      p = write_value(p, item, flavour, cache);
    }
    return p;
  } else {
    if (is_default(v)) return p;
    p = put_varint(p, make_tag(number, wire_of<T>(flavour)));
    return write_value(p, v, flavour, cache);
  }
}

// The table's fields ordered by field number (a oneof by its lowest member
// number): the order of the binary form, which may differ from the
// declaration order of the table.
template <class R>
struct WireOrder {
  static constexpr std::size_t count = rec::field_count_v<R>;
  static constexpr std::array<std::size_t, count> order = [] {
    std::array<std::uint32_t, count> numbers{};
    std::size_t k = 0;
    rec::for_each_field<R>([&](const auto& d) {
      std::uint32_t n = 0;
      if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
        n = d.members[0].opt.number;
        for (const auto& m : d.members) n = m.opt.number < n ? m.opt.number : n;
      } else {
        n = d.opt.number;
      }
      numbers[k++] = n;
    });
    std::array<std::size_t, count> out{};
    for (std::size_t i = 0; i < count; ++i) out[i] = i;
    for (std::size_t i = 1; i < count; ++i) {  // insertion sort, stable
      for (std::size_t j = i; j > 0 && numbers[out[j - 1]] > numbers[out[j]]; --j) {
        std::swap(out[j - 1], out[j]);
      }
    }
    return out;
  }();
};

// Calls f(descriptor) for every field and oneof of R in field-number order.
template <class R, class F>
constexpr void for_each_field_by_number(F&& f) {
  [&]<std::size_t... K>(std::index_sequence<K...>) {
    (f(std::get<WireOrder<R>::order[K]>(rec::Describe<R>::fields)), ...);
  }(std::make_index_sequence<WireOrder<R>::count>{});
}

template <class R>
std::uint64_t body_size(const R& r, NestedSizeCache& cache) {
  std::uint64_t total = 0;
  for_each_field_by_number<R>([&](const auto& d) {
    using D = std::remove_cvref_t<decltype(d)>;
    if constexpr (rec::is_oneof_v<D>) {
      const auto& held = d.get(r);
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        ((held.index() == A + 1
              ? (void)(total += tag_size(d.members[A].opt.number) +
                                value_size(std::get<A + 1>(held), d.members[A].opt.wire, cache))
              : void()),
         ...);
      }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
    } else {
      total += field_size(d.opt.number, d.get(r), d.opt.wire, cache);
    }
  });
  if constexpr (rec::has_unknown_v<R>) total += unknown_fields_size(r.*rec::Describe<R>::unknown);
  return std::min(total, kSaturated);
}

template <class R>
std::uint8_t* write_body(std::uint8_t* p, const R& r, NestedSizeCache& cache) {
  for_each_field_by_number<R>([&](const auto& d) {
    using D = std::remove_cvref_t<decltype(d)>;
    if constexpr (rec::is_oneof_v<D>) {
      const auto& held = d.get(r);
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        auto member = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
          using M = std::variant_alternative_t<I + 1, typename D::member_type>;
          const rec::FieldOptions& opt = d.members[I].opt;
          p = put_varint(p, make_tag(opt.number, wire_of<M>(opt.wire)));
          p = write_value(p, std::get<I + 1>(held), opt.wire, cache);
        };
        ((held.index() == A + 1 ? member(std::integral_constant<std::size_t, A>{}) : void()), ...);
      }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
    } else {
      p = write_field(p, d.opt.number, d.get(r), d.opt.wire, cache);
    }
  });
  if constexpr (rec::has_unknown_v<R>) p = write_unknown_fields(p, r.*rec::Describe<R>::unknown);
  return p;
}

}  // namespace detail

// A record whose every field (and oneof member) has a field number.
template <class R>
concept WireRecord = rec::Record<R> && [] {
  bool all = true;
  rec::for_each_field<R>([&](const auto& d) {
    if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
      for (const auto& m : d.members) all = all && m.opt.number != 0;
    } else {
      all = all && d.opt.number != 0;
    }
  });
  return all;
}();

// The size pass: the record's body length (no outer tag or length), saturated
// at 4294967295; fills `cache` for the write pass.
template <WireRecord R>
std::uint32_t encoded_len(const R& record, NestedSizeCache& cache) {
  return detail::saturate(detail::body_size(record, cache));
}

// The write pass: appends the record's `length` bytes, as the size pass over
// the same unchanged record measured them into `cache`. Only for a length
// below 2 GiB (encode refuses the rest), where no nested length saturates.
template <WireRecord R>
void encode_into(const R& record, NestedSizeCache& cache, std::uint32_t length, std::string& out) {
  std::size_t start = out.size();
  out.resize_and_overwrite(start + length, [&](char* buf, std::size_t n) {
    detail::write_body(reinterpret_cast<std::uint8_t*>(buf) + start, record, cache);
    return n;
  });
}

// The whole encode: refuses a message of 2 GiB or more before writing anything.
template <WireRecord R>
std::expected<std::string, EncodeError> encode(const R& record) {
  NestedSizeCache cache;
  std::uint32_t length = encoded_len(record, cache);
  if (length >= kMaxMessageLength) return std::unexpected(EncodeError{length});
  std::string out;
  encode_into(record, cache, length, out);
  return out;
}

}  // namespace qb::pb
