// Debug escaping (see debug_escape.hpp).
#include "platform/text/debug_escape.hpp"

#include <cstdint>

#include "platform/text/hex.hpp"
#include "platform/text/unicode_tables.hpp"
#include "platform/text/utf8.hpp"

namespace qb::text {
namespace {

void append_unicode_escape(std::string& out, char32_t cp) {
  out += "\\u{";
  int shift = 20;
  while (shift > 0 && ((cp >> shift) & 0xF) == 0) shift -= 4;
  for (; shift >= 0; shift -= 4) out += kLowerHexDigits[(cp >> shift) & 0xF];
  out += '}';
}

// Appends the escaped form of one character; `quote` is the delimiter that
// needs a backslash.
void append_escaped(std::string& out, char32_t cp, char quote) {
  // Named escapes come first, so these characters never reach the printability test below.
  switch (cp) {
    case U'\\':
      out += "\\\\";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  // The quote is printable ASCII, so it is tested before the printability rule, which would
  // otherwise pass it through unescaped.
  if (cp == static_cast<char32_t>(quote)) {
    out += '\\';
    out += quote;
  } else if (cp < 0x80 ? (cp < 0x20 || cp == 0x7F)
                       : (is_grapheme_extend(cp) || !is_printable(cp))) {
    // ASCII is judged by range alone (C0 controls and DEL); other characters are judged by the
    // tables. A grapheme-extending character is escaped even when it is printable.
    append_unicode_escape(out, cp);
  } else {
    append_utf8(out, cp);
  }
}

}  // namespace

void append_debug_string(std::string& out, std::string_view utf8) {
  // Reserves room for the text and its two quotes; escapes can still make the output grow past
  // this.
  out.reserve(out.size() + utf8.size() + 2);
  out += '"';
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const Utf8Step step = decode_utf8_step(utf8, pos);
    // The step advances by the subpart length, so each maximal invalid subpart gives one U+FFFD.
    append_escaped(out, step.valid ? step.code_point : kReplacementCharacter, '"');
    pos += step.length;
  }
  out += '"';
}

std::string debug_string(std::string_view utf8) {
  std::string out;
  append_debug_string(out, utf8);
  return out;
}

std::string debug_char(char32_t cp) {
  std::string out = "'";
  // A single quote is the delimiter here, so a double quote stays unescaped.
  append_escaped(out, cp, '\'');
  out += '\'';
  return out;
}

}  // namespace qb::text
