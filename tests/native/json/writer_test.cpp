// Writing: string escaping, the number layout of Value, records from their
// field tables (what is left out, how each kind looks), errors, and reading
// back what was written.
#include "platform/json/writer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "test_records.hpp"

namespace {

using jt::Choice;
using jt::Kinds;
using jt::Leaf;
using qb::rec::Box;
using qb::rec::Bytes;
using qb::rec::OpenEnum;
using qb::rec::Struct;
using qb::rec::Timestamp;
using qb::rec::Value;

std::string string_json(std::string_view text) {
  std::string out;
  qb::json::append_string(out, text);
  return out;
}

// Only the quote, the backslash and bytes below 0x20 are escaped. '/', 0x7f and multi-byte UTF-8
// pass through unchanged.
TEST(Writer, EscapesQuoteBackslashAndControlBytesOnly) {
  EXPECT_EQ(string_json("plain"), R"("plain")");
  EXPECT_EQ(string_json("a\"b\\c/d"), R"("a\"b\\c/d")");
  EXPECT_EQ(string_json("\b\t\n\f\r"), R"("\b\t\n\f\r")");
  EXPECT_EQ(string_json(std::string("\x01\x1f\0\x0b", 4)), R"("\u0001\u001f\u0000\u000b")");
  EXPECT_EQ(string_json("\x7f é中😀"), "\"\x7f é中😀\"");
}

std::string number_json(double v) {
  std::string out;
  auto ok = qb::json::append_number(out, v);
  return ok ? out : ok.error().message;
}

// Digits are the shortest that read back as the same double. Plain notation is used from 1e-5 up
// to below 1e16, and an exponent with an explicit sign otherwise ("1e+16", "1e-6"). A whole number
// in plain form gets ".0".
TEST(Writer, NumbersInShortestDigitsPlainFromTenToTheMinus5To15) {
  // 9007199254740993 is not a double: the literal rounds to 2^53, and that is what gets written.
  // Likewise 12345678901234567 rounds to the nearest double, whose shortest digits end in 568.
  const std::vector<std::pair<double, std::string>> cases = {
      {1, "1.0"},
      {0, "0.0"},
      {-0.0, "-0.0"},
      {2.5, "2.5"},
      {-7, "-7.0"},
      {0.1, "0.1"},
      {100, "100.0"},
      {1e15, "1000000000000000.0"},
      {1234567890123456.0, "1234567890123456.0"},
      {1e16, "1e+16"},
      {12345678901234567.0, "1.2345678901234568e+16"},
      {1e-5, "0.00001"},
      {1.25e-5, "0.0000125"},
      {1e-6, "1e-6"},
      {1.5e-7, "1.5e-7"},
      {-1.5e-7, "-1.5e-7"},
      {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
      {std::numeric_limits<double>::denorm_min(), "5e-324"},
      {9007199254740993.0, "9007199254740992.0"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(number_json(value), text) << value;
  constexpr const char* kNonFinite =
      "Value.number_value must be finite; NaN and Infinity are not valid JSON numbers";
  // NaN and either infinity are refused with the same message.
  EXPECT_EQ(number_json(std::nan("")), kNonFinite);
  EXPECT_EQ(number_json(-std::numeric_limits<double>::infinity()), kNonFinite);
}

// Reads the text as a Value and writes it back; if either step fails, that step's error text is
// returned.
std::string value_round_trip(std::string_view text) {
  auto value = qb::json::read<Value>(text);
  if (!value) return value.error().text();
  auto json = qb::json::to_json(*value);
  return json ? *json : json.error().text();
}

TEST(Writer, ValuesWriteBackCompactly) {
  EXPECT_EQ(value_round_trip("1"), "1.0");
  EXPECT_EQ(value_round_trip(" [1, 2.5, -0] "), "[1.0,2.5,-0.0]");
  EXPECT_EQ(value_round_trip(R"({"a":1,"a":2})"), R"({"a":2.0})");
  EXPECT_EQ(value_round_trip(" null "), "null");
  EXPECT_EQ(value_round_trip(R"(["\u00e9\n\t\u0001/", true, false, {}, []])"),
            "[\"é\\n\\t\\u0001/\",true,false,{},[]]");
  EXPECT_EQ(qb::json::to_json(Value{}).value(), "null");
  // A NaN nested inside a struct still fails the whole write.
  Value nan_inside{.kind = Box<Struct>(Struct{.fields = {{"x", Value{.kind = std::nan("")}}}})};
  EXPECT_EQ(qb::json::to_json(nan_inside).error().text(),
            "Value.number_value must be finite; NaN and Infinity are not valid JSON numbers");
}

// Non-optional fields at their default are left out, so an all-default Kinds writes "{}".
// Optionals are written whenever present, even when empty or zero: title "", optSmall 0, payload
// null, leaf {}.
TEST(Writer, RecordsLeaveOutDefaultsAndWritePresentOptionals) {
  EXPECT_EQ(qb::json::to_json(Kinds{}).value(), "{}");
  Kinds k{
      .name = "n",
      .title = "",
      .flag = true,
      .maybe = false,
      .small = -2,
      .count = 3,
      .big = -5,
      .opt_small = 0,
      .opt_big = 0,
      .data = Bytes{"\x01\x02"},
      .color = OpenEnum<jt::Color>{7},
      .maybe_color = OpenEnum<jt::Color>{0},
      .when = Timestamp{0, 500000000},
      .payload = Value{},
      .leaf = Leaf{},
      .tags = {"a", ""},
      .leaves = {Leaf{"x"}, Leaf{}},
      .labels = {{"k", "v"}},
      .named = {{"e", Leaf{}}},
      .next = Box<Kinds>(Kinds{.color = OpenEnum<jt::Color>{5}}),
  };
  // maybe_color is 0 yet written by name because it is present. The timestamp with half a second
  // gets three fraction digits.
  EXPECT_EQ(qb::json::to_json(k).value(),
            R"({"name":"n","title":"","flag":true,"maybe":false,"small":-2,"count":3,)"
            R"("big":"-5","optSmall":0,"optBig":"0","data":"AQI=","color":7,)"
            R"("maybeColor":"COLOR_UNSPECIFIED","when":"1970-01-01T00:00:00.500Z",)"
            R"("payload":null,"leaf":{},"tags":["a",""],"leaves":[{"text":"x"},{}],)"
            R"("labels":{"k":"v"},"named":{"e":{}},"next":{"color":"BLUE"}})");
  // Unity Catalog keys are the snake_case names.
  EXPECT_EQ(qb::json::to_json(Kinds{.opt_small = 1}, qb::json::unity_catalog).value(),
            R"({"opt_small":1})");
}

// Only the set alternative is written, under its member's JSON key, even when its value is empty.
TEST(Writer, OneofsWriteTheirSetMember) {
  EXPECT_EQ(qb::json::to_json(Choice{}).value(), "{}");
  EXPECT_EQ(qb::json::to_json(Choice{.pick = std::string()}).value(), R"({"theWord":""})");
  EXPECT_EQ(qb::json::to_json(Choice{.pick = Value{}}).value(), R"({"literal":null})");
  EXPECT_EQ(qb::json::to_json(Choice{.id = "i", .pick = Leaf{"t"}}).value(),
            R"({"id":"i","leaf":{"text":"t"}})");
  EXPECT_EQ(qb::json::to_json(jt::Lenient{.source = Box<Leaf>(Leaf{})}).value(),
            R"({"second":{}})");
}

// An error anywhere, here in a nested record after earlier fields were already handled, makes
// to_json return that error instead of any text.
TEST(Writer, FailuresStopTheWrite) {
  EXPECT_EQ(qb::json::to_json(Kinds{.when = Timestamp{0, -1}}).error().text(),
            "invalid Timestamp: nanos -1 is outside [0, 999999999]");
  EXPECT_EQ(qb::json::to_json(Kinds{.leaves = {Leaf{}}, .next = Box<Kinds>(Kinds{
                                  .payload = Value{.kind = HUGE_VAL}})})
                .error()
                .text(),
            "Value.number_value must be finite; NaN and Infinity are not valid JSON numbers");
}

// ObjectWriter builds an object member by member under keys the caller passes, used as given (for
// example "createTime"). Each write_member returns a result to check.
TEST(Writer, MembersOfABody) {
  std::string body;
  qb::json::ObjectWriter object(body);
  ASSERT_TRUE(qb::json::write_member(object, "principal", Leaf{"u", ""}));
  ASSERT_TRUE(qb::json::write_member(object, "volumes", qb::rec::Map<std::string>{{"a", "b"}}));
  ASSERT_TRUE(qb::json::write_member(object, "createTime", Timestamp{1704067200, 0}));
  // The body is complete only once close has run.
  object.close();
  EXPECT_EQ(body,
            R"({"principal":{"text":"u","note":""},"volumes":{"a":"b"},)"
            R"("createTime":"2024-01-01T00:00:00Z"})");
}

// This round trip covers the extremes of every integer width, bytes with NUL and high bytes, an
// unknown negative enum value, the earliest timestamp with a nine-digit fraction, and a Value
// holding a huge number.
TEST(Writer, WhatIsWrittenReadsBackTheSame) {
  Kinds k{
      .name = "n\"\\\x01é",
      .title = "",
      .maybe = true,
      .small = -2147483647 - 1,
      .count = 4294967295u,
      .big = std::numeric_limits<std::int64_t>::min(),
      .opt_big = std::numeric_limits<std::int64_t>::max(),
      .data = Bytes{std::string("\0\xff\xfe", 3)},
      .color = OpenEnum<jt::Color>{-3},
      .maybe_color = OpenEnum<jt::Color>{2},
      .when = Timestamp{-62135596800, 1500},
      .payload = Value{.kind = Box<qb::rec::ListValue>(qb::rec::ListValue{
                           .values = {Value{.kind = 1e300}, Value{.kind = std::string("s")},
                                      Value{.kind = OpenEnum<qb::rec::NullValue>{}}}})},
      .leaf = Leaf{"", ""},
      .tags = {"", "x"},
      .labels = {{"", ""}, {"k", "v"}},
      .next = Box<Kinds>(Kinds{.name = "inner"}),
  };
  // Each text is read back with the options it was written with: camelCase keys by default,
  // snake_case under unity_catalog.
  for (bool uc : {false, true}) {
    std::string text = uc ? qb::json::to_json(k, qb::json::unity_catalog).value()
                          : qb::json::to_json(k).value();
    auto back = uc ? qb::json::read<Kinds>(text, qb::json::unity_catalog)
                   : qb::json::read<Kinds>(text);
    ASSERT_TRUE(back) << text << ": " << back.error().text();
    // The defaulted operator== compares field by field, down through next.
    EXPECT_TRUE(*back == k) << text;
  }
}

}  // namespace
