// The unknown-field store: fields that a binary decoder met but its record
// does not describe, kept in arrival order so that a record read from the
// wire and written again carries them on (after its known fields).
//
// Plain data only, so that any record header can hold a store without
// depending on the codec. Copying copies everything; == compares number,
// kind and value entry by entry, groups recursively.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qb::pb {

// The wire types an unknown field can be kept as (their wire numbers).
enum class UnknownKind : std::uint8_t {
  Varint = 0,
  Fixed64 = 1,
  LengthDelimited = 2,
  Group = 3,
  Fixed32 = 5,
};

struct UnknownField;

struct UnknownFields {
  std::vector<UnknownField> fields;

  bool empty() const noexcept { return fields.empty(); }
  friend bool operator==(const UnknownFields&, const UnknownFields&) = default;
};

struct UnknownField {
  std::uint32_t number = 0;
  UnknownKind kind = UnknownKind::Varint;
  std::uint64_t scalar = 0;  // varint, fixed64 and fixed32 values
  std::string bytes;         // a length-delimited value
  UnknownFields group;       // the fields inside a group

  friend bool operator==(const UnknownField&, const UnknownField&) = default;
};

}  // namespace qb::pb
