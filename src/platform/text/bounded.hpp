// Texts that repeat what a remote server chose: a page token inside a URL,
// a header value, the server's own error message, a string of a reply that
// could not be read. Errors keep them and show them to people, and the
// server chooses their length too, up to a whole reply; so an error keeps at
// most the first MiB of each such text and says how much it left out. A
// text within the limit is kept exactly as it is.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace qb::text {

inline constexpr std::size_t kServerTextLimit = std::size_t{1} << 20;

// Appends "... ({n} more bytes)" ("byte" for one): how a cut text ends.
void append_cut_note(std::string& out, std::size_t left_out);

// `text` within `limit` bytes: as it is. Past it: its first `limit` bytes at
// most (a UTF-8 sequence that straddles the limit is left out whole), then
// the cut note.
std::string bounded(std::string_view text, std::size_t limit = kServerTextLimit);
// The same in place; a cut text gives its storage back.
void bound(std::string& text, std::size_t limit = kServerTextLimit);

}  // namespace qb::text
