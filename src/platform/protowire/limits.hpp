// What one decode call may spend, and the points where the services' rules
// for nested messages differ.
//
// The budgets are shared by everything one decode call reads: the message
// and every message, group and element inside it.
#pragma once

#include <cstdint>

#include "platform/memory/budget.hpp"

namespace qb::pb {

struct DecodeLimits {
  std::uint32_t depth = 100;                    // nested messages and groups below the top
  std::uint64_t unknown_fields = 1'000'000;     // kept unknown fields, group members included
  std::uint64_t element_memory = 32ull << 20;   // bytes charged for list elements and map entries
  // The memory budget of the reply the decoded value belongs to, shared by
  // every message of a stream collected into one result; none: the decode
  // call has a budget of its own.
  mem::Budget* memory = nullptr;
};

// The order in which a nested message's checks are made, which decides the
// error reported when several apply.
enum class NestedOrder : std::uint8_t {
  // A list element is charged first, then the depth is checked, then the
  // length read (and refused at 2 GiB or more).
  DepthFirst,
  // The length is read first, then the depth checked, then a list element
  // charged; the transport bounds message sizes, so no 2 GiB test.
  LengthFirst,
};

struct DecodeRules {
  NestedOrder nested = NestedOrder::DepthFirst;
};

inline constexpr DecodeRules kControlPlaneRules{NestedOrder::DepthFirst};
inline constexpr DecodeRules kFileServiceRules{NestedOrder::LengthFirst};

}  // namespace qb::pb
