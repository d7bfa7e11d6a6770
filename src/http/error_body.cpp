// The text an error keeps of a reply body.
#include "http/error_body.hpp"

#include "platform/text/bounded.hpp"
#include "platform/text/utf8.hpp"

namespace qb::http {

std::string error_body_text(std::string_view bytes) {
  // Keeps at most kErrorBodyTextLimit bytes of input; `taken` counts how many of them were used.
  auto kept = text::decode_utf8_lossy_prefix(bytes, kErrorBodyTextLimit);
  // The note counts the bytes dropped. For a limit plus 10 bytes with no straddling sequence, it
  // reports 10.
  if (kept.taken < bytes.size()) text::append_cut_note(kept.text, bytes.size() - kept.taken);
  return std::move(kept.text);
}

std::string error_body_text(std::string&& bytes) {
  // Valid text within the limit is moved as it is; anything else is decoded through the copying
  // overload.
  if (bytes.size() <= kErrorBodyTextLimit && text::validate_utf8(bytes)) return std::move(bytes);
  return error_body_text(std::string_view(bytes));
}

}  // namespace qb::http
