// Errors of JSON reading and writing, and the texts that describe a value
// met where another was expected ("integer `5`", "string \"x\"", ...).
//
// An error found in JSON text carries the position where the reader stood:
// the line (from 1) and the column, which counts the bytes of that line up to
// and including the last byte the reader examined. So a syntax error points
// at the offending byte, an error about a scalar value at its last byte, an
// error about an array or object at its opening bracket, and an error at the
// end of the input at the end of the last line (column 0 for empty text).
// Errors found while reading an already parsed value, and writing errors,
// carry no position.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::json {

struct Position {
  std::size_t line = 1;
  std::size_t column = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

struct Error {
  std::string message;
  std::optional<Position> position;

  // "{message} at line {line} column {column}", or the message alone.
  std::string text() const;
  friend bool operator==(const Error&, const Error&) = default;
};

// What a field or record accepts, as error texts name it: a fixed text, or
// "struct " followed by a record's name. Kept in two parts so that building
// it costs nothing until an error is reported.
struct Expected {
  std::string_view head;
  std::string_view tail = {};
};

// Descriptions of a value that was met.
std::string describe_string(std::string_view value);  // string "..." (escaped)
std::string describe_unsigned(std::uint64_t value);  // integer `..`
std::string describe_signed(std::int64_t value);     // integer `..`
std::string describe_float(double value);            // floating point `..`

std::string invalid_type_message(std::string_view found, Expected expected);
std::string invalid_value_message(std::string_view found, Expected expected);

}  // namespace qb::json
