// The pull reader: every message of malformed text with its position, number
// classification, strings, the nesting budget and skipping.
#include "platform/json/reader.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "test_records.hpp"

namespace {

using qb::json::Error;
using qb::json::Number;
using qb::json::Position;
using qb::rec::Value;

struct Malformed {
  std::string text;
  std::string message;
  std::size_t line;
  std::size_t column;
};

// Positions name the last byte examined: the offending byte of a syntax
// error, the end of the input for an early end, and, after a line feed,
// column 0 of the next line.
const std::vector<Malformed> kMalformed = {
    {"", "EOF while parsing a value", 1, 0},
    {" \n ", "EOF while parsing a value", 2, 1},
    {"[", "EOF while parsing a list", 1, 1},
    {"[1", "EOF while parsing a list", 1, 2},
    {"[1,", "EOF while parsing a value", 1, 3},
    {"{", "EOF while parsing an object", 1, 1},
    {"{\"a\"", "EOF while parsing an object", 1, 4},
    {"{\"a\":", "EOF while parsing a value", 1, 5},
    {"{\"a\":1", "EOF while parsing an object", 1, 6},
    {"{\"a\":1,", "EOF while parsing a value", 1, 7},
    {"\"abc", "EOF while parsing a string", 1, 4},
    {"\"a\\", "EOF while parsing a string", 1, 3},
    {"\"\\u12", "EOF while parsing a string", 1, 5},
    {"{\"a\" 1}", "expected `:`", 1, 6},
    {"[1 2]", "expected `,` or `]`", 1, 4},
    {"{\"a\":1 \"b\":2}", "expected `,` or `}`", 1, 8},
    {"nul", "EOF while parsing a value", 1, 3},
    {"nulx", "expected ident", 1, 4},
    {"[tru]", "expected ident", 1, 5},
    {"fals", "EOF while parsing a value", 1, 4},
    {"@", "expected value", 1, 1},
    {"[1,@]", "expected value", 1, 4},
    {"+1", "expected value", 1, 1},
    {".5", "expected value", 1, 1},
    {"\"\\x\"", "invalid escape", 1, 3},
    {"\"\\u12G4\"", "invalid escape", 1, 7},
    {"01", "invalid number", 1, 2},
    {"-x", "invalid number", 1, 2},
    {"-", "EOF while parsing a value", 1, 1},
    {"1.", "EOF while parsing a value", 1, 2},
    {"1.x", "invalid number", 1, 3},
    {"1e", "EOF while parsing a value", 1, 2},
    {"1e+x", "invalid number", 1, 4},
    {"1e400", "number out of range", 1, 5},
    {"[-1.5e309]", "number out of range", 1, 9},
    {"\"\xff\"", "invalid unicode code point", 1, 3},
    {"\"a\xc3\"", "invalid unicode code point", 1, 4},
    {"\"\xed\xa0\x80\"", "invalid unicode code point", 1, 5},  // an encoded surrogate
    {"\"\xc0\xaf\"", "invalid unicode code point", 1, 4},      // an overlong form
    {"\"a\x01\"", "control character (\\u0000-\\u001F) found while parsing a string", 1, 3},
    {"\"a\nb\"", "control character (\\u0000-\\u001F) found while parsing a string", 2, 0},
    {"{1:2}", "key must be a string", 1, 2},
    {"{\"a\":1,2:3}", "key must be a string", 1, 8},
    // Surrogate escapes: a low half alone names no character; a high half
    // must be followed by the escape of a low one.
    {"\"\\uDC00\"", "invalid unicode code point", 1, 7},
    {"\"a\\uDFFFb\"", "invalid unicode code point", 1, 8},
    {"\"\\uD800\"", "lone leading surrogate in hex escape", 1, 8},
    {"\"\\uDBFF\"}", "lone leading surrogate in hex escape", 1, 8},
    {"\"\\uD800x\"", "lone leading surrogate in hex escape", 1, 8},
    {"\"\\uD800\\n\"", "lone leading surrogate in hex escape", 1, 9},
    {"\"\\uD800\\u0041\"", "lone leading surrogate in hex escape", 1, 13},
    {"\"\\uD800\\uD800\"", "lone leading surrogate in hex escape", 1, 13},
    {"\"\\uD800\\uDC0\"", "unexpected end of hex escape", 1, 13},
    {"\"\\uD800", "EOF while parsing a string", 1, 7},
    {"\"\\u12\"", "unexpected end of hex escape", 1, 6},
    {"\"\\u\"", "unexpected end of hex escape", 1, 4},
    {"[1,]", "trailing comma", 1, 4},
    {"{\"a\":1,}", "trailing comma", 1, 8},
    {"[\n1,\n]", "trailing comma", 3, 1},
    {"1 2", "trailing characters", 1, 3},
    {"{} x", "trailing characters", 1, 4},
    {"nullx", "trailing characters", 1, 5},
};

// Each text is read as a Value, which accepts any well-formed JSON. So every failure here comes
// from the reader itself and not from a record's field checks, and both the message and the full
// position must match the row.
TEST(Reader, MalformedTextFailsWithItsMessageAndPosition) {
  for (const Malformed& m : kMalformed) {
    auto read = qb::json::read<Value>(m.text);
    ASSERT_FALSE(read.has_value()) << m.text;
    EXPECT_EQ(read.error().message, m.message) << m.text;
    EXPECT_EQ(read.error().position, (Position{m.line, m.column})) << m.text;
  }
}

// text() appends " at line L column C" only when a position is present. An Error built with
// std::nullopt gives its message alone.
TEST(Reader, ErrorTextCarriesThePosition) {
  auto read = qb::json::read<Value>("[1,]");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().text(), "trailing comma at line 1 column 4");
  EXPECT_EQ((Error{"x", std::nullopt}.text()), "x");
}

// Values skipped as unknown members are checked as strictly as values read,
// with the same messages.
TEST(Reader, SkippedValuesAreValidatedWithTheSameMessages) {
  // Each bad value sits under the key "x" and is read into jt::Nothing, which accepts an object of
  // unknown members. So every case exercises the skipping path rather than the reading path, and
  // the expected messages are the same ones the reader gives.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({"x":[1,,2]})", "expected value"},
      {R"({"x":[1,]})", "trailing comma"},
      {R"({"x":{"a":1,}})", "trailing comma"},
      {R"({"x":{"a" 1}})", "expected `:`"},
      {R"({"x":{1:1}})", "key must be a string"},
      {R"({"x":[1 2]})", "expected `,` or `]`"},
      {R"({"x":{"a":1 "b":2}})", "expected `,` or `}`"},
      {R"({"x":"\q"})", "invalid escape"},
      {R"({"x":"\u12X4"})", "invalid escape"},
      {R"({"x":01})", "invalid number"},
      {R"({"x":tru})", "expected ident"},
      {"{\"x\":\"\xff\"}", "invalid unicode code point"},
      {"{\"x\":\"\x1f\"}", "control character (\\u0000-\\u001F) found while parsing a string"},
      {R"({"x":[[[)", "EOF while parsing a list"},
      {R"({"x":{"a":)", "EOF while parsing a value"},
      {R"({"x":{)", "EOF while parsing an object"},
  };
  for (const auto& [text, message] : cases) {
    // Only the message is compared here, not the position.
    auto read = qb::json::read<jt::Nothing>(text);
    ASSERT_FALSE(read.has_value()) << text;
    EXPECT_EQ(read.error().message, message) << text;
  }
  // Well-formed but unreadable as text, or too large for a double: skipped
  // values are not converted, so they pass.
  EXPECT_TRUE(
      qb::json::read<jt::Nothing>(R"({"x":"\uD800","y":1e999,"z":{"deep":[1,2,{"w":null}]}})"));
}

// The expected kinds show the rule. A non-negative integer up to 18446744073709551615 is Unsigned,
// and a negative integer down to -9223372036854775808 is Negative. Everything else is Float:
// integers one past either end (so 18446744073709551616 becomes 18446744073709552000.0), "-0"
// (which keeps its sign), and any text with a fraction or exponent even when whole, such as "7e0".
// Underflow like 1e-400 quietly gives 0.0, unlike the overflow error in the malformed table.
TEST(Reader, NumbersAreClassifiedOnReading) {
  struct Case {
    std::string text;
    Number::Kind kind;
    std::string description;
  };
  const std::vector<Case> cases = {
      {"0", Number::Kind::Unsigned, "integer `0`"},
      {"18446744073709551615", Number::Kind::Unsigned, "integer `18446744073709551615`"},
      {"18446744073709551616", Number::Kind::Float, "floating point `18446744073709552000.0`"},
      {"-1", Number::Kind::Negative, "integer `-1`"},
      {"-9223372036854775808", Number::Kind::Negative, "integer `-9223372036854775808`"},
      {"-9223372036854775809", Number::Kind::Float, "floating point `-9223372036854776000.0`"},
      {"-0", Number::Kind::Float, "floating point `-0.0`"},
      {"7.0", Number::Kind::Float, "floating point `7.0`"},
      {"7.5", Number::Kind::Float, "floating point `7.5`"},
      {"7e0", Number::Kind::Float, "floating point `7.0`"},
      {"1E+2", Number::Kind::Float, "floating point `100.0`"},
      {"1e-400", Number::Kind::Float, "floating point `0.0`"},
      {"-1e-400", Number::Kind::Float, "floating point `-0.0`"},
      {"0.1", Number::Kind::Float, "floating point `0.1`"},
  };
  for (const Case& c : cases) {
    // The Reader is driven directly: peek() reports the next token's kind, then number() fills n.
    // On failure number() returns false and leaves the message in error().
    qb::json::Reader reader(c.text);
    ASSERT_EQ(reader.peek(), qb::json::Token::Number) << c.text;
    Number n;
    ASSERT_TRUE(reader.number(n)) << c.text << ": " << reader.error().message;
    EXPECT_EQ(n.kind, c.kind) << c.text;
    EXPECT_EQ(n.describe(), c.description) << c.text;
  }
}

TEST(Reader, StringsResolveEscapesIntoUtf8) {
  auto read = qb::json::read<std::vector<std::string>>(
      R"(["plain", "a\"b\\c\/d", "\b\f\n\r\t", "\u00e9\u4e2d\ud83d\ude00", "\u0000",)"
      R"( "é中😀"])");
  ASSERT_TRUE(read) << read.error().text();
  EXPECT_EQ(*read, (std::vector<std::string>{"plain", "a\"b\\c/d", "\b\f\n\r\t",
                                             "\xc3\xa9\xe4\xb8\xad\xf0\x9f\x98\x80",
                                             std::string(1, '\0'), "é中😀"}));
}

// The block scan this machine uses (SSE2 on x86-64) and the generic one that
// other machines build must find the same byte: each byte value at each place
// of a block, behind plain text or behind another special byte.
template <bool AllowHigh>
void expect_scans_agree() {
  namespace d = qb::json::detail;
  // The plain-byte table depends on AllowHigh. With high bytes allowed it is kTextByte; otherwise
  // it is kPlainStringByte. A byte is special exactly when this table marks it not plain, which
  // defines the expected index.
  const auto& plain = AllowHigh ? d::kTextByte : d::kPlainStringByte;
  const d::Specials<AllowHigh> used;
  const d::GenericSpecials<AllowHigh> generic;
  // This puts each of the 256 byte values at each index of the block, followed by either 'a' or a
  // quote. Both scanners must then report the first special byte in the block.
  for (int byte = 0; byte < 256; ++byte) {
    for (int at = 0; at < d::kBlock; ++at) {
      for (char after : {'a', '"'}) {
        std::string block(d::kBlock, 'a');
        block[static_cast<std::size_t>(at)] = static_cast<char>(byte);
        // At the last index there is no following byte, and the guard keeps the write inside the
        // block.
        if (at + 1 < d::kBlock) block[static_cast<std::size_t>(at) + 1] = after;
        auto special = [&](char c) { return !plain[static_cast<unsigned char>(c)]; };
        // find_if returns end() when no byte is special, so want equals kBlock in that case.
        const auto want = static_cast<int>(std::ranges::find_if(block, special) - block.begin());
        EXPECT_EQ(used.find(block.data()), want) << byte << " at " << at;
        EXPECT_EQ(generic.find(block.data()), want) << byte << " at " << at;
        // copy() must return the same index as find() and still copy all kBlock bytes, whichever
        // byte stops the scan. Every other byte of the block is 'a' or a quote, so high can only
        // come from the placed byte, and it must be set exactly when that byte is 0x80 or above.
        char copied[d::kBlock];
        bool high = false;
        EXPECT_EQ(used.copy(block.data(), copied, high), want) << byte << " at " << at;
        EXPECT_EQ(std::string_view(copied, d::kBlock), block);
        EXPECT_EQ(high, byte >= 0x80) << byte;
        // A fresh flag starting false judges the generic copy on its own result, separate from the
        // first copy's flag.
        bool generic_high = false;
        EXPECT_EQ(generic.copy(block.data(), copied, generic_high), want) << byte << " at " << at;
        EXPECT_EQ(generic_high, byte >= 0x80) << byte;
      }
    }
  }
}

// Both instantiations are checked, so the string table and the text table are each compared across
// the two scanners.
TEST(Reader, BlockScansAgreeOnEveryByte) {
  expect_scans_agree<false>();
  expect_scans_agree<true>();
}

// Strings are scanned, and with escapes copied, sixteen bytes at a time:
// every escape and every kind of text must read the same wherever it falls
// against those blocks, in short strings and past the first block.
TEST(Reader, StringsReadAlikeAtEveryOffset) {
  // Each piece pairs a JSON form with the text it must decode to. pieces[0] is an escape and
  // pieces[7] is a raw multi-byte character. Using both as the second piece puts either an escape
  // or a raw high byte after the first piece.
  const struct {
    std::string_view json;
    std::string_view text;
  } pieces[] = {
      {"\\n", "\n"},
      {"\\\"", "\""},
      {"\\\\", "\\"},
      {"\\/", "/"},
      {"\\u00e9", "\u00e9"},
      {"\\u0000", std::string_view("\0", 1)},
      {"\\ud83d\\ude00", "\U0001F600"},
      {"\u00e9", "\u00e9"},
      {"\U0001F600", "\U0001F600"},
  };
  // before slides the first piece across 0 to 40 bytes, past the first two 16-byte blocks. after
  // values 14 to 17 put the second piece around a block edge measured from the first piece's end.
  // The second array element, b alone, checks that reading resumes correctly after the first
  // string.
  for (std::size_t before = 0; before <= 40; ++before) {
    for (std::size_t after : {0, 1, 14, 15, 16, 17, 40}) {
      for (const auto& first : pieces) {
        for (const auto& second : {pieces[0], pieces[7]}) {
          const std::string a(before, 'a'), b(after, 'b');
          const std::string json = "[\"" + a + std::string(first.json) + b +
                                   std::string(second.json) + "\",\"" + b + "\"]";
          auto read = qb::json::read<std::vector<std::string>>(json);
          ASSERT_TRUE(read) << json << ": " << read.error().text();
          EXPECT_EQ(*read, (std::vector<std::string>{a + std::string(first.text) + b +
                                                         std::string(second.text),
                                                     b}))
              << json;
          // The same array placed under an unknown member must also pass when skipped.
          EXPECT_TRUE(qb::json::read<jt::Nothing>("{\"x\":" + json + "}")) << json;
        }
      }
    }
  }
}

// A fault in a string fails with the same message and position wherever it
// falls, after an escape or not, read or skipped. Bad UTF-8 is judged once
// the string has ended, so a later fault of another kind comes first.
TEST(Reader, StringFaultsAreFoundAtEveryOffset) {
  // Columns count from the start of the fault. For example, with an empty lead and before = 3,
  // head is 4 bytes, so "\\q" with column 2 expects column 6, the q. Faults with column 0 are bad
  // UTF-8, which is reported at json.size(), the closing quote, since it is judged only once the
  // string has ended.
  const struct {
    std::string_view fault;
    std::string_view message;
    std::size_t column;  // from the start of the fault; 0: just after the closing quote
  } faults[] = {
      {"\x01", "control character (\\u0000-\\u001F) found while parsing a string", 1},
      {"\\q", "invalid escape", 2},
      {"\\u00G0", "invalid escape", 6},
      {"\\uDC00", "invalid unicode code point", 6},
      {"\xff", "invalid unicode code point", 0},
      {"\xe2\x82", "invalid unicode code point", 0},
      {"\xed\xa0\x80", "invalid unicode code point", 0},
      {"\xff\\n", "invalid unicode code point", 0},  // before the first escape
      {"\xe9\\q", "invalid escape", 3},
      {"\xe9\x01", "control character (\\u0000-\\u001F) found while parsing a string", 2},
  };
  // The lead puts nothing, an escape, or a raw multi-byte character before the plain run, so every
  // fault is also tried after each of those.
  for (std::string_view lead : {"", "\\t", "\u00e9"}) {
    for (std::size_t before = 0; before <= 40; ++before) {
      for (std::size_t after : {0, 1, 15, 16, 17, 40}) {
        for (const auto& f : faults) {
          const std::string head = "\"" + std::string(lead) + std::string(before, 'a');
          const std::string json = head + std::string(f.fault) + std::string(after, 'b') + "\"";
          // Converts the table's relative column into the absolute column, choosing the end of the
          // text for faults judged at the string's end.
          const std::size_t column = f.column == 0 ? json.size() : head.size() + f.column;
          auto read = qb::json::read<std::string>(json);
          ASSERT_FALSE(read) << json;
          EXPECT_EQ(read.error().message, f.message) << json;
          EXPECT_EQ(read.error().position, (Position{1, column})) << json;
          // Skipping never decodes a \u escape, so a lone low half passes there.
          auto skipped = qb::json::read<jt::Nothing>("{\"x\":" + json + "}");
          if (f.message == "invalid unicode code point" && f.fault.starts_with("\\u")) {
            EXPECT_TRUE(skipped) << json;
          } else {
            ASSERT_FALSE(skipped) << json;
            EXPECT_EQ(skipped.error().message, f.message) << json;
          }
        }
      }
      // An unclosed string at every length and lead must end with the EOF message, positioned at
      // the last byte of input, which equals cut.size().
      const std::string cut = "\"" + std::string(lead) + std::string(before, 'a');
      auto read = qb::json::read<std::string>(cut);
      ASSERT_FALSE(read) << cut;
      EXPECT_EQ(read.error().message, "EOF while parsing a string") << cut;
      EXPECT_EQ(read.error().position, (Position{1, cut.size()})) << cut;
    }
  }
}

// Builds depth opening brackets, then inner, then the same number of closing brackets, so
// nested(2) is "[[]]".
std::string nested(int depth, std::string_view inner = "") {
  return std::string(static_cast<std::size_t>(depth), '[') + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), ']');
}

// Exactly 127 arrays may be open at once. The 128th '[' fails, and it is also the reported column
// 128.
TEST(Reader, AtMost127ArraysAndObjectsAreOpenAtOnce) {
  EXPECT_TRUE(qb::json::read<Value>(nested(127)));
  auto deep = qb::json::read<Value>(nested(128));
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 128");
  // The record's own object counts: a Value field opened inside it has 126 more.
  EXPECT_TRUE(qb::json::read<jt::Kinds>("{\"payload\":" + nested(126) + "}"));
  EXPECT_EQ(qb::json::read<jt::Kinds>("{\"payload\":" + nested(127) + "}").error().message,
            "recursion limit exceeded");
  // Records nested in records, and lists, spend it the same way.
  auto chain = [](int records, std::string_view inner) {
    std::string text;
    for (int i = 0; i < records; ++i) text += "{\"next\":";
    return text + std::string(inner) + std::string(static_cast<std::size_t>(records), '}');
  };
  // 127 records nested through "next" is the limit; 128 fails.
  EXPECT_TRUE(qb::json::read<jt::Kinds>(chain(127, "null")));
  EXPECT_EQ(qb::json::read<jt::Kinds>(chain(128, "null")).error().message,
            "recursion limit exceeded");
  // 125 records, plus the innermost record, plus its "leaves" array, makes 127 open. An element {}
  // inside the array would be the 128th and fails.
  EXPECT_TRUE(qb::json::read<jt::Kinds>(chain(125, R"({"leaves":[]})")));
  EXPECT_EQ(qb::json::read<jt::Kinds>(chain(125, R"({"leaves":[{}]})")).error().message,
            "recursion limit exceeded");
}

// A million levels is far past the 127 budget, so success here shows that skipped values are not
// counted against it.
TEST(Reader, SkippingDeepValuesNeitherSpendsTheBudgetNorRecurses) {
  constexpr int kDepth = 1'000'000;
  EXPECT_TRUE(qb::json::read<jt::Nothing>("{\"x\":" + nested(kDepth) + "}"));
  std::string open = "{\"x\":" + std::string(kDepth, '[');
  auto unclosed = qb::json::read<jt::Nothing>(open);
  ASSERT_FALSE(unclosed);
  // The EOF message names the innermost open container, a list here.
  EXPECT_EQ(unclosed.error().message, "EOF while parsing a list");
  std::string mixed = "{\"x\":";
  for (int i = 0; i < kDepth / 2; ++i) mixed += "{\"k\":[";
  // The final '}' comes right after a '['. The error is "expected value" rather than a bracket
  // mismatch, which shows the skipper tracks the kind of each open level, not just a count.
  EXPECT_EQ(qb::json::read<jt::Nothing>(mixed + "}").error().message, "expected value");
}

TEST(Reader, WhitespaceIsSpaceTabLineFeedAndCarriageReturnOnly) {
  // Space, tab, carriage return and line feed are all accepted before, inside and after the value.
  EXPECT_TRUE(qb::json::read<Value>(" \t\r\n[ 1 ,\t2 ]\r\n "));
  // A form feed is not whitespace, so before a value it fails as "expected value". A vertical tab
  // after a value counts as trailing characters.
  EXPECT_EQ(qb::json::read<Value>("\f1").error().message, "expected value");
  EXPECT_EQ(qb::json::read<Value>("1\v").error().message, "trailing characters");
}

}  // namespace
