// The text an error keeps of a reply body.
#include "http/error_body.hpp"

#include "platform/text/utf8.hpp"

namespace qb::http {

std::string error_body_text(std::string_view bytes) {
  auto kept = text::decode_utf8_lossy_prefix(bytes, kErrorBodyTextLimit);
  if (kept.taken < bytes.size()) {
    const std::size_t left_out = bytes.size() - kept.taken;
    kept.text += "... (" + std::to_string(left_out);
    kept.text += left_out == 1 ? " more byte)" : " more bytes)";
  }
  return std::move(kept.text);
}

std::string error_body_text(std::string&& bytes) {
  if (bytes.size() <= kErrorBodyTextLimit && text::validate_utf8(bytes)) return std::move(bytes);
  return error_body_text(std::string_view(bytes));
}

}  // namespace qb::http
