// Decoding records from the binary form, driven by their field tables.
//
// Each record gets a table indexed by field number: the wire type the field
// must arrive with and the function that reads it. A known field with another
// wire type fails (a known field is never kept as unknown; packed lists are
// not accepted); a number the table does not know is read as an unknown field
// and kept in the record's store. The last occurrence of a scalar wins; a
// nested message met again is merged into the one already there; each list
// element is appended; each map entry inserted, replacing an equal key.
//
//   auto call = pb::decode<Call>(bytes);                      // control-plane rules
//   auto meta = pb::decode<FileMetadata>(bytes, limits, pb::kFileServiceRules);
//
// A failed decode returns only the error: nothing of the record survives.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/protowire/decoder.hpp"
#include "platform/protowire/encode.hpp"
#include "platform/protowire/error.hpp"
#include "platform/protowire/field_kinds.hpp"
#include "platform/protowire/limits.hpp"
#include "platform/record/record.hpp"

namespace qb::pb {

namespace detail {

template <class R>
bool merge_body(Decoder& d, R& r, std::uint32_t depth);

// The record a boxed value of type T is about to allocate, charged first.
template <class T>
bool charge_box(Decoder& d) {
  if constexpr (rec::is_box_v<T>) {
    return d.charge_memory(sizeof(unbox_t<T>));
  } else {
    return true;
  }
}

// A nested message into `into` (merged). `depth` is the nesting left to the
// message that holds the field; `element` the memory charge of a list
// element (0 for a singular field).
template <class M>
bool read_message(Decoder& d, M& into, std::uint32_t depth, std::size_t element) {
  std::uint64_t n = 0;
  if (d.rules().nested == NestedOrder::DepthFirst) {
    if (element != 0 && !d.charge(element)) return false;
    if (depth == 0) return d.fail(DecodeErrorKind::RecursionLimit);
    if (!d.read_varint(n)) return false;
    if (n >= kMaxMessageLength) return d.fail(DecodeErrorKind::MessageTooLarge);
    if (n > d.remaining()) return d.fail(DecodeErrorKind::UnexpectedEnd);
  } else {
    if (!d.read_length(n)) return false;
    if (depth == 0) return d.fail(DecodeErrorKind::RecursionLimit);
    if (element != 0 && !d.charge(element)) return false;
  }
  const std::uint8_t* outer = d.enter(n);
  bool ok = merge_body(d, into, depth - 1);
  d.leave(outer);
  return ok;
}

template <class T>
bool read_number(Decoder& d, T& out, rec::Wire flavour, WireType wire) {
  std::uint64_t bits = 0;
  bool ok = wire == WireType::Varint ? d.read_varint(bits) : d.read_fixed(bits, wire);
  if (ok) out = number_from_bits<T>(bits, flavour);
  return ok;
}

inline bool mismatch(Decoder& d, std::uint32_t number, WireType expected, WireType got) {
  return d.fail(DecodeError{DecodeErrorKind::WireTypeMismatch, number,
                            static_cast<std::uint32_t>(expected), static_cast<std::uint32_t>(got)});
}

// One value of a singular kind (text, message or number), replacing or
// merging into `out`.
template <class T>
bool read_single(Decoder& d, T& out, rec::Wire flavour, WireType wire, std::uint32_t depth) {
  if constexpr (is_text_v<T>) {
    if constexpr (std::is_same_v<T, rec::Bytes>) {
      return d.read_text(out.data, false);
    } else {
      return d.read_text(out, true);
    }
  } else if constexpr (is_message_v<T>) {
    return read_message(d, unbox(out), depth, 0);
  } else {
    return read_number(d, out, flavour, wire);
  }
}

template <class V>
bool read_entry(Decoder& d, rec::Map<V>& map, rec::Wire flavour, std::uint32_t depth) {
  std::uint64_t n = 0;
  if (!d.read_length(n)) return false;
  if (!d.charge(sizeof(std::string) + sizeof(V))) return false;
  if (!d.charge_memory(rec::Map<V>::most_bytes_per_entry()) || !charge_box<V>(d)) return false;
  const std::uint8_t* outer = d.enter(n);
  std::string key;
  V value{};
  const WireType value_wire = wire_of<V>(flavour);
  bool ok = true;
  while (ok && !d.at_end()) {
    std::uint32_t number = 0;
    WireType wire{};
    ok = d.read_tag(number, wire);
    if (!ok) break;
    if (number == 1) {
      ok = wire == WireType::LengthDelimited ? d.read_text(key, true)
                                             : mismatch(d, 1, WireType::LengthDelimited, wire);
    } else if (number == 2) {
      ok = wire == value_wire ? read_single(d, value, flavour, wire, depth)
                              : mismatch(d, 2, value_wire, wire);
    } else {
      ok = d.read_unknown(number, wire, depth, nullptr);  // skipped, not kept
    }
  }
  d.leave(outer);
  if (ok) map.insert_or_assign(std::move(key), std::move(value));
  return ok;
}

// A plain field (singular, optional, list or map) of type T.
template <class T>
bool read_field(Decoder& d, T& out, rec::Wire flavour, WireType wire, std::uint32_t depth) {
  if constexpr (rec::is_optional_v<T>) {
    if (!out) {
      if (!charge_box<typename T::value_type>(d)) return false;
      out.emplace();
    }
    return read_single(d, *out, flavour, wire, depth);
  } else if constexpr (rec::is_vector_v<T>) {
    using E = typename T::value_type;
    if (!charge_box<E>(d)) return false;
    E item{};
    if constexpr (is_message_v<E>) {
      if (!read_message(d, unbox(item), depth, sizeof(E))) return false;
    } else {
      if (!read_single(d, item, flavour, wire, depth) || !d.charge(sizeof(E))) return false;
    }
    if (!d.make_room(out)) return false;
    out.push_back(std::move(item));
    return true;
  } else if constexpr (rec::is_map_v<T>) {
    return read_entry(d, out, flavour, depth);
  } else {
    return read_single(d, out, flavour, wire, depth);
  }
}

template <class R, std::size_t I>
bool read_table_field(Decoder& d, R& r, WireType wire, std::uint32_t depth) {
  const auto& desc = std::get<I>(rec::Describe<R>::fields);
  return read_field(d, desc.get(r), desc.opt.wire, wire, depth);
}

// A oneof member: merged into the member already held, otherwise read into a
// fresh value that replaces whatever the oneof held.
template <class R, std::size_t I, std::size_t A>
bool read_table_member(Decoder& d, R& r, WireType wire, std::uint32_t depth) {
  const auto& desc = std::get<I>(rec::Describe<R>::fields);
  auto& held = desc.get(r);
  using M = std::variant_alternative_t<A + 1, std::remove_cvref_t<decltype(held)>>;
  if constexpr (is_message_v<M>) {
    if (held.index() == A + 1) return read_message(d, unbox(std::get<A + 1>(held)), depth, 0);
  }
  if (!charge_box<M>(d)) return false;
  M fresh{};
  if (!read_single(d, fresh, desc.members[A].opt.wire, wire, depth)) return false;
  held.template emplace<A + 1>(std::move(fresh));
  return true;
}

template <class R>
struct DecodeTable {
  using Fn = bool (*)(Decoder&, R&, WireType, std::uint32_t);
  struct Entry {
    Fn fn = nullptr;
    WireType wire = WireType::Varint;
  };
  using Fields = std::remove_cvref_t<decltype(rec::Describe<R>::fields)>;

  static constexpr std::uint32_t max_number = [] {
    std::uint32_t top = 0;
    rec::for_each_field<R>([&](const auto& d) {
      if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
        for (const auto& m : d.members) top = m.opt.number > top ? m.opt.number : top;
      } else {
        top = d.opt.number > top ? d.opt.number : top;
      }
    });
    return top;
  }();
  static_assert(max_number <= 4096, "field numbers index a dense table");

  static constexpr bool numbers_unique = [] {
    std::array<bool, max_number + 1> used{};
    bool unique = true;
    auto mark = [&](std::uint32_t n) {
      unique = unique && !used[n];
      used[n] = true;
    };
    rec::for_each_field<R>([&](const auto& d) {
      if constexpr (rec::is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
        for (const auto& m : d.members) mark(m.opt.number);
      } else {
        mark(d.opt.number);
      }
    });
    return unique;
  }();
  static_assert(numbers_unique, "two fields of one record share a field number");

  template <std::size_t I>
  static constexpr void add(std::array<Entry, max_number + 1>& table) {
    using D = std::tuple_element_t<I, Fields>;
    constexpr const D& desc = std::get<I>(rec::Describe<R>::fields);
    if constexpr (rec::is_oneof_v<D>) {
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        ((table[desc.members[A].opt.number] =
              Entry{&read_table_member<R, I, A>,
                    wire_of<std::variant_alternative_t<A + 1, typename D::member_type>>(
                        desc.members[A].opt.wire)}),
         ...);
      }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
    } else {
      table[desc.opt.number] =
          Entry{&read_table_field<R, I>, wire_of<typename D::member_type>(desc.opt.wire)};
    }
  }

  static constexpr std::array<Entry, max_number + 1> entries = [] {
    std::array<Entry, max_number + 1> out{};
    [&]<std::size_t... I>(std::index_sequence<I...>) {
      (add<I>(out), ...);
    }(std::make_index_sequence<std::tuple_size_v<Fields>>{});
    return out;
  }();
};

template <class R>
bool merge_body(Decoder& d, R& r, std::uint32_t depth) {
  using Table = DecodeTable<R>;
  while (!d.at_end()) {
    std::uint32_t number = 0;
    WireType wire{};
    if (!d.read_tag(number, wire)) return false;
    if (number <= Table::max_number) {
      const typename Table::Entry& e = Table::entries[number];
      if (e.fn != nullptr) {
        if (wire != e.wire) return mismatch(d, number, e.wire, wire);
        if (!e.fn(d, r, wire, depth)) return false;
        continue;
      }
    }
    UnknownFields* store = nullptr;
    if constexpr (rec::has_unknown_v<R>) store = &(r.*rec::Describe<R>::unknown);
    if (!d.read_unknown(number, wire, depth, store)) return false;
  }
  return true;
}

}  // namespace detail

// Merges the fields of `bytes` into `record`, under fresh limits. On failure
// `record` is left partly changed: callers that need all-or-nothing use decode.
template <WireRecord R>
std::expected<void, DecodeError> merge(std::string_view bytes, R& record, DecodeLimits limits = {},
                                       DecodeRules rules = kControlPlaneRules) {
  Decoder d(bytes, limits, rules);
  if (!detail::merge_body(d, record, limits.depth)) return std::unexpected(d.take_error());
  return {};
}

// A new record from the default, or the first error.
template <WireRecord R>
std::expected<R, DecodeError> decode(std::string_view bytes, DecodeLimits limits = {},
                                     DecodeRules rules = kControlPlaneRules) {
  R out{};
  if (auto merged = merge(bytes, out, limits, rules); !merged) {
    return std::unexpected(merged.error());
  }
  return out;
}

}  // namespace qb::pb
