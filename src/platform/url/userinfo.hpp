// A URL's user name and password: never sent and never shown. Requests go
// out without them (no Basic authorization behind the caller's back; the
// bearer token is the only credential), and every text that shows a URL
// (errors, debug texts, reprs) shows it without them: they are dropped, not
// masked, so a text shows exactly the URL that was requested.
#pragma once

#include <string>
#include <string_view>

#include "platform/url/url.hpp"

namespace qb::url {

// The URL without its user name and password ("http://u:p@h/" -> "http://h/").
Url without_userinfo(Url url);

// A text holding a URL (parsed or not, possibly inside a longer message)
// with the userinfo of every "scheme://userinfo@" authority removed.
std::string without_userinfo(std::string_view text);

}  // namespace qb::url
