// Path confinement (see path.hpp).
//
// C0 controls and space are encoded here although the URL parser encodes
// them too (they are in its path percent-encode set): the parser first
// strips them from the ends of the whole reference and drops every tab and
// newline, so an argument ending in a space, or holding a tab inside "..",
// would otherwise change meaning.
#include "platform/url/path.hpp"

#include <algorithm>
#include <format>

#include "platform/text/hex.hpp"

namespace qb::url {
namespace {

void append_encoded(std::string& out, std::string_view text, bool keep_slash) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool encode =
        c <= 0x20 || ch == '?' || ch == '#' || (!keep_slash && (ch == '/' || ch == '\\'));
    if (encode) {
      out += '%';
      out += qb::text::kUpperHexDigits[c >> 4];
      out += qb::text::kUpperHexDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
}

// "." or "%2e" alone, or two of them: what the parser resolves as a dot
// segment.
bool is_dot_segment(std::string_view segment) {
  const auto take_dot = [&segment] {
    if (segment.starts_with('.')) {
      segment.remove_prefix(1);
      return true;
    }
    if (segment.size() >= 3 && segment[0] == '%' && segment[1] == '2' &&
        (segment[2] | 0x20) == 'e') {
      segment.remove_prefix(3);
      return true;
    }
    return false;
  };
  if (!take_dot()) return false;
  if (segment.empty()) return true;
  return take_dot() && segment.empty();
}

}  // namespace

std::expected<std::string, qb::text::Error> encode_path_segment(std::string_view argument) {
  if (is_dot_segment(argument)) {
    return std::unexpected(
        qb::text::Error{std::format("path argument `{}` is a dot segment", argument)});
  }
  std::string out;
  out.reserve(argument.size());
  append_encoded(out, argument, false);
  return out;
}

std::string encode_resource_name(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  append_encoded(out, name, true);
  return out;
}

}  // namespace qb::url
