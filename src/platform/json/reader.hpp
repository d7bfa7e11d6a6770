// The pull reader over JSON text: one pass over the bytes, no tree. Record
// readers (record_reader.hpp) drive it token by token and put what they read
// straight into their records.
//
// Every operation returns false (or Token::Error / Next::Error) on failure and
// leaves the error, with its position (see error.hpp), in the reader; the
// first failure ends the read. Arrays and objects spend one unit of a nesting
// budget of 128 while open, so at most 127 can be open at once; values
// skipped as unknown members are validated without spending it and without
// recursion.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/error.hpp"

namespace qb::json {

// The kind of the next value, known from its first byte.
enum class Token : std::uint8_t { Null, True, False, Number, String, Array, Object, Error };

// The outcome of stepping to the next array element or object member.
enum class Next : std::uint8_t { Item, End, Error };

// A JSON number as classified on reading: an integer without fraction or
// exponent is Unsigned when it fits 0..2^64-1 and Negative when it fits
// -2^63..-1; every other number (-0 included) is a double.
struct Number {
  enum class Kind : std::uint8_t { Unsigned, Negative, Float };
  Kind kind = Kind::Unsigned;
  std::uint64_t u = 0;
  std::int64_t i = 0;
  double f = 0;

  std::string describe() const;  // "integer `5`", "floating point `7.5`"
};

inline constexpr int kNestingBudget = 128;

class Reader {
 public:
  explicit Reader(std::string_view text) noexcept
      : begin_(text.data()), p_(text.data()), end_(text.data() + text.size()) {}
  Reader(const Reader&) = delete;
  Reader& operator=(const Reader&) = delete;

  // The next value's kind, after whitespace. Error at the end of the input
  // or at a byte that starts no value.
  Token peek();

  // Scalars, each at a value of its kind (after peek).
  bool null();
  bool boolean(bool& out);
  bool number(Number& out);
  // The string's text with escapes resolved, valid until the next string read.
  bool string(std::string_view& out);
  bool string(std::string& out);

  // Arrays: begin_array at '['; next_element until End (which consumes ']').
  // `first` starts true and is kept by the caller.
  bool begin_array();
  Next next_element(bool& first);
  // After the last element a record's array form can hold: only ']' may follow.
  bool end_array_form();

  // Objects: begin_object at '{'; next_key until End (which consumes '}');
  // after each key, colon() and then the member's value.
  bool begin_object();
  Next next_key(bool& first, std::string_view& key);
  bool colon();

  // Reads and discards one value of any shape, checking that it is
  // well-formed. Iterative: hostile nesting costs a bit per level, no stack.
  bool skip_value();

  // After the whole body's value: only whitespace may follow.
  bool finish();

  // Errors. invalid_type reads the value at the cursor (scalars in full, an
  // array or object up to its bracket, after the nesting check) and fails
  // with "invalid type: {it}, expected {expected}". type_error and
  // value_error report a value already read; fail reports any message; all
  // three at the current position.
  bool invalid_type(Expected expected);
  bool type_error(std::string_view found, Expected expected);
  bool value_error(std::string_view found, Expected expected);
  bool fail(std::string message);

  const Error& error() const noexcept { return error_; }
  Error take_error() noexcept { return std::move(error_); }

 private:
  void skip_whitespace() noexcept;
  bool literal(const char* word, std::size_t size);
  template <bool Convert>
  bool scan_number(Number* out);
  bool parse_float(const char* start, bool negative, Number& out);
  Next step(bool& first, bool object);
  bool skip_key();
  template <bool Build>
  bool scan_string(std::string_view* out);
  template <bool Build>
  bool escape();
  bool hex4(std::uint32_t& out);
  bool low_surrogate(std::uint32_t high, std::uint32_t& code_point);
  bool skip_scalar();
  // Fails with `message` at the position just after the bytes before `at`
  // (`at` is one past the last byte examined).
  bool fail_at(const char* at, std::string message);
  bool fail_peek(std::string message);  // at the byte under the cursor (or the end)

  const char* begin_;
  const char* p_;
  const char* end_;
  int budget_ = kNestingBudget;
  std::string scratch_;  // strings with escapes
  std::vector<std::uint64_t> skip_stack_;  // one bit per open container while skipping
  Error error_;
};

// Reader internals shared by the inline functions below.
namespace detail {
template <class Pred>
constexpr std::array<bool, 256> byte_table(Pred pred) {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = pred(c);
  return t;
}
// The bytes JSON counts as whitespace.
inline constexpr auto kWhitespace =
    byte_table([](int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
// The bytes a string holds as they are: ASCII from 0x20 except '"' and '\'.
inline constexpr auto kPlainStringByte =
    byte_table([](int c) { return c >= 0x20 && c < 0x80 && c != '"' && c != '\\'; });
}  // namespace detail

inline void Reader::skip_whitespace() noexcept {
  while (p_ < end_ && detail::kWhitespace[static_cast<unsigned char>(*p_)]) ++p_;
}

inline Token Reader::peek() {
  skip_whitespace();
  if (p_ == end_) {
    fail_peek("EOF while parsing a value");
    return Token::Error;
  }
  switch (*p_) {
    case '"': return Token::String;
    case '{': return Token::Object;
    case '[': return Token::Array;
    case 'n': return Token::Null;
    case 't': return Token::True;
    case 'f': return Token::False;
    case '-':
    case '0': case '1': case '2': case '3': case '4':
    case '5': case '6': case '7': case '8': case '9': return Token::Number;
    default:
      fail_peek("expected value");
      return Token::Error;
  }
}

inline bool Reader::null() {
  if (end_ - p_ >= 4 && p_[1] == 'u' && p_[2] == 'l' && p_[3] == 'l') {
    p_ += 4;
    return true;
  }
  return literal("null", 4);
}

inline bool Reader::boolean(bool& out) {
  out = *p_ == 't';
  return out ? literal("true", 4) : literal("false", 5);
}

inline bool Reader::number(Number& out) { return scan_number<true>(&out); }

inline bool Reader::string(std::string_view& out) { return scan_string<true>(&out); }

inline bool Reader::string(std::string& out) {
  std::string_view view;
  if (!scan_string<true>(&view)) return false;
  out.assign(view);
  return true;
}

inline bool Reader::begin_array() {
  if (--budget_ == 0) return fail_peek("recursion limit exceeded");
  ++p_;
  return true;
}

inline bool Reader::begin_object() { return begin_array(); }  // the same budget, at '{'

inline bool Reader::colon() {
  skip_whitespace();
  if (p_ < end_ && *p_ == ':') {
    ++p_;
    return true;
  }
  return fail_peek(p_ == end_ ? "EOF while parsing an object" : "expected `:`");
}

}  // namespace qb::json
