// Byte strings written as hex in tests: "0a 01 61".
#pragma once

#include <string>
#include <string_view>

namespace wt {

// Reads pairs of hex digits and skips every other character, so spaces may separate bytes
// anywhere; "0a 01 61" gives three bytes, and a lone trailing digit is dropped.
inline std::string unhex(std::string_view text) {
  std::string out;
  int high = -1;
  for (char c : text) {
    int v = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                                  : -1;
    if (v < 0) continue;
    if (high < 0) {
      high = v;
    } else {
      // The first digit of a pair is the high half: "6" then "1" gives 6 * 16 + 1.
      out.push_back(static_cast<char>(high * 16 + v));
      high = -1;
    }
  }
  return out;
}

// Writes two lowercase digits per byte with single spaces between bytes, the same form unhex
// reads, so results compare equal to the tests' literals.
inline std::string hex(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out.push_back(' ');
    out.push_back(digits[c >> 4]);
    out.push_back(digits[c & 15]);
  }
  return out;
}

}  // namespace wt
