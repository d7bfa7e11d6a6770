// The process's hashing secret.
#include "platform/hash/keyed_hash.hpp"

#include <sys/random.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstddef>

namespace qb::hash {
namespace {

SipKey draw_key() noexcept {
  SipKey key{};
  auto* bytes = reinterpret_cast<unsigned char*>(key.data());
  std::size_t got = 0;
  while (got < sizeof key) {
    const ssize_t n = ::getrandom(bytes + got, sizeof key - got, 0);
    if (n > 0) {
      got += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EINTR) {
      break;
    }
  }
  if (got == sizeof key) return key;
  // A kernel without getrandom (older than 3.17): a secret that differs
  // between processes and runs is still far better than none.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  const auto wall = std::chrono::system_clock::now().time_since_epoch().count();
  key[0] ^= static_cast<std::uint64_t>(now) ^ (static_cast<std::uint64_t>(::getpid()) << 32);
  key[1] ^= static_cast<std::uint64_t>(wall) ^ reinterpret_cast<std::uintptr_t>(&key);
  return key;
}

}  // namespace

const SipKey& process_key() noexcept {
  static const SipKey key = draw_key();
  return key;
}

std::uint64_t keyed(std::string_view key) noexcept { return siphash13(process_key(), key); }

}  // namespace qb::hash
