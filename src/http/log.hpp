// A logging facade: the transport emits events with a level, a target and a
// message; nothing receives them until the host installs a receiver (tests
// do). With no receiver, emitting costs one atomic load and no formatting.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

namespace qb::http::log {

enum class Level : std::uint8_t { Error, Warn, Info, Debug, Trace };

struct Event {
  Level level;
  std::string_view target;
  std::string_view message;
};

class Receiver {
 public:
  virtual ~Receiver() = default;
  // Called on the thread that emits; must be safe to call from many at once.
  virtual void receive(const Event& event) = 0;
};

// Installs `receiver` (null removes it) and returns the one it replaces.
std::shared_ptr<Receiver> set_receiver(std::shared_ptr<Receiver> receiver);

// The installed receiver, or null.
std::shared_ptr<Receiver> receiver();

}  // namespace qb::http::log
