// Interim stand-ins for text primitives that belong to the text layer
// (base64, debug escaping of strings, float display). Replaced by that layer.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace qb::json::detail {

// Standard alphabet with padding.
void encode_base64(std::string& out, std::string_view data);
// Standard alphabet, then URL-safe; padding optional; the error text of the
// standard attempt when both fail.
std::expected<std::string, std::string> decode_base64(std::string_view text);
// The text in double quotes, escaped as a debug print shows it.
void append_debug_quoted(std::string& out, std::string_view text);
// Shortest round-trip digits in plain notation, ".0" added to an integral text.
void append_float_display(std::string& out, double value);

}  // namespace qb::json::detail
