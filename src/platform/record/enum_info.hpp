// Enum descriptions: the members of an open enum, each a number and a name.
//
//   struct RunState;   // tag type
//   template <> struct qb::rec::EnumInfo<RunState> {
//     static constexpr std::string_view name = "RunState";
//     static constexpr EnumMember members[] = {
//         {"STATE_UNSPECIFIED", 0}, {"STATE_RECEIVED", 1}, ...};
//   };
//
// Numbers may be sparse; a name is looked up only in its own enum.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/record/values.hpp"

namespace qb::rec {

struct EnumMember {
  std::string_view name;  // as written in JSON and as the Python member name
  std::int32_t number;
  std::string_view py = {};  // Python member name when it differs from `name`
  constexpr std::string_view py_name() const { return py.empty() ? name : py; }
};

template <class E>
struct EnumInfo;

template <class E>
constexpr std::span<const EnumMember> enum_members() {
  return EnumInfo<E>::members;
}

// The member named `name`, if any.
template <class E>
constexpr std::optional<std::int32_t> enum_number(std::string_view name) {
  for (const EnumMember& m : EnumInfo<E>::members) {
    if (m.name == name) return m.number;
  }
  return std::nullopt;
}

// The name of `number`, or nullopt for a number that names no member.
template <class E>
constexpr std::optional<std::string_view> enum_name(std::int32_t number) {
  for (const EnumMember& m : EnumInfo<E>::members) {
    if (m.number == number) return m.name;
  }
  return std::nullopt;
}

}  // namespace qb::rec
