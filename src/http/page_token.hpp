// What every paging loop shares: the check on a reply's next-page token, and
// how a page's items join those of the pages before.
//
// A listing asks for page after page, each with the token the reply before
// gave. A server that answers with a token it was already sent in this
// listing (the one just sent, or one from pages back: "a", "b", "a", ...)
// would be asked for the same pages forever, the items piling up meanwhile;
// so the loop ends there, with the reply's fault. Fresh tokens may go on
// for ever: a listing sets no limit of its own on pages or items, and the
// call stays stoppable (every request polls the call's interrupter).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace qb::http {

// The tokens one listing has sent, each kept as its 64-bit hash under the
// process's secret: 16 to 32 bytes a page, whatever the length of the
// tokens, so that a server sending fresh tokens of a megabyte with empty
// pages costs no more memory per page than one sending short ones. The
// server cannot choose tokens whose hashes meet (it does not know the
// secret); two tokens share a hash by chance with odds of 2^-64 a pair, so
// a listing of a million pages is refused wrongly with odds below one in
// ten million.
class SentPageTokens {
 public:
  // The fault of a reply whose next token is `next` when this listing sent
  // it before, or nothing; then `next` counts as sent, the listing asking
  // for its page next. An empty token ends a listing: it is never a repeat.
  std::optional<std::string> check(std::string_view next);

 private:
  // Open addressing, a power of two at most half full; 0 marks a free slot.
  std::vector<std::uint64_t> slots_;
  std::size_t count_ = 0;

  // Adds `hash` (not 0); false when it was there.
  bool insert(std::uint64_t hash);
};

// Adds a page's items after those of the pages before. The first page is
// taken as it is: no record moves, and no second buffer holds them.
template <class T>
void append_page(std::vector<T>& items, std::vector<T>&& page) {
  if (items.empty()) {
    items = std::move(page);
  } else {
    items.insert(items.end(), std::make_move_iterator(page.begin()),
                 std::make_move_iterator(page.end()));
  }
}

}  // namespace qb::http
