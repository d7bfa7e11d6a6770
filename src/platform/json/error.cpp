// Error texts of the JSON engine.
#include "platform/json/error.hpp"

#include <format>

#include "platform/text/bounded.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/float_text.hpp"

namespace qb::json {

std::string Error::text() const {
  // An error met after parsing, or while writing, has no position, and its message stands alone.
  if (!position) return message;
  return std::format("{} at line {} column {}", message, position->line, position->column);
}

std::string describe_string(std::string_view value) {
  std::string out = "string ";
  // The value is the reply's: as long as the reply, at worst.
  text::append_debug_string(out, text::bounded(value));
  return out;
}

std::string describe_unsigned(std::uint64_t value) { return std::format("integer `{}`", value); }

std::string describe_signed(std::int64_t value) { return std::format("integer `{}`", value); }

std::string describe_float(double value) {
  // The value's text comes from text::float_point_text, wrapped in backticks as the integer
  // descriptions are.
  return "floating point `" + text::float_point_text(value) + "`";
}

namespace {

// Joins the parts in the order what, found, ", expected ", head, tail. For example,
// invalid_type_message("integer `5`", {"struct ", "Point"}) gives "invalid type: integer `5`,
// expected struct Point".
std::string message_with(std::string_view what, std::string_view found, Expected expected) {
  std::string out;
  // The 12 covers the eleven bytes of ", expected ", so the text is built in one allocation.
  out.reserve(what.size() + found.size() + expected.head.size() + expected.tail.size() + 12);
  out += what;
  out += found;
  out += ", expected ";
  out += expected.head;
  out += expected.tail;
  return out;
}

}  // namespace

std::string invalid_type_message(std::string_view found, Expected expected) {
  return message_with("invalid type: ", found, expected);
}

std::string invalid_value_message(std::string_view found, Expected expected) {
  return message_with("invalid value: ", found, expected);
}

}  // namespace qb::json
