// The hash of table keys taken from replies: SipHash-1-3 under a secret
// drawn at random once per process.
//
// A server chooses the keys of the maps it sends. Under a hash anyone can
// compute (std::hash has a fixed seed), it can choose keys that all land in
// one narrow window of a table's index and make every lookup walk all of
// them: quadratic time on a reply of a megabyte or two. Under a secret key
// it cannot know where its keys land. A forked child keeps its parent's
// secret, as CPython's dict does.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/hash/siphash.hpp"

namespace qb::hash {

// This process's secret, drawn from the kernel on first use.
const SipKey& process_key() noexcept;

// The hash of a table key under this process's secret.
std::uint64_t keyed(std::string_view key) noexcept;

}  // namespace qb::hash
