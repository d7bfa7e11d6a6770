// Field kinds: what each accepts, what null and absence give, and the exact
// refusal of everything else.
#include "platform/json/kinds.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "platform/json/read.hpp"
#include "read_cases.hpp"
#include "test_records.hpp"

namespace {

using jt::Kinds;
using jt::Leaf;
using qb::rec::Box;
using qb::rec::Bytes;
using qb::rec::ListValue;
using qb::rec::OpenEnum;
using qb::rec::Struct;
using qb::rec::Timestamp;
using qb::rec::Value;

using Color = OpenEnum<jt::Color>;

using Case = jt::Case<Kinds>;

// Each case pairs a body with either the record it should read to or the exact error text it must
// fail with, as the two kinds of entries below show.
void check(const std::vector<Case>& cases) { jt::check<Kinds>(cases); }

// Wraps a double as a Value. A JSON number in a payload becomes a double, so 9007199254740993
// (2^53 + 1) comes back as 9007199254740992.0.
Value number(double v) { return Value{.kind = v}; }

TEST(Kinds, Strings) {
  // A null gives the default record for both fields. The refusal texts differ, though: "name"
  // names null among what it expects and "title" does not.
  check({
      {R"({"name":"x"})", Kinds{.name = "x"}},
      {R"({"name":null})", Kinds{}},
      {R"({"name":5})", "invalid type: integer `5`, expected a string or null"},
      {R"({"name":-5})", "invalid type: integer `-5`, expected a string or null"},
      {R"({"name":true})", "invalid type: boolean `true`, expected a string or null"},
      {R"({"name":[1]})", "invalid type: sequence, expected a string or null"},
      {R"({"name":{}})", "invalid type: map, expected a string or null"},
      {R"({"title":null})", Kinds{}},
      {R"({"title":""})", Kinds{.title = ""}},
      {R"({"title":"t"})", Kinds{.title = "t"}},
      {R"({"title":0.5})", "invalid type: floating point `0.5`, expected a string"},
  });
}

TEST(Kinds, Booleans) {
  // "maybe" keeps an explicit false apart from the default. Like "title", it leaves "or null" out
  // of its refusal text. Neither field takes a quoted boolean.
  check({
      {R"({"flag":true})", Kinds{.flag = true}},
      {R"({"flag":null})", Kinds{}},
      {R"({"flag":"true"})", "invalid type: string \"true\", expected a boolean or null"},
      {R"({"maybe":false})", Kinds{.maybe = false}},
      {R"({"maybe":null})", Kinds{}},
      {R"({"maybe":"false"})", "invalid type: string \"false\", expected a boolean"},
      {R"({"maybe":0})", "invalid type: integer `0`, expected a boolean"},
  });
}

TEST(Kinds, Int32AcceptsIntegersWholeFloatsAndIntegerStrings) {
  // Shared tail of every refusal text for the i32 field "small".
  constexpr const char* kExpect = "an i32 as integer, string, float, or null";
  std::vector<Case> cases;
  // Each spelling must read as 7: bare or quoted, whole floats, exponent forms, a leading plus or
  // zero, and "700e-2" (700 × 10^-2).
  for (const char* seven : {"7", "7.0", "7e0", "0.7e1", R"("7")", R"("+7")", R"("7.0")",
                            R"("7e0")", R"("0.7e1")", R"("07")", R"("700e-2")"}) {
    cases.push_back({std::string(R"({"small":)") + seven + "}", Kinds{.small = 7}});
  }
  // Builds "invalid <what>: <found>, expected ..." for "small". `what` stays "value" for a number
  // or string of the wrong value and is "type" for a JSON kind that is never accepted.
  auto refused = [&](const char* value, const std::string& found, const char* what = "value") {
    cases.push_back({std::string(R"({"small":)") + value + "}",
                     std::string("invalid ") + what + ": " + found + ", expected " + kExpect});
  };
  cases.push_back({R"({"small":null})", Kinds{}});
  // The i32 minimum is accepted, while one past the maximum (2147483648) is refused below, whether
  // bare, as a whole float or quoted.
  cases.push_back({R"({"small":-2147483648})", Kinds{.small = -2147483648}});
  cases.push_back({R"({"small":"2147483647"})", Kinds{.small = 2147483647}});
  refused("7.5", "floating point `7.5`");
  refused("2147483648", "integer `2147483648`");
  refused("-2147483649", "integer `-2147483649`");
  refused("2147483648.0", "floating point `2147483648.0`");
  refused(R"("7.5")", "string \"7.5\"");
  refused(R"("07x")", "string \"07x\"");
  refused(R"(" 7")", "string \" 7\"");
  refused(R"("7 ")", "string \"7 \"");
  refused(R"("0x10")", "string \"0x10\"");
  refused(R"("")", "string \"\"");
  refused(R"("+")", "string \"+\"");
  // A quoted number must name a whole value and have digits on both sides of its point: "1e-1" is
  // 0.1, and "7." and ".7e1" are refused even though "0.7e1" reads.
  refused(R"("1e-1")", "string \"1e-1\"");
  refused(R"("7.")", "string \"7.\"");
  refused(R"(".7e1")", "string \".7e1\"");
  refused(R"("2147483648")", "string \"2147483648\"");
  refused("true", "boolean `true`", "type");
  refused("[7]", "sequence", "type");
  refused("{}", "map", "type");
  check(cases);
}

TEST(Kinds, Uint32AndInt64Ranges) {
  // The i64 maximum, 2^63 - 1. The quoted string form reaches it and the minimum exactly.
  constexpr std::int64_t kMax = 9223372036854775807;
  // Bare integers up to 2^53 are taken as they are. Floats are taken only below 2^52 in size:
  // 4503599627370495.0 reads and 4503599627370496.0 fails. A bare 2^63 fails with a shorter text
  // than the other refusals. Both "optBig" and "opt_big" name the same field.
  check({
      {R"({"count":4294967295})", Kinds{.count = 4294967295u}},
      {R"({"count":"4294967295"})", Kinds{.count = 4294967295u}},
      {R"({"count":-1})",
       "invalid value: integer `-1`, expected a u32 as integer, string, float, or null"},
      {R"({"count":"4294967296"})",
       "invalid value: string \"4294967296\", expected a u32 as integer, string, float, or null"},
      {R"({"big":"9223372036854775807"})", Kinds{.big = kMax}},
      {R"({"big":"-9223372036854775808"})", Kinds{.big = -kMax - 1}},
      {R"({"big":"-9.223372036854775808e18"})", Kinds{.big = -kMax - 1}},
      {R"({"big":9007199254740992})", Kinds{.big = 9007199254740992}},
      {R"({"big":4503599627370495.0})", Kinds{.big = 4503599627370495}},
      {R"({"big":-4503599627370495.0})", Kinds{.big = -4503599627370495}},
      {R"({"big":1e15})", Kinds{.big = 1000000000000000}},
      {R"({"big":"1e3"})", Kinds{.big = 1000}},
      {R"({"big":"2.50e1"})", Kinds{.big = 25}},
      {R"({"big":"-4.0"})", Kinds{.big = -4}},
      {R"({"big":"1E+3"})", Kinds{.big = 1000}},
      {R"({"big":"-0"})", Kinds{}},
      {R"({"big":-0})", Kinds{}},
      {R"({"big":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected an i64 value"},
      {R"({"big":9007199254740992.0})",
       "invalid value: floating point `9007199254740992.0`, expected an i64 as a quoted decimal "
       "string, integer, float, or null"},
      {R"({"big":4503599627370496.0})",
       "invalid value: floating point `4503599627370496.0`, expected an i64 as a quoted decimal "
       "string, integer, float, or null"},
      {R"({"big":1e16})",
       "invalid value: floating point `10000000000000000.0`, expected an i64 as a quoted decimal "
       "string, integer, float, or null"},
      {R"({"big":"9223372036854775808"})",
       "invalid value: string \"9223372036854775808\", expected an i64 as a quoted decimal string, "
       "integer, float, or null"},
      {R"({"big":"1e19"})",
       "invalid value: string \"1e19\", expected an i64 as a quoted decimal string, integer, "
       "float, or null"},
      {R"({"big":"1e999999999999"})",
       "invalid value: string \"1e999999999999\", expected an i64 as a quoted decimal string, "
       "integer, float, or null"},
      {R"({"big":[]})",
       "invalid type: sequence, expected an i64 as a quoted decimal string, integer, float, or "
       "null"},
      {R"({"optSmall":null})", Kinds{}},
      {R"({"optSmall":"-2147483648"})", Kinds{.opt_small = -2147483648}},
      {R"({"optSmall":2147483648})",
       "invalid value: integer `2147483648`, expected an i32 as integer, string, float, or null"},
      {R"({"optBig":0})", Kinds{.opt_big = 0}},
      {R"({"opt_big":"42"})", Kinds{.opt_big = 42}},
      {R"({"optBig":null})", Kinds{}},
  });
}

TEST(Kinds, BytesAreBase64StandardThenUrlSafe) {
  // Builds the expected bytes; 251 and 255 pass through a char cast.
  auto bytes = [](std::initializer_list<int> values) {
    Bytes b;
    for (int v : values) b.data += static_cast<char>(v);
    return b;
  };
  // "-_8" (URL-safe) and "+/8=" (standard) decode to the same two bytes, and padding is optional.
  // An empty string equals the default. "AQI==" has one pad too many and "A" is too short to hold
  // a byte. Symbol errors give the byte value and its offset.
  check({
      {R"({"data":"AQID"})", Kinds{.data = bytes({1, 2, 3})}},
      {R"({"data":"AQI"})", Kinds{.data = bytes({1, 2})}},
      {R"({"data":"AQI="})", Kinds{.data = bytes({1, 2})}},
      {R"({"data":"-_8"})", Kinds{.data = bytes({251, 255})}},
      {R"({"data":"+/8="})", Kinds{.data = bytes({251, 255})}},
      {R"({"data":""})", Kinds{}},
      {R"({"data":null})", Kinds{}},
      {R"({"data":"AQ ID"})", "Invalid symbol 32, offset 2."},
      {R"({"data":"*"})", "Invalid symbol 42, offset 0."},
      {R"({"data":"A"})", "Invalid input length: 1"},
      {R"({"data":"AQI=="})", "Invalid padding"},
      {R"({"data":5})", "invalid type: integer `5`, expected a base64-encoded string, or null"},
  });
}

TEST(Kinds, Enums) {
  // Shared tail of the refusal texts for wrong JSON kinds on "color".
  constexpr const char* kType = "expected a protobuf enum name string, integer value, or null";
  // Any i32 reads, named or not (7, -1). An escaped name is decoded before lookup. Numeric
  // strings, other casing and floats are refused, even a whole 1.0. 18446744073709551616 (2^64) is
  // read as a float, so it is refused as a float with that float's text.
  check({
      {R"({"color":"BLUE"})", Kinds{.color = Color{5}}},
      {R"({"color":5})", Kinds{.color = Color{5}}},
      {R"({"color":7})", Kinds{.color = Color{7}}},
      {R"({"color":-1})", Kinds{.color = Color{-1}}},
      {R"({"color":2147483647})", Kinds{.color = Color{2147483647}}},
      {R"({"color":-2147483648})", Kinds{.color = Color{-2147483647 - 1}}},
      {R"({"color":null})", Kinds{}},
      {R"({"color":"\u0042LUE"})", Kinds{.color = Color{5}}},
      {R"({"color":"5"})", "invalid value: string \"5\", expected a known enum variant name"},
      {R"({"color":"blue"})", "invalid value: string \"blue\", expected a known enum variant name"},
      {R"({"color":""})", "invalid value: string \"\", expected a known enum variant name"},
      {R"({"color":2147483648})",
       "invalid value: integer `2147483648`, expected an integer in i32 range"},
      {R"({"color":-2147483649})",
       "invalid value: integer `-2147483649`, expected an integer in i32 range"},
      {R"({"color":18446744073709551616})",
       std::string("invalid type: floating point `18446744073709552000.0`, ") + kType},
      {R"({"color":1.0})", std::string("invalid type: floating point `1.0`, ") + kType},
      {R"({"color":1e0})", std::string("invalid type: floating point `1.0`, ") + kType},
      {R"({"color":true})", std::string("invalid type: boolean `true`, ") + kType},
      {R"({"color":[]})", std::string("invalid type: sequence, ") + kType},
      {R"({"color":{}})", std::string("invalid type: map, ") + kType},
  });
}

TEST(Kinds, OptionalEnums) {
  // Same as above for "maybeColor", but without "or null".
  constexpr const char* kType = "expected a protobuf enum name string or integer value";
  // Unknown names fail with an "unknown variant" text that quotes the name as given, inner quote
  // included. Integers must fit i32: 4294967296 is refused.
  check({
      {R"({"maybeColor":null})", Kinds{}},
      {R"({"maybeColor":"COLOR_UNSPECIFIED"})", Kinds{.maybe_color = Color{0}}},
      {R"({"maybe_color":"RED"})", Kinds{.maybe_color = Color{1}}},
      {R"({"maybeColor":99})", Kinds{.maybe_color = Color{99}}},
      {R"({"maybeColor":"PURPLE"})", "unknown variant `PURPLE`, there are no variants"},
      {R"({"maybeColor":"a\"b"})", "unknown variant `a\"b`, there are no variants"},
      {R"({"maybeColor":4294967296})",
       "invalid value: integer `4294967296`, expected an i32 enum value"},
      {R"({"maybeColor":1.5})", std::string("invalid type: floating point `1.5`, ") + kType},
      {R"({"maybeColor":false})", std::string("invalid type: boolean `false`, ") + kType},
      {R"({"maybeColor":[1,{"a":2}]})", std::string("invalid type: sequence, ") + kType},
      {R"({"maybeColor":{"a":[1,]}})", "trailing comma"},  // the value is read whole first
  });
}

TEST(Kinds, AStringOfTheReplyIsQuotedCut) {
  // big is 2 << 20 = 2097152 bytes. The refusal quotes the first 1 << 20 = 1048576 and counts the
  // remaining 2097152 - 1048576 = 1048576.
  const std::string big(2 << 20, 'x');
  const std::string cut = std::string(1 << 20, 'x') + "... (1048576 more bytes)";
  check({
      {R"({"flag":")" + big + R"("})",
       "invalid type: string \"" + cut + "\", expected a boolean or null"},
      {R"({"maybeColor":")" + big + R"("})",
       "unknown variant `" + cut + "`, there are no variants"},
  });
}

TEST(Kinds, TimestampsAndValues) {
  // Mirrors {"a":[1,"x",true,null]}, with JSON null held as the NullValue enum.
  Value nested{.kind = Box<Struct>(Struct{.fields = {{"a", Value{.kind = Box<ListValue>(ListValue{
      .values = {number(1), Value{.kind = std::string("x")}, Value{.kind = true},
                 Value{.kind = OpenEnum<qb::rec::NullValue>{}}}})}}}})};
  // The "+01:00" case names the same instant as the "Z" one, and ".5" becomes 500000000
  // nanoseconds. A time without a zone, or a number, is refused. In a payload the later of
  // repeated keys wins, and 1e999 fails as out of range.
  check({
      {R"({"when":"2024-01-01T00:00:00Z"})", Kinds{.when = Timestamp{1704067200, 0}}},
      {R"({"when":"2024-01-01T01:00:00+01:00"})", Kinds{.when = Timestamp{1704067200, 0}}},
      {R"({"when":"2024-01-01T00:00:00.5Z"})", Kinds{.when = Timestamp{1704067200, 500000000}}},
      {R"({"when":null})", Kinds{}},
      {R"({"when":"2024-01-01T00:00:00"})",
       "invalid RFC 3339 timestamp: missing or malformed timezone"},
      {R"({"when":5})", "invalid type: integer `5`, expected a string"},
      {R"({"payload":null})", Kinds{.payload = Value{.kind = OpenEnum<qb::rec::NullValue>{}}}},
      {R"({"payload":{"a":[1,"x",true,null]}})", Kinds{.payload = nested}},
      {R"({"payload":9007199254740993})", Kinds{.payload = number(9007199254740992.0)}},
      {R"({"payload":{"a":1,"a":2}})",
       Kinds{.payload = Value{.kind = Box<Struct>(Struct{.fields = {{"a", number(2)}}})}}},
      {R"({"payload":1e999})", "number out of range"},
  });
}

TEST(Kinds, RecordsListsAndMaps) {
  // Two boxed levels, matching the nested "next" body below.
  Kinds deep{.next = Box<Kinds>(Kinds{.next = Box<Kinds>(Kinds{.name = "deep"})})};
  // A Leaf reads from an object or from an array of its fields in order. Null is accepted for the
  // field itself but refused as an element of a list or a map value. Repeated map keys keep the
  // later value, including "a" given first as an object and then as an array.
  check({
      {R"({"leaf":null})", Kinds{}},
      {R"({"leaf":{}})", Kinds{.leaf = Leaf{}}},
      {R"({"leaf":[]})", Kinds{.leaf = Leaf{}}},
      {R"({"leaf":["t","n"]})", Kinds{.leaf = Leaf{"t", "n"}}},
      {R"({"leaf":"x"})", "invalid type: string \"x\", expected struct Leaf"},
      {R"({"next":{"next":{"name":"deep"}}})", deep},
      {R"({"tags":null})", Kinds{}},
      {R"({"tags":["a",""]})", Kinds{.tags = {"a", ""}}},
      {R"({"tags":["a",null]})", "invalid type: null, expected a string"},
      {R"({"tags":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"leaves":[{"text":"a"},["b",null]]})", Kinds{.leaves = {Leaf{"a"}, Leaf{"b"}}}},
      {R"({"leaves":[null]})", "invalid type: null, expected struct Leaf"},
      {R"({"leaves":{}})", "invalid type: map, expected a sequence"},
      {R"({"labels":null})", Kinds{}},
      {R"({"labels":{"k":"v","j":"","k":"w"}})", Kinds{.labels = {{"k", "w"}, {"j", ""}}}},
      {R"({"labels":{"k":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"labels":{"k":null}})", "invalid type: null, expected a string"},
      {R"({"labels":[]})", "invalid type: sequence, expected a map"},
      {R"({"named":{"a":{"text":"x"},"a":["y"]}})", Kinds{.named = {{"a", Leaf{"y"}}}}},
      {R"({"named":{"a":null}})", "invalid type: null, expected struct Leaf"},
  });
}

// Every key given twice, the second time with another value, at sizes on
// both sides of the map's switch to an index, up to one a hostile server might
// send: the later value wins and the size stays that of the distinct keys.
TEST(Kinds, MapsOfAnySizeKeepTheLastOfRepeatedKeys) {
  // Pass 0 gives key k<i> the value i and pass 1 gives it n + i. For n = 3, k0 gets "0" then "3".
  // Only pass 1's values go into `want`.
  for (int n : {3, 16, 17, 40, 200'000}) {
    std::string text = R"({"labels":{)";
    Kinds want;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < n; ++i) {
        const std::string key = "k" + std::to_string(i);
        const std::string value = std::to_string(pass * n + i);
        text += "\"" + key + "\":\"" + value + "\",";
        if (pass == 1) want.labels.insert_or_assign(key, value);
      }
    }
    // The last entry left a trailing comma. It becomes the map's closing brace, and the record's
    // brace follows.
    text.back() = '}';
    text += '}';
    check({{std::move(text), std::move(want)}});
  }
}

// A list long enough that its later blocks are large (their pages asked for
// before the records move in) keeps every record, in order, and fails as a
// short one does.
TEST(Kinds, ALongListOfRecordsIsReadWholeAndInOrder) {
  constexpr int kCount = 50'000;  // blocks of 1, 2 and 4 MiB of Leaf records
  // Records carry their index, so order can be checked one by one.
  std::string text = R"({"leaves":[)";
  for (int i = 0; i < kCount; ++i) {
    if (i > 0) text += ',';
    text += R"({"text":")" + std::to_string(i) + R"("})";
  }
  // The open text is closed here so the same prefix can be reused below.
  auto read = qb::json::read<Kinds>(text + "]}");
  ASSERT_TRUE(read) << read.error().message;
  ASSERT_EQ(read->leaves.size(), std::size_t{kCount});
  for (int i = 0; i < kCount; ++i) {
    ASSERT_EQ(read->leaves[static_cast<std::size_t>(i)].text, std::to_string(i)) << i;
  }
  // Adding a null as the last element fails with the same text as the short list in
  // RecordsListsAndMaps.
  EXPECT_EQ(qb::json::read<Kinds>(text + ",null]}").error().message,
            "invalid type: null, expected struct Leaf");
}

// Bodies whose decoded form is many times their size, one shape each: every
// one fails once the reading's memory budget is spent, with the budget's
// text, and reads whole under the reply's budget.
TEST(Kinds, AmplifyingShapesSpendTheMemoryBudget) {
  // A one-MiB budget, small enough for each shape below to exceed it.
  constexpr std::size_t kSmall = std::size_t{1} << 20;
  auto repeat = [](std::string_view item, int n) {
    std::string out;
    // Joins n copies of the item with commas.
    for (int i = 0; i < n; ++i) out.append(i > 0 ? "," : "").append(item);
    return out;
  };
  std::string keys;
  // 20000 distinct keys with empty values: "k0":"","k1":"",...
  for (int i = 0; i < 20'000; ++i)
    keys += (i > 0 ? R"(,"k)" : R"("k)") + std::to_string(i) + R"(":"")";
  struct Shape {
    std::string_view what;
    std::string body;
  };
  // Each body is small as text; "{}" plus a comma is 3 bytes, so 20000 records take about 60 KB.
  // Each decodes to one entry per item.
  const Shape shapes[] = {
      {"empty records in a list", R"({"leaves":[)" + repeat("{}", 20'000) + "]}"},
      {"empty strings in a list", R"({"tags":[)" + repeat(R"("")", 40'000) + "]}"},
      {"map entries", R"({"labels":{)" + keys + "}}"},
      {"empty lists in a value", R"({"payload":[)" + repeat("[]", 20'000) + "]}"},
      {"empty objects in a value", R"({"payload":[)" + repeat("{}", 20'000) + "]}"},
  };
  for (const Shape& shape : shapes) {
    // With the small budget, reading must stop with the budget's text. Read without it (804), the
    // same body succeeds.
    auto poor = qb::json::read<Kinds>(shape.body, qb::json::ControlPlane{}, kSmall);
    ASSERT_FALSE(poor) << shape.what;
    EXPECT_EQ(poor.error().message, qb::mem::kDecodedReplyLimitText) << shape.what;
    EXPECT_TRUE(qb::json::read<Kinds>(shape.body)) << shape.what;
  }
  // A parsed tree spends it as records do.
  const std::string arrays = "[" + repeat("[]", 40'000) + "]";
  // The same budget applies when the target is a parsed tree, while parse, given no budget, reads
  // the 40000 empty arrays whole.
  EXPECT_FALSE(qb::json::read<qb::json::Tree>(arrays, qb::json::ControlPlane{}, kSmall));
  EXPECT_TRUE(qb::json::parse(arrays));
}

}  // namespace
