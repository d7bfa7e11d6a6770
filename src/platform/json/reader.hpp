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
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json/error.hpp"
#include "platform/memory/budget.hpp"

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
  explicit Reader(std::string_view text,
                  std::size_t memory_limit = mem::kDecodedReplyLimit) noexcept
      : begin_(text.data()),
        p_(text.data()),
        end_(text.data() + text.size()),
        memory_(memory_limit) {}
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

  // The memory the values read from this text may take (budget.hpp): charge
  // fails the read with the limit's text once it is spent.
  bool charge(std::size_t bytes) {
    return memory_.charge(bytes) || fail(mem::kDecodedReplyLimitText);
  }
  mem::Budget& memory() noexcept { return memory_; }

  const Error& error() const noexcept { return error_; }
  Error take_error() noexcept { return std::move(error_); }

 private:
  void skip_whitespace() noexcept;
  bool literal(const char* word, std::size_t size);
  template <bool Convert>
  bool scan_number(Number* out);
  bool parse_float(const char* start, bool negative, Number& out);
  Next step(bool& first, bool object);
  Next general_next_key(bool& first, std::string_view& key);
  bool skip_key();
  template <bool Build>
  bool scan_string(std::string_view* out);
  template <bool Build>
  bool scan_string_rest(const char* start, std::string_view* out);
  const char* after_whitespace(const char* q) const noexcept;
  template <bool Build>
  bool escape();
  bool hex4(std::uint32_t& out);
  bool low_surrogate(std::uint32_t high, std::uint32_t& code_point);
  bool skip_scalar();
  // Fails with `message` at the position just after the bytes before `at`
  // (`at` is one past the last byte examined).
  bool fail_at(const char* at, std::string message);
  bool fail_peek(std::string message);  // at the byte under the cursor (or the end)
  // The failures of the inline peek and colon, kept out of line.
  Token no_value();
  bool no_colon();

  const char* begin_;
  const char* p_;
  const char* end_;
  int budget_ = kNestingBudget;
  std::string scratch_;  // strings with escapes
  std::vector<std::uint64_t> skip_stack_;  // one bit per open container while skipping
  mem::Budget memory_;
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

// The first byte at or after `p` that a string cannot hold as it is (a quote,
// a backslash, a control byte, a non-ASCII byte), sixteen bytes at a time.
inline const char* plain_run(const char* p, const char* end) noexcept {
  using Bytes = signed char __attribute__((vector_size(16)));
  if constexpr (std::endian::native == std::endian::little) {
    while (end - p >= 16) {
      Bytes v;
      std::memcpy(&v, p, 16);
      // As signed bytes, the control bytes and the non-ASCII ones are those below 0x20.
      Bytes special = (v == '"') | (v == '\\') | (v < 0x20);
      std::uint64_t half[2];
      std::memcpy(half, &special, 16);
      if (half[0] != 0) return p + std::countr_zero(half[0]) / 8;
      if (half[1] != 0) return p + 8 + std::countr_zero(half[1]) / 8;
      p += 16;
    }
  }
  while (p < end && kPlainStringByte[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The kind of value each byte starts, Error where none.
inline constexpr auto kTokenOf = [] {
  std::array<Token, 256> t{};
  t.fill(Token::Error);
  t['"'] = Token::String;
  t['{'] = Token::Object;
  t['['] = Token::Array;
  t['n'] = Token::Null;
  t['t'] = Token::True;
  t['f'] = Token::False;
  t['-'] = Token::Number;
  for (char c = '0'; c <= '9'; ++c) t[static_cast<unsigned char>(c)] = Token::Number;
  return t;
}();
}  // namespace detail

inline const char* Reader::after_whitespace(const char* q) const noexcept {
  while (q < end_ && detail::kWhitespace[static_cast<unsigned char>(*q)]) ++q;
  return q;
}

inline void Reader::skip_whitespace() noexcept { p_ = after_whitespace(p_); }

inline Token Reader::peek() {
  skip_whitespace();
  Token token = p_ < end_ ? detail::kTokenOf[static_cast<unsigned char>(*p_)] : Token::Error;
  return token == Token::Error ? no_value() : token;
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

// Most strings are plain ASCII: their closing quote is found here, without
// a call; anything else is left to the full scanner from the first byte that
// needs it.
inline bool Reader::string(std::string_view& out) {
  const char* start = p_ + 1;
  const char* q = detail::plain_run(start, end_);
  if (q < end_ && *q == '"') {
    out = std::string_view(start, q);
    p_ = q + 1;
    return true;
  }
  p_ = q;
  return scan_string_rest<true>(start, &out);
}

inline bool Reader::string(std::string& out) {
  std::string_view view;
  if (!string(view)) return false;
  // Into a string too small (usually an empty one), building a new string
  // costs less than assign's general reallocation.
  if (view.size() > out.capacity()) {
    if (!charge(mem::text_block(view.size()))) return false;
    std::string(view).swap(out);
  } else {
    out.assign(view);
  }
  return true;
}

inline bool Reader::begin_array() {
  if (--budget_ == 0) return fail_peek("recursion limit exceeded");
  ++p_;
  return true;
}

inline bool Reader::begin_object() { return begin_array(); }  // the same budget, at '{'

// Between members there is usually a comma, maybe a space, and the next
// key's quote (or just the quote, first): that is taken here; every other
// case (the end, errors) goes the general way.
inline Next Reader::next_key(bool& first, std::string_view& key) {
  const char* q = p_;
  if (q < end_ && *q != ',') q = after_whitespace(q);  // the comma usually follows at once
  if (!first) {
    if (q == end_ || *q != ',') return general_next_key(first, key);
    q = after_whitespace(q + 1);
  }
  if (q == end_ || *q != '"') return general_next_key(first, key);
  first = false;
  p_ = q;
  return string(key) ? Next::Item : Next::Error;
}

inline bool Reader::colon() {
  if (p_ < end_ && *p_ != ':') skip_whitespace();  // the colon usually follows at once
  if (p_ < end_ && *p_ == ':') {
    ++p_;
    return true;
  }
  return no_colon();
}

}  // namespace qb::json
