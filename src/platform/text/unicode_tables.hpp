// Two Unicode properties that decide which characters debug text escapes.
// The tables behind them are generated from a pinned version of the Unicode
// Character Database (tools/unicode/gen_tables.py writes unicode_tables.cpp).
#pragma once

#include <string_view>

namespace qb::text {

inline constexpr std::string_view kUnicodeVersion = "17.0.0";

// False for control, format, surrogate, private-use, unassigned and separator
// characters (General_Category Cc, Cf, Cs, Co, Cn, Zl, Zp, Zs), except the
// space U+0020, and for default-ignorable ones (Default_Ignorable_Code_Point:
// fillers and selectors that show as nothing); also false past U+10FFFF.
bool is_printable(char32_t code_point) noexcept;

// The Grapheme_Extend property: combining marks and the few other characters
// that attach to the character before them.
bool is_grapheme_extend(char32_t code_point) noexcept;

}  // namespace qb::text
