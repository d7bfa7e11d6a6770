// What an error keeps of a reply body. An error reply is read whole, up to
// the reply cap like any reply that is decoded, but an error carries its
// body as text for people (and the Python message built from it): at most
// the first MiB of the body is kept, so a huge or hostile error reply costs
// little more than its read, like any other text a server chose
// (platform/text/bounded.hpp). A body within the limit gives the same text
// as it always did.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/text/bounded.hpp"

namespace qb::http {

inline constexpr std::size_t kErrorBodyTextLimit = text::kServerTextLimit;

// `bytes` as the text an error keeps: decoded as UTF-8 with each invalid
// sequence replaced by U+FFFD. Past the limit, only the bytes before it (a
// sequence that straddles it is left out whole), then
// "... ({n} more bytes)" with the count of bytes left out.
std::string error_body_text(std::string_view bytes);
// The same for bytes the caller gives up: valid UTF-8 within the limit is
// moved into the text, not copied.
std::string error_body_text(std::string&& bytes);

}  // namespace qb::http
