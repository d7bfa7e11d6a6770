// The pull reader: strings, numbers, literals, structure, skipping, errors.
#include "platform/json/reader.hpp"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cstring>
#include <system_error>

#include "platform/text/hex.hpp"
#include "platform/text/utf8.hpp"

namespace qb::json {

namespace {

constexpr const char* kControlCharacter =
    "control character (\\u0000-\\u001F) found while parsing a string";
constexpr const char* kInvalidCodePoint = "invalid unicode code point";

// The escapes that stand for one ASCII byte, by the byte after the backslash
// (0 for the others: \u and the invalid ones).
constexpr auto kSimpleEscape = [] {
  std::array<char, 256> t{};
  t['"'] = '"';
  t['\\'] = '\\';
  t['/'] = '/';
  t['b'] = '\b';
  t['f'] = '\f';
  t['n'] = '\n';
  t['r'] = '\r';
  t['t'] = '\t';
  return t;
}();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Adds the digits in [p, limit) to `value`, up to the first other byte, and
// returns where they stop; `value` must stay below 10^19.
const char* add_digits(const char* p, const char* limit, std::uint64_t& value) {
  for (; p < limit && is_digit(*p); ++p) value = value * 10 + static_cast<std::uint64_t>(*p - '0');
  return p;
}

// Whether a number that std::from_chars found out of range is too large (as
// opposed to too small, which reads as zero). [p, end) is a valid JSON number.
bool overflows(const char* p, const char* end) {
  if (*p == '-') ++p;
  long long magnitude = 0;  // decimal exponent of the first significant digit
  bool found = false;
  long long position = 0;   // digits before the point seen so far
  for (; p < end && *p != 'e' && *p != 'E'; ++p) {
    if (*p == '.') {
      position = 0;
      for (++p; p < end && is_digit(*p); ++p) {
        --position;
        if (!found && *p != '0') {
          found = true;
          magnitude = position;
        }
      }
      break;
    }
    if (found) {
      ++magnitude;
    } else if (*p != '0') {
      found = true;
      magnitude = 0;
    }
  }
  long long exponent = 0;
  if (p < end && (*p == 'e' || *p == 'E')) {
    ++p;
    bool negative = *p == '-';
    if (*p == '+' || *p == '-') ++p;
    for (; p < end; ++p) exponent = std::min(exponent * 10 + (*p - '0'), 1'000'000'000LL);
    if (negative) exponent = -exponent;
  }
  return found && magnitude + exponent > 0;
}

}  // namespace

std::string Number::describe() const {
  switch (kind) {
    case Kind::Unsigned: return describe_unsigned(u);
    case Kind::Negative: return describe_signed(i);
    case Kind::Float: break;
  }
  return describe_float(f);
}

bool Reader::fail_at(const char* at, std::string message) {
  std::size_t line = 1;
  const char* line_start = begin_;
  for (const char* q = begin_; q < at;) {
    const void* nl = std::memchr(q, '\n', static_cast<std::size_t>(at - q));
    if (nl == nullptr) break;
    ++line;
    q = static_cast<const char*>(nl) + 1;
    line_start = q;
  }
  error_ = Error{std::move(message), Position{line, static_cast<std::size_t>(at - line_start)}};
  return false;
}

bool Reader::fail_peek(std::string message) {
  return fail_at(p_ < end_ ? p_ + 1 : end_, std::move(message));
}

Token Reader::no_value() {
  fail_peek(p_ == end_ ? "EOF while parsing a value" : "expected value");
  return Token::Error;
}

bool Reader::no_colon() {
  return fail_peek(p_ == end_ ? "EOF while parsing an object" : "expected `:`");
}

bool Reader::fail(std::string message) { return fail_at(p_, std::move(message)); }

bool Reader::type_error(std::string_view found, Expected expected) {
  return fail(invalid_type_message(found, expected));
}

bool Reader::value_error(std::string_view found, Expected expected) {
  return fail(invalid_value_message(found, expected));
}

bool Reader::invalid_type(Expected expected) {
  std::string found;
  switch (peek()) {
    case Token::Error: return false;
    case Token::Null:
      if (!null()) return false;
      found = "null";
      break;
    case Token::True:
    case Token::False: {
      bool b = false;
      if (!boolean(b)) return false;
      found = b ? "boolean `true`" : "boolean `false`";
      break;
    }
    case Token::Number: {
      Number n;
      if (!number(n)) return false;
      found = n.describe();
      break;
    }
    case Token::String: {
      std::string_view text;
      if (!string(text)) return false;
      found = describe_string(text);
      break;
    }
    case Token::Array:
    case Token::Object:
      // The bracket is judged as if entered: the nesting budget comes first.
      if (budget_ == 1) return fail_peek("recursion limit exceeded");
      return fail_peek(invalid_type_message(*p_ == '[' ? "sequence" : "map", expected));
  }
  return fail(invalid_type_message(found, expected));
}

bool Reader::literal(const char* word, std::size_t size) {
  ++p_;  // the first letter was peeked
  for (std::size_t k = 1; k < size; ++k) {
    if (p_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (*p_++ != word[k]) return fail_at(p_, "expected ident");
  }
  return true;
}

template <bool Convert>
bool Reader::scan_number(Number* out) {
  const char* start = p_;
  bool negative = *p_ == '-';
  if (negative) {
    ++p_;
    if (p_ == end_) return fail_at(end_, "EOF while parsing a value");
  }
  char first = *p_++;
  std::uint64_t value = 0;
  bool is_float = false;
  if (first == '0') {
    if (p_ < end_ && is_digit(*p_)) return fail_peek("invalid number");
  } else if (first >= '1' && first <= '9') {
    value = static_cast<std::uint64_t>(first - '0');
    // Nineteen digits always fit in 64 bits: only the digits after them
    // need the overflow check.
    p_ = add_digits(p_, p_ + std::min<std::ptrdiff_t>(18, end_ - p_), value);
    constexpr std::uint64_t kLimit = 1844674407370955161u;  // (2^64 - 1) / 10
    for (; p_ < end_ && is_digit(*p_); ++p_) {
      auto digit = static_cast<std::uint64_t>(*p_ - '0');
      if (value > kLimit || (value == kLimit && digit > 5)) is_float = true;  // beyond 64 bits
      value = value * 10 + digit;
    }
  } else {
    return fail_at(p_, "invalid number");
  }
  if (p_ < end_ && *p_ == '.') {
    ++p_;
    if (p_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(*p_)) return fail_peek("invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if (p_ < end_ && (*p_ == 'e' || *p_ == 'E')) {
    ++p_;
    if (p_ < end_ && (*p_ == '+' || *p_ == '-')) ++p_;
    if (p_ == end_) return fail_at(end_, "EOF while parsing a value");
    if (!is_digit(*p_++)) return fail_at(p_, "invalid number");
    while (p_ < end_ && is_digit(*p_)) ++p_;
    is_float = true;
  }
  if constexpr (Convert) {
    if (!is_float) {
      if (!negative) {
        out->kind = Number::Kind::Unsigned;
        out->u = value;
        return true;
      }
      if (value != 0 && value <= (std::uint64_t{1} << 63)) {
        out->kind = Number::Kind::Negative;
        out->i = static_cast<std::int64_t>(~value + 1);
        return true;
      }
    }
    return parse_float(start, negative, *out);
  }
  return true;
}

bool Reader::parse_float(const char* start, bool negative, Number& out) {
  out.kind = Number::Kind::Float;
  auto [end, ec] = std::from_chars(start, p_, out.f);
  if (ec == std::errc::result_out_of_range) {
    if (overflows(start, p_)) return fail("number out of range");
    out.f = negative ? -0.0 : 0.0;
  }
  return true;
}

template <bool Build>
bool Reader::scan_string(std::string_view* out) {
  ++p_;  // the opening quote
  const char* start = p_;
  p_ = detail::plain_run(p_, end_);
  return scan_string_rest<Build>(start, out);
}

// The string that began at `start`, from the first byte at p_ that is not
// plain ASCII text. Non-ASCII text is judged as UTF-8 once the string is
// read, like the other string faults: the escapes are ASCII, so the raw bytes
// are UTF-8 exactly when the text between them is.
template <bool Build>
bool Reader::scan_string_rest(const char* start, std::string_view* out) {
  bool high = false;  // non-ASCII text seen
  for (;;) {
    if (p_ == end_) return fail_at(end_, "EOF while parsing a string");
    const auto c = static_cast<unsigned char>(*p_);
    if (c == '"') {
      const char* close = p_++;
      if (high && !text::is_utf8(std::string_view(start, close))) {
        return fail_at(p_, kInvalidCodePoint);
      }
      if constexpr (Build) *out = std::string_view(start, close);
      return true;
    }
    if (c >= 0x80) {
      high = true;
      p_ = detail::text_run(p_, end_);
      continue;
    }
    if (c != '\\') {
      ++p_;
      return fail_at(p_, kControlCharacter);
    }
    if constexpr (Build) {
      return unescape(start, *out, high);
    } else {
      std::uint32_t unused = 0;
      if (!escape<false>(unused)) return false;
    }
    p_ = detail::plain_run(p_, end_);
  }
}

char* Reader::grow_unescaped(std::size_t used) {
  unescaped_.resize(std::max({used + kUnescapedRoom, 2 * unescaped_.size(), std::size_t{256}}));
  return unescaped_.data();
}

// The string that began at `start`, from its first backslash (at p_), built
// into unescaped_. Plain text is copied a block at a time: each block is
// stored whole and the write point moves by its plain part, so that what
// follows overwrites the rest. Past `limit` there is room for a block and a
// few bytes more: each round checks it before it writes. `high` says that
// non-ASCII text came before p_; it is set again by any block that holds some
// (even past the string's end, which only costs a needless check).
bool Reader::unescape(const char* start, std::string_view& out, bool high) {
  // Locals, not members: the stores through `w` may alias anything, so the
  // compiler would load members again after each of them.
  const char* const end = end_;
  const auto head = static_cast<std::size_t>(p_ - start);
  char* base = unescaped_.size() >= head + kUnescapedRoom ? unescaped_.data()
                                                           : grow_unescaped(head);
  char* limit = base + unescaped_.size() - kUnescapedRoom;
  std::memcpy(base, start, head);
  char* w = base + head;
  const char* p = p_;
  for (;;) {
    {
      // Blocks and one-byte escapes, the bulk of any text, without a call:
      // the block scan's constants stay in registers.
      const detail::Specials<true> specials;
      while (w <= limit && end - p >= detail::kBlock) {
        const int k = specials.copy(p, w, high);
        p += k;
        w += k;
        if (k == detail::kBlock) continue;
        if (*p != '\\' || end - p < 2) break;
        const char plain = kSimpleEscape[static_cast<unsigned char>(p[1])];
        if (plain == 0) break;
        *w++ = plain;
        p += 2;
      }
    }
    if (w > limit) {
      const auto used = static_cast<std::size_t>(w - base);
      base = grow_unescaped(used);
      limit = base + unescaped_.size() - kUnescapedRoom;
      w = base + used;
      continue;
    }
    if (end - p < detail::kBlock) {
      const char* run_end = detail::text_run(p, end);
      for (; p < run_end; ++p, ++w) {
        *w = *p;
        high |= static_cast<unsigned char>(*p) >= 0x80;
      }
      if (p == end) {
        p_ = p;
        return fail_at(end, "EOF while parsing a string");
      }
    }
    p_ = p;
    if (*p == '\\') {
      std::uint32_t code_point = 0;
      if (!escape<true>(code_point)) return false;
      p = p_;
      w += text::encode_utf8(code_point, w);
      continue;
    }
    ++p_;
    if (*p != '"') return fail_at(p_, kControlCharacter);
    if (high && !text::is_utf8(std::string_view(start, p))) return fail_at(p_, kInvalidCodePoint);
    out = std::string_view(base, w);
    return true;
  }
}

// Four hex digits of a \u escape. The string ending among them cuts the
// escape short; any other byte that is not a hex digit makes it invalid.
bool Reader::hex4(std::uint32_t& out) {
  const auto available = static_cast<std::size_t>(std::min<std::ptrdiff_t>(4, end_ - p_));
  std::size_t digits = 0;
  while (digits < available && text::hex_value(p_[digits]) >= 0) ++digits;
  if (digits < available && p_[digits] == '"') {
    p_ += digits + 1;
    return fail("unexpected end of hex escape");
  }
  if (available < 4) {
    p_ = end_;
    return fail_at(end_, "EOF while parsing a string");
  }
  p_ += 4;
  if (digits < 4) return fail("invalid escape");
  out = 0;
  for (const char* d = p_ - 4; d < p_; ++d) {
    out = out << 4 | static_cast<std::uint32_t>(text::hex_value(*d));
  }
  return true;
}

// After the escape of a high surrogate: the escape of a low one must follow,
// and the pair names one character. Whatever else follows leaves the high
// half alone.
bool Reader::low_surrogate(std::uint32_t high, std::uint32_t& code_point) {
  for (char expected : {'\\', 'u'}) {
    if (p_ == end_) return fail_at(end_, "EOF while parsing a string");
    if (*p_++ != expected) return fail("lone leading surrogate in hex escape");
  }
  std::uint32_t low = 0;
  if (!hex4(low)) return false;
  if (low < 0xDC00 || low > 0xDFFF) return fail("lone leading surrogate in hex escape");
  code_point = 0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00);
  return true;
}

// At a backslash inside a string: the character it stands for. When
// skipping, a \u escape only needs its four hex digits: a lone surrogate is
// well-formed JSON, it just cannot become UTF-8 text, which only a string
// that is read must be.
template <bool Build>
bool Reader::escape(std::uint32_t& code_point) {
  ++p_;
  if (p_ == end_) return fail_at(end_, "EOF while parsing a string");
  if (const char plain = kSimpleEscape[static_cast<unsigned char>(*p_)]; plain != 0) {
    ++p_;
    code_point = static_cast<unsigned char>(plain);
    return true;
  }
  if (*p_++ != 'u') return fail("invalid escape");
  if (!hex4(code_point)) return false;
  if constexpr (Build) {
    // A low half with no high half before it names no character.
    if (code_point >= 0xDC00 && code_point <= 0xDFFF) return fail(kInvalidCodePoint);
    if (code_point >= 0xD800 && code_point <= 0xDBFF && !low_surrogate(code_point, code_point)) {
      return false;
    }
  }
  return true;
}

template bool Reader::scan_string<true>(std::string_view*);
template bool Reader::scan_string_rest<true>(const char*, std::string_view*);
template bool Reader::scan_number<true>(Number*);

// Between the items of an array or object: at its end (consumed: End), or at
// the first byte of the next item (Item).
Next Reader::step(bool& first, bool object) {
  const char close = object ? '}' : ']';
  skip_whitespace();
  if (p_ == end_) {
    return fail_peek(object ? "EOF while parsing an object" : "EOF while parsing a list"),
           Next::Error;
  }
  if (*p_ == close) {
    ++p_;
    return Next::End;
  }
  if (first) {
    first = false;
    return Next::Item;
  }
  if (*p_ != ',') {
    return fail_peek(object ? "expected `,` or `}`" : "expected `,` or `]`"), Next::Error;
  }
  ++p_;
  skip_whitespace();
  if (p_ == end_) return fail_peek("EOF while parsing a value"), Next::Error;
  if (*p_ == close) return fail_peek("trailing comma"), Next::Error;
  return Next::Item;
}

Next Reader::next_element(bool& first) {
  Next next = step(first, false);
  if (next == Next::End) ++budget_;
  return next;
}

bool Reader::end_array_form() {
  skip_whitespace();
  if (p_ == end_) return fail_peek("EOF while parsing a list");
  if (*p_ == ']') {
    ++p_;
    ++budget_;
    return true;
  }
  if (*p_ == ',') {
    ++p_;
    skip_whitespace();
    if (p_ < end_ && *p_ == ']') return fail_peek("trailing comma");
  }
  return fail_peek("trailing characters");
}

Next Reader::general_next_key(bool& first, std::string_view& key) {
  Next next = step(first, true);
  if (next == Next::End) ++budget_;
  if (next != Next::Item) return next;
  if (*p_ != '"') return fail_peek("key must be a string"), Next::Error;
  return scan_string<true>(&key) ? Next::Item : Next::Error;
}

bool Reader::skip_key() {
  if (*p_ != '"') return fail_peek("key must be a string");
  return scan_string<false>(nullptr) && colon();
}

bool Reader::skip_scalar() {
  switch (*p_) {
    case '"': return scan_string<false>(nullptr);
    case 'n': return null();
    case 't': return literal("true", 4);
    case 'f': return literal("false", 5);
    default: return scan_number<false>(nullptr);
  }
}

bool Reader::skip_value() {
  std::size_t depth = 0;  // containers open inside the skipped value
  skip_stack_.clear();
  for (;;) {
    // A value starts here.
    Token token = peek();
    if (token == Token::Error) return false;
    bool first = false;
    if (token == Token::Array || token == Token::Object) {
      ++p_;
      if (depth / 64 == skip_stack_.size()) skip_stack_.push_back(0);
      std::uint64_t bit = std::uint64_t{1} << (depth % 64);
      std::uint64_t& word = skip_stack_[depth / 64];
      word = token == Token::Object ? word | bit : word & ~bit;
      ++depth;
      first = true;
    } else if (!skip_scalar()) {
      return false;
    }
    // Close what ends here, up to the start of the next value.
    for (;;) {
      if (depth == 0) return true;
      bool object = (skip_stack_[(depth - 1) / 64] >> ((depth - 1) % 64)) & 1;
      Next next = step(first, object);
      if (next == Next::Error) return false;
      if (next == Next::Item) {
        if (object && !skip_key()) return false;
        break;
      }
      --depth;
      first = false;
    }
  }
}

bool Reader::finish() {
  skip_whitespace();
  return p_ == end_ || fail_peek("trailing characters");
}

}  // namespace qb::json
