// Dropping a URL's userinfo, from a parsed URL and from plain text.
#include "platform/url/userinfo.hpp"

namespace qb::url {

std::string without_userinfo(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (;;) {
    const std::size_t scheme_end = text.find("://");
    if (scheme_end == std::string_view::npos) break;
    const std::size_t authority = scheme_end + 3;
    out.append(text.substr(0, authority));
    text.remove_prefix(authority);
    // The authority ends at the path, query or fragment (or at a space or a
    // quote of the surrounding message); its last "@" ends the userinfo.
    const std::size_t end = text.find_first_of("/?#\\ \t\r\n\"'()<>");
    const std::string_view host_part = text.substr(0, end);
    const std::size_t at = host_part.rfind('@');
    if (at != std::string_view::npos) text.remove_prefix(at + 1);
  }
  out.append(text);
  return out;
}

}  // namespace qb::url
