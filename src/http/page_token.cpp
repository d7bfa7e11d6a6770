// The set of the page tokens a listing has sent.
#include "http/page_token.hpp"

#include "platform/hash/keyed_hash.hpp"
#include "platform/text/bounded.hpp"
#include "platform/text/debug_escape.hpp"

namespace qb::http {

std::optional<std::string> SentPageTokens::check(std::string_view next) {
  if (next.empty()) return std::nullopt;
  const std::uint64_t hash = hash::keyed(next);
  if (insert(hash == 0 ? 1 : hash)) return std::nullopt;
  return "the server repeated the page token " + text::debug_string(text::bounded(next)) +
         " it was sent, so the listing would never end";
}

bool SentPageTokens::insert(std::uint64_t hash) {
  if (2 * (count_ + 1) > slots_.size()) {
    // Doubled (from a size that fits a short listing) and filled again from
    // the kept hashes: no token is hashed twice.
    std::vector<std::uint64_t> old = std::exchange(
        slots_, std::vector<std::uint64_t>(slots_.empty() ? 8 : 2 * slots_.size(), 0));
    count_ = 0;
    for (const std::uint64_t h : old) {
      if (h != 0) insert(h);
    }
  }
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    if (slots_[i] == hash) return false;
    if (slots_[i] == 0) {
      slots_[i] = hash;
      ++count_;
      return true;
    }
  }
}

}  // namespace qb::http
