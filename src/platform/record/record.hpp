// Record descriptions: each record type is described once, by a table of its
// fields, and every form the record takes (JSON, protobuf binary, Python
// class, debug text) is produced by generic code that walks that table.
//
//   struct Principal {
//     std::optional<std::string> organization_id;
//     std::string user_id;
//     qb::pb::UnknownFields unknown;
//   };
//   template <> struct qb::rec::Describe<Principal> {
//     static constexpr std::string_view name = "Principal";
//     static constexpr auto fields = std::tuple{
//         field("organization_id", &Principal::organization_id,
//               {.json = "organizationId", .json_alt = "organization_id", .number = 1}),
//         field("user_id", &Principal::user_id,
//               {.json = "userId", .json_alt = "user_id", .number = 2}),
//     };
//     static constexpr auto unknown = &Principal::unknown;   // optional
//     static constexpr RecordFlags flags = {};               // optional
//   };
//
// The member's C++ type says what the field is (text, data, number, enum,
// nested record, list, map, oneof; std::optional marks explicit presence,
// and an optional nested record is absent-equals-default under equality.hpp).
// The options add what the type cannot say: keys, field numbers, the scalar
// flavour on the wire, redaction in debug text.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/record/values.hpp"

namespace qb::rec {

// How an integer travels in the protobuf binary form when its C++ type allows
// several encodings. Default: the plain varint of the type (int32, int64,
// uint32, uint64; bool; enums), 64-bit for double and 32-bit for float.
enum class Wire : std::uint8_t { Default, SInt, Fixed, SFixed };

struct FieldOptions {
  std::string_view json = {};      // key written to JSON (and read); empty: the field's name
  std::string_view json_alt = {};  // a second key accepted on input only
  std::uint32_t number = 0;        // protobuf field number; 0: not in the binary form
  Wire wire = Wire::Default;
  bool redacted = false;           // printed as "[REDACTED]" in debug text
  std::string_view py = {};        // Python property/parameter name; empty: the field's name
};

template <class R, class M>
struct Field {
  using record_type = R;
  using member_type = M;
  std::string_view name;  // the schema's snake_case name
  M R::* member;
  FieldOptions opt;

  constexpr std::string_view json_key() const { return opt.json.empty() ? name : opt.json; }
  constexpr std::string_view py_name() const { return opt.py.empty() ? name : opt.py; }
  constexpr M& get(R& r) const { return r.*member; }
  constexpr const M& get(const R& r) const { return r.*member; }
};

template <class R, class M>
constexpr Field<R, M> field(std::string_view name, M R::* member, FieldOptions opt = {}) {
  return {name, member, opt};
}

// A oneof: a member of type std::variant<std::monostate, A, B, ...>, each
// alternative after the monostate being one member of the oneof, described
// in the same order by a OneofMember (its name, keys and field number).
struct OneofMember {
  std::string_view name;
  FieldOptions opt;
  std::string_view variant = {};  // the member's name in debug text; empty: `name`
  constexpr std::string_view json_key() const { return opt.json.empty() ? name : opt.json; }
  constexpr std::string_view py_name() const { return opt.py.empty() ? name : opt.py; }
  constexpr std::string_view variant_name() const { return variant.empty() ? name : variant; }
};

template <class R, class V, std::size_t N>
struct Oneof {
  using record_type = R;
  using member_type = V;
  std::string_view name;  // the oneof's own name, used in "multiple oneof fields set for '{}'"
  V R::* member;
  OneofMember members[N];

  constexpr V& get(R& r) const { return r.*member; }
  constexpr const V& get(const R& r) const { return r.*member; }
};

template <class R, class... A, class... M>
constexpr auto oneof(std::string_view name, std::variant<std::monostate, A...> R::* member,
                     M... members) {
  static_assert(sizeof...(A) == sizeof...(M), "one OneofMember per alternative");
  return Oneof<R, std::variant<std::monostate, A...>, sizeof...(A)>{name, member, {members...}};
}

// Per-record departures from the common rules of a service's JSON.
struct RecordFlags {
  bool json_array_form = true;         // the record may also be read from a JSON array
  bool json_duplicate_last_wins = false;  // a repeated key replaces instead of failing
  bool json_array_all_fields = false;  // the array form must give every field, not just a prefix
};

// Specialised once per record type (see the example above).
template <class R>
struct Describe;

template <class T>
concept Record = requires {
  { Describe<T>::name } -> std::convertible_to<std::string_view>;
  Describe<T>::fields;
};

template <Record R>
constexpr RecordFlags record_flags() {
  if constexpr (requires { Describe<R>::flags; }) {
    return Describe<R>::flags;
  } else {
    return {};
  }
}

// Calls f(descriptor) for every field and oneof of R, in declaration order.
template <Record R, class F>
constexpr void for_each_field(F&& f) {
  std::apply([&](const auto&... d) { (f(d), ...); }, Describe<R>::fields);
}

// Whether R keeps the unknown fields of its binary form (Describe<R>::unknown,
// a pointer to its qb::pb::UnknownFields member).
template <Record R>
inline constexpr bool has_unknown_v = requires { Describe<R>::unknown; };

template <class D>
inline constexpr bool is_oneof_v = false;
template <class R, class V, std::size_t N>
inline constexpr bool is_oneof_v<Oneof<R, V, N>> = true;

template <Record R>
inline constexpr std::size_t field_count_v = std::tuple_size_v<decltype(Describe<R>::fields)>;

// Type traits over member types, shared by every form.
template <class T> inline constexpr bool is_optional_v = false;
template <class T> inline constexpr bool is_optional_v<std::optional<T>> = true;
template <class T> inline constexpr bool is_vector_v = false;
template <class T> inline constexpr bool is_vector_v<std::vector<T>> = true;
template <class T> inline constexpr bool is_map_v = false;
template <class V> inline constexpr bool is_map_v<Map<V>> = true;
template <class T> inline constexpr bool is_box_v = false;
template <class T> inline constexpr bool is_box_v<Box<T>> = true;
template <class T> inline constexpr bool is_open_enum_v = false;
template <class E> inline constexpr bool is_open_enum_v<OpenEnum<E>> = true;

}  // namespace qb::rec
