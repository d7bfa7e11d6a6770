// Which process a value was made in, as fork() sees it.
#pragma once

namespace qb::rt {

// How many times this process's line of ancestors forked: a child sees a
// number that differs from the one its parent's state was made with. The
// first call starts the count, so a value made after it knows its process.
unsigned fork_generation() noexcept;

}  // namespace qb::rt
