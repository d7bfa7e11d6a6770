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

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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
  bool unescape(const char* start, std::string_view& out, bool high);
  char* grow_unescaped(std::size_t used);
  template <bool Build>
  bool escape(std::uint32_t& code_point);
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
  // The text of a string with escapes, built in place: its size is the room
  // it offers (only a prefix is the string), so that plain text is copied
  // in whole blocks without a check per byte.
  static constexpr std::size_t kUnescapedRoom = 32;
  std::string unescaped_;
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
// The same with the bytes of non-ASCII text, which is judged as UTF-8 apart.
inline constexpr auto kTextByte =
    byte_table([](int c) { return c >= 0x20 && c != '"' && c != '\\'; });

// Strings are scanned sixteen bytes at a time.
inline constexpr int kBlock = 16;

// Finds, among the sixteen bytes at `p`, the first that a string cannot hold
// as it is: a quote, a backslash, a control byte, and unless `AllowHigh`, a
// non-ASCII byte. find and copy return its place, or kBlock when there is
// none; copy also stores the sixteen bytes at `w` and sets `high` when one of
// them is not ASCII. With any compiler's vectors here; with SSE2 below.
template <bool AllowHigh>
struct GenericSpecials {
  int find(const char* p) const noexcept {
    using Bytes = unsigned char __attribute__((vector_size(kBlock)));
    Bytes v;
    std::memcpy(&v, p, kBlock);
    auto special = (v == '"') | (v == '\\') | (v < 0x20);
    if constexpr (!AllowHigh) special |= v >= 0x80;
    std::uint64_t half[2];
    std::memcpy(half, &special, kBlock);
    for (int k = 0; k < 2; ++k) {
      if (half[k] == 0) continue;
      const int bit = std::endian::native == std::endian::little ? std::countr_zero(half[k])
                                                                 : std::countl_zero(half[k]);
      return 8 * k + bit / 8;
    }
    return kBlock;
  }
  int copy(const char* p, char* w, bool& high) const noexcept {
    std::memcpy(w, p, kBlock);
    for (int k = 0; k < kBlock; ++k) high |= static_cast<unsigned char>(p[k]) >= 0x80;
    return find(p);
  }
};

#if defined(__SSE2__)
// Every x86-64 has SSE2: one mask of the sixteen bytes, where the generic
// vectors take two halves apart. The constants are made once per scan.
template <bool AllowHigh>
struct Sse2Specials {
  __m128i quote = _mm_set1_epi8('"');
  __m128i backslash = _mm_set1_epi8('\\');
  __m128i control = _mm_set1_epi8(AllowHigh ? 0x1F : 0x20);

  int place(__m128i v) const noexcept {
    __m128i special = _mm_or_si128(_mm_cmpeq_epi8(v, quote), _mm_cmpeq_epi8(v, backslash));
    if constexpr (AllowHigh) {
      // Unsigned bytes up to 0x1F: those that min(v, 0x1F) leaves alone.
      special = _mm_or_si128(special, _mm_cmpeq_epi8(_mm_min_epu8(v, control), v));
    } else {
      // As signed bytes, the control bytes and the non-ASCII ones are those below 0x20.
      special = _mm_or_si128(special, _mm_cmplt_epi8(v, control));
    }
    const auto mask = static_cast<unsigned>(_mm_movemask_epi8(special));
    return mask == 0 ? kBlock : std::countr_zero(mask);
  }
  int find(const char* p) const noexcept {
    return place(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)));
  }
  int copy(const char* p, char* w, bool& high) const noexcept {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(w), v);
    high |= _mm_movemask_epi8(v) != 0;
    return place(v);
  }
};
template <bool AllowHigh>
using Specials = Sse2Specials<AllowHigh>;
#else
template <bool AllowHigh>
using Specials = GenericSpecials<AllowHigh>;
#endif

template <bool AllowHigh>
inline const char* string_run(const char* p, const char* end) noexcept {
  const Specials<AllowHigh> specials;
  while (end - p >= kBlock) {
    const int k = specials.find(p);
    if (k != kBlock) return p + k;
    p += kBlock;
  }
  const auto& table = AllowHigh ? kTextByte : kPlainStringByte;
  while (p < end && table[static_cast<unsigned char>(*p)]) ++p;
  return p;
}

// The first byte at or after `p` that a string cannot hold as it is (a quote,
// a backslash, a control byte, a non-ASCII byte).
inline const char* plain_run(const char* p, const char* end) noexcept {
  return string_run<false>(p, end);
}

// The same letting non-ASCII bytes through.
inline const char* text_run(const char* p, const char* end) noexcept {
  return string_run<true>(p, end);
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
    // Within the capacity: a copy, where assign takes the general way.
    out.resize_and_overwrite(view.size(), [&](char* p, std::size_t n) {
      std::memcpy(p, view.data(), n);
      return n;
    });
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
