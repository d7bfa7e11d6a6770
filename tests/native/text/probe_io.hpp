// The line protocol of the probe helpers (text_probe, url_probe) that the
// Python oracle tests drive: one command a line, words separated by spaces,
// byte strings as hexadecimal with "-" for the empty string.
#pragma once

#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace qb::probe {

inline std::string unhex(const std::string& hex) {
  if (hex == "-") return {};
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    out += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return out;
}

inline std::string hex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 0xF];
  }
  return out;
}

// Calls run(op, args) for every line of standard input.
template <class Run>
int serve(Run run) {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream words(line);
    std::string op, word;
    std::vector<std::string> args;
    words >> op;
    while (words >> word) args.push_back(word);
    run(op, args);
  }
  return 0;
}

}  // namespace qb::probe
