// The size and the bytes of a record's unknown fields, written back after
// its known fields exactly as they were read (tag, then value; a group as
// its start tag, its fields and its end tag).
#pragma once

#include <cstdint>

#include "platform/protowire/unknown_fields.hpp"

namespace qb::pb {

std::uint64_t unknown_fields_size(const UnknownFields& fields) noexcept;
std::uint8_t* write_unknown_fields(std::uint8_t* p, const UnknownFields& fields) noexcept;

}  // namespace qb::pb
