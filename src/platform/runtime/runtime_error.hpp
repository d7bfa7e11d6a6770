// Why the module runtime could not serve: a runtime that could not be built,
// or a worker that could not get a thread.
#pragma once

#include <cstdint>
#include <string>

namespace qb::rt {

// `Io`: the operating system refused threads or descriptors (the call may
// succeed later). `Config`: the worker count variable is malformed (a fatal
// error of the program).
struct RuntimeError {
  enum class Kind : std::uint8_t { Io, Config };
  Kind kind;
  std::string message;
};

}  // namespace qb::rt
