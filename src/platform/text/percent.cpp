// Percent-decoding (see percent.hpp).
#include "platform/text/percent.hpp"

#include "platform/text/hex.hpp"

namespace qb::text {

// A '%' decodes only when two more bytes follow and both are hex digits. "%41" gives 4*16+1 = 65
// ('A'), and "i += 2" plus the loop increment skip both digits. A trailing "%4" is copied
// unchanged.
std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && text.size() - i >= 3) {
      const int hi = hex_value(text[i + 1]);
      const int lo = hex_value(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace qb::text
