// What every paging loop shares: the check on a reply's next-page token, and
// how a page's items join those of the pages before.
//
// A listing asks for page after page, each with the token the reply before
// gave. A server that answers with the very token it was just sent would be
// asked for the same page forever, the items piling up meanwhile; so the loop
// ends there, with this text as the reply's fault.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/debug_escape.hpp"

namespace qb::http {

// The fault of a reply to a page request sent with `sent` (none for the first
// page) whose next token is `next`, or nothing when the listing may go on.
inline std::optional<std::string> repeated_page_token(std::optional<std::string_view> sent,
                                                      std::string_view next) {
  if (!sent || next.empty() || *sent != next) return std::nullopt;
  return "the server repeated the page token " + text::debug_string(next) +
         " it was sent, so the listing would never end";
}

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
