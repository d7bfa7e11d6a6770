// Texts of floating-point numbers, all built from the shortest decimal digits
// that read back as the same value (std::to_chars), in three layouts:
//
//   float_debug_text   debug text of records: a fractional part always shown
//                      ("1.0", "2.5"), exponent form when the magnitude is at
//                      least 1e16 or, zero excepted, below 1e-4 ("1e16",
//                      "1.5e-7"); "NaN", "inf", "-inf".
//   float_plain_text   never an exponent, no forced fraction: "1", "0.1",
//                      "10000000000000000" (the pause in retry log events).
//   float_point_text   float_plain_text with ".0" appended when the text has
//                      no decimal point ("floating point `{}`" in JSON errors).
//   float_json_text    numbers of google.protobuf.Value in JSON: plain with at
//                      least one fraction digit when the first digit's decimal
//                      exponent is in -5..15 (1.0, 0.00001), else exponent
//                      form with a signed exponent (1e+16, 1.5e-7).
#pragma once

#include <string>

namespace qb::text {

std::string float_debug_text(double value);

std::string float_plain_text(double value);
std::string float_plain_text(float value);

std::string float_point_text(double value);

// Callers refuse NaN and infinities first: JSON has no text for them.
std::string float_json_text(double value);

}  // namespace qb::text
