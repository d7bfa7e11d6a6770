// Cutting a server's text to the limit an error keeps.
#include "platform/text/bounded.hpp"

namespace qb::text {
namespace {

// Where a text longer than `limit` is cut: at the limit, or before the
// sequence whose lead byte stands at most three bytes before it.
std::size_t cut_at(std::string_view text, std::size_t limit) {
  std::size_t at = limit;
  auto continues = [&](std::size_t i) {
    return (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
  };
  while (at > 0 && limit - at < 3 && continues(at)) --at;
  return continues(at) ? limit : at;
}

}  // namespace

void append_cut_note(std::string& out, std::size_t left_out) {
  out += "... (";
  out += std::to_string(left_out);
  out += left_out == 1 ? " more byte)" : " more bytes)";
}

std::string bounded(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return std::string(text);
  const std::size_t kept = cut_at(text, limit);
  std::string out;
  out.reserve(kept + 32);
  out.append(text.substr(0, kept));
  append_cut_note(out, text.size() - kept);
  return out;
}

void bound(std::string& text, std::size_t limit) {
  if (text.size() <= limit) return;
  text = bounded(text, limit);
}

}  // namespace qb::text
