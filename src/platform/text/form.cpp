// Form encoding (see form.hpp).
#include "platform/text/form.hpp"

#include "platform/text/hex.hpp"

namespace qb::text {
namespace {

// '~' is not in this set, so it is written as "%7E".
constexpr bool is_unreserved(unsigned char c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' ||
         c == '-' || c == '.' || c == '_';
}

}  // namespace

void append_form_component(std::string& out, std::string_view bytes) {
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    if (is_unreserved(c)) {
      out += ch;
    } else if (c == ' ') {
      out += '+';
    } else {
      // Each byte is encoded on its own, high nibble first, so the UTF-8 bytes C3 A9 give
      // "%C3%A9".
      out += '%';
      out += kUpperHexDigits[c >> 4];
      out += kUpperHexDigits[c & 0xF];
    }
  }
}

void append_form_pair(std::string& out, std::string_view key, std::string_view value) {
  // The separator depends only on whether `out` is empty, so a caller's existing prefix such as
  // "a=1" also gets an "&".
  if (!out.empty()) out += '&';
  append_form_component(out, key);
  out += '=';
  append_form_component(out, value);
}

std::string form_encode(std::span<const FormPair> pairs) {
  std::string out;
  for (const auto& [key, value] : pairs) append_form_pair(out, key, value);
  return out;
}

std::string form_encode(std::initializer_list<FormPair> pairs) {
  return form_encode(std::span<const FormPair>(pairs.begin(), pairs.size()));
}

}  // namespace qb::text
