// Debug text of strings and characters: the quoted, escaped form that record
// debug text, JSON errors ("string {}") and error debug forms show.
//
// Inside the quotes a backslash, tab, carriage return, line feed and the
// character 0 become \\, \t, \r, \n and \0; the quote character becomes \"
// in a string and \' in a character. Every other character that is not
// printable, and every grapheme-extending (combining) character, becomes
// \u{hex} with its code point in lower-case hexadecimal, no leading zeros.
// Everything else, non-ASCII letters included, stays as it is. Bytes that
// are not UTF-8 show as U+FFFD, one per maximal invalid subpart.
#pragma once

#include <string>
#include <string_view>

namespace qb::text {

// "\"a\\n\"" for the text a, line feed.
std::string debug_string(std::string_view utf8);
void append_debug_string(std::string& out, std::string_view utf8);

// "'a'", "'\\''", "'\"'" (a double quote needs no escape between single quotes).
std::string debug_char(char32_t code_point);

}  // namespace qb::text
