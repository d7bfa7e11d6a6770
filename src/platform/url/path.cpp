// Path confinement (see path.hpp).
//
// C0 controls and space are encoded in a segment although the URL parser
// encodes them too (they are in its path percent-encode set): the parser
// first strips them from the ends of the whole reference and drops every tab
// and newline, so an argument ending in a space, or holding a tab inside "..",
// would otherwise change meaning. A resource name refuses them instead, as it
// cannot tell a slip from an attempt.
#include "platform/url/path.hpp"

#include <algorithm>
#include <format>

#include "platform/text/debug_escape.hpp"
#include "platform/text/hex.hpp"
#include "platform/text/percent.hpp"

namespace qb::url {
namespace {

bool is_control(char ch) {
  const auto c = static_cast<unsigned char>(ch);
  return c < 0x20 || c == 0x7F;
}

void append_encoded(std::string& out, std::string_view text, bool keep_slash) {
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool encode = c <= 0x20 || ch == '?' || ch == '#' ||
                        (!keep_slash && (ch == '/' || ch == '\\' || ch == '%'));
    if (encode) {
      out += '%';
      out += qb::text::kUpperHexDigits[c >> 4];
      out += qb::text::kUpperHexDigits[c & 0xF];
    } else {
      out += ch;
    }
  }
}

// "." or "..", once percent-decoded ("%2e", ".%2E", ...): what the parser, or
// a server that decodes before routing, resolves as a dot segment.
bool is_dot_segment(std::string_view decoded) { return decoded == "." || decoded == ".."; }

// Whether any "/"- or "\"-separated segment of the decoded name is a dot
// segment (the parser treats "\" as "/" in http and https URLs).
bool holds_dot_segment(std::string_view name) {
  const std::string decoded = qb::text::percent_decode(name);
  std::string_view rest = decoded;
  while (true) {
    const auto end = rest.find_first_of("/\\");
    if (is_dot_segment(rest.substr(0, end))) return true;
    if (end == std::string_view::npos) return false;
    rest.remove_prefix(end + 1);
  }
}

qb::text::Error refused_name(std::string_view name, std::string_view reason) {
  return {std::format("resource name {} holds {}", qb::text::debug_string(name), reason)};
}

}  // namespace

std::expected<std::string, qb::text::Error> encode_path_segment(std::string_view argument) {
  if (is_dot_segment(qb::text::percent_decode(argument))) {
    return std::unexpected(
        qb::text::Error{std::format("path argument `{}` is a dot segment", argument)});
  }
  std::string out;
  out.reserve(argument.size());
  append_encoded(out, argument, false);
  return out;
}

std::expected<std::string, qb::text::Error> encode_resource_name(std::string_view name) {
  if (std::ranges::any_of(name, is_control)) {
    return std::unexpected(refused_name(name, "a control character"));
  }
  if (holds_dot_segment(name)) return std::unexpected(refused_name(name, "a dot segment"));
  std::string out;
  out.reserve(name.size());
  append_encoded(out, name, true);
  return out;
}

}  // namespace qb::url
