// Records from their field tables: keys and rule sets, duplicates, the array
// form, oneofs, per-record flags, positions of errors, reading parsed trees.
#include "platform/json/record_reader.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <variant>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "read_cases.hpp"
#include "test_records.hpp"

namespace {

using jt::Choice;
using jt::Kinds;
using jt::Leaf;
using jt::Lenient;
using jt::Nothing;
using jt::Pair;
using qb::rec::Box;
using qb::rec::OpenEnum;
using qb::rec::Value;

using jt::check;

TEST(RecordReader, ObjectFormKeysDuplicatesAndUnknownMembers) {
  check<Kinds>({
      {"{}", Kinds{}},
      {R"( {"name":"a"} )", Kinds{.name = "a"}},
      {R"({"extra":{"deep":[1,2,{"x":null}]},"name":"a"})", Kinds{.name = "a"}},
      {R"({"Name":"a","na\u006de":"b"})", Kinds{.name = "b"}},
      {R"({"optSmall":1,"maybeColor":"RED","opt_big":2})",
       Kinds{.opt_small = 1, .opt_big = 2, .maybe_color = OpenEnum<jt::Color>{1}}},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"name":null,"name":"b"})", "duplicate field `name`"},
      {R"({"leaf":null,"leaf":{}})", "duplicate field `leaf`"},
      {R"({"tags":null,"tags":[]})", "duplicate field `tags`"},
      {R"({"opt_small":1,"optSmall":2})", "duplicate field `optSmall`"},
      {R"({"optSmall":null,"opt_small":null})", "duplicate field `optSmall`"},
      {R"({"extra":[1,,2]})", "expected value"},
  });
}

TEST(RecordReader, UnityCatalogRulesKnowOnlyTheSnakeCaseNames) {
  // Under unity_catalog only snake_case names are known, so camelCase keys are skipped as unknown,
  // and the duplicate message uses the snake_case name. For Choice, "the_word" and "theWord" are
  // both ignored here, while "word" sets pick.
  check<Kinds>(
      {
          {R"({"opt_small":1,"maybe_color":"RED"})",
           Kinds{.opt_small = 1, .maybe_color = OpenEnum<jt::Color>{1}}},
          {R"({"optSmall":1,"maybeColor":"RED"})", Kinds{}},
          {R"({"opt_small":null,"opt_small":2})", "duplicate field `opt_small`"},
      },
      qb::json::unity_catalog);
  check<Choice>({{R"({"the_word":"w","theWord":5})", Choice{}}},
                qb::json::unity_catalog);
  check<Choice>({{R"({"word":"w"})", Choice{.pick = std::string("w")}}}, qb::json::unity_catalog);
}

// The array form fills fields by position. A short array leaves the rest at their defaults, and a
// null element leaves its field at its default. An element beyond the last field is "trailing
// characters", as if the array had to end there.
TEST(RecordReader, ArrayFormShortExactAndOneTooMany) {
  check<Leaf>({
      {"[]", Leaf{}},
      {R"(["a"])", Leaf{"a"}},
      {R"([ "a" , null ])", Leaf{"a"}},
      {R"(["a","n"])", Leaf{"a", "n"}},
      {R"(["a","n","x"])", "trailing characters"},
      {R"(["a","n" "x"])", "trailing characters"},
      {R"(["a","n",])", "trailing comma"},
      {R"(["a",])", "trailing comma"},
      {R"(["a" "n"])", "expected `,` or `]`"},
      {R"([5])", "invalid type: integer `5`, expected a string or null"},
      {R"(["a")", "EOF while parsing a list"},
  });
  // Positions follow field order, so here the third element sets flag.
  check<Kinds>({{R"(["n",null,true])", Kinds{.name = "n", .flag = true}}});
  // Nothing has no positional fields, so any element is one too many. Its object form still skips
  // unknown members.
  check<Nothing>({{"[]", Nothing{}}, {"[1]", "trailing characters"}, {R"({"a":1})", Nothing{}}});
  // Every field of Pair must be present in the array form, with the count in the message, while
  // its object form may leave code's partner out.
  check<Pair>({
      {R"(["c","m"])", Pair{"c", "m"}},
      {R"(["c"])", "invalid length 1, expected struct Pair with 2 elements"},
      {"[]", "invalid length 0, expected struct Pair with 2 elements"},
      {R"(["c","m","x"])", "trailing characters"},
      {R"({"code":"c"})", Pair{"c"}},
  });
}

TEST(RecordReader, WhatIsNotARecordIsRefusedNamingTheRecord) {
  // The message describes the value found, with its text, and names the record that was expected.
  check<Kinds>({
      {"null", "invalid type: null, expected struct Kinds"},
      {"5", "invalid type: integer `5`, expected struct Kinds"},
      {"\"x\"", "invalid type: string \"x\", expected struct Kinds"},
      {"true", "invalid type: boolean `true`, expected struct Kinds"},
  });
  // A record with a oneof, and one whose flags say so, has no array form.
  check<Choice>({{"[]", "invalid type: sequence, expected struct Choice"}});
  check<Lenient>({{"[]", "invalid type: sequence, expected struct Lenient"}});
}

// Leaf and string members of a oneof that are null count as unset, even when repeated. For the
// Value member, null is itself a value (NullValue) and sets pick. A repeated oneof member is
// reported as "multiple oneof", not as a duplicate. The second member is read before the clash is
// judged, so its own error wins.
TEST(RecordReader, Oneofs) {
  // one holds the number 1.0 and null holds NullValue. These are the two Value picks expected
  // below.
  Value one{.kind = 1.0};
  Value null{.kind = OpenEnum<qb::rec::NullValue>{}};
  check<Choice>({
      {"{}", Choice{}},
      {R"({"leaf":null})", Choice{}},
      {R"({"leaf":null,"theWord":"w"})", Choice{.pick = std::string("w")}},
      {R"({"theWord":"w","leaf":null,"leaf":null})", Choice{.pick = std::string("w")}},
      {R"({"leaf":["t"]})", Choice{.pick = Leaf{"t"}}},
      {R"({"the_word":""})", Choice{.pick = std::string()}},
      {R"({"literal":null})", Choice{.pick = null}},
      {R"({"literal":1,"leaf":null})", Choice{.pick = one}},
      {R"({"id":"a","id":"b"})", "duplicate field `id`"},
      {R"({"leaf":{},"theWord":"w"})", "multiple oneof fields set for 'pick'"},
      {R"({"leaf":{},"leaf":{}})", "multiple oneof fields set for 'pick'"},
      {R"({"the_word":"a","theWord":"b"})", "multiple oneof fields set for 'pick'"},
      {R"({"literal":null,"literal":null})", "multiple oneof fields set for 'pick'"},
      {R"({"literal":null,"leaf":{}})", "multiple oneof fields set for 'pick'"},
      // The second member's own error comes first.
      {R"({"leaf":{},"theWord":5})", "invalid type: integer `5`, expected a string"},
      {R"({"leaf":{},"leaf":5})", "invalid type: integer `5`, expected struct Leaf"},
      {R"({"leaf":{},"literal":[1,]})", "trailing comma"},
  });
}

// In Lenient the last value wins. A later null resets leaf, and a later leaf replaces the earlier
// one whole rather than merging: text falls back to "". A null oneof member still counts as unset,
// and two set members are still refused.
TEST(RecordReader, LastValueWinsWhereTheFlagsSaySo) {
  check<Lenient>({
      {R"({"name":"a","name":"b"})", Lenient{.name = "b"}},
      {R"({"leaf":{"text":"a"},"leaf":null})", Lenient{}},
      {R"({"leaf":{"text":"a"},"leaf":{"note":"n"}})", Lenient{.leaf = Leaf{"", "n"}}},
      {R"({"first":null,"second":{"text":"x"}})", Lenient{.source = Box<Leaf>(Leaf{"x"})}},
      {R"({"first":{},"second":{}})", "multiple oneof fields set for 'source'"},
      {R"({"first":{},"first":{}})", "multiple oneof fields set for 'source'"},
      // Nested records keep their own rules.
      {R"({"leaf":{"text":"a","text":"b"}})", "duplicate field `text`"},
  });
}

// The reported column is the last byte of the offending value or key. For example, in
// {"name":"abc","name":1} column 20 is the repeated key's closing quote. In the last Kinds case,
// column 24 is the opening quote of the third array element.
TEST(RecordReader, ErrorPositions) {
  struct Positioned {
    std::string text;
    std::string error;
  };
  const std::vector<Positioned> kinds = {
      {"5", "invalid type: integer `5`, expected struct Kinds at line 1 column 1"},
      {" true ", "invalid type: boolean `true`, expected struct Kinds at line 1 column 5"},
      {R"({"name":5})", "invalid type: integer `5`, expected a string or null at line 1 column 9"},
      {R"({"leaf":"ab\"c"})",
       "invalid type: string \"ab\\\"c\", expected struct Leaf at line 1 column 15"},
      {R"({"name":[1]})", "invalid type: sequence, expected a string or null at line 1 column 9"},
      {R"({"name":"abc","name":1})", "duplicate field `name` at line 1 column 20"},
      {R"({"small":7.5})",
       "invalid value: floating point `7.5`, expected an i32 as integer, string, float, or null "
       "at line 1 column 12"},
      {R"({"when":"x"})", "invalid RFC 3339 timestamp: timestamp too short at line 1 column 11"},
      {"{\n  \"name\": 5\n}",
       "invalid type: integer `5`, expected a string or null at line 2 column 11"},
      {R"({"leaves":[{},["a","b","c"]]})", "trailing characters at line 1 column 24"},
  };
  // Every case is a Kinds read; the Choice and Pair checks follow separately.
  for (const Positioned& p : kinds) {
    auto read = qb::json::read<Kinds>(p.text);
    ASSERT_FALSE(read) << p.text;
    EXPECT_EQ(read.error().text(), p.error) << p.text;
  }
  // The position is the end of the second member's value, where the clash is found.
  EXPECT_EQ(qb::json::read<Choice>(R"({"leaf":{},"theWord":"w"})").error().text(),
            "multiple oneof fields set for 'pick' at line 1 column 24");
  // Column 5 is the ']' that ends the array one element short.
  EXPECT_EQ(qb::json::read<Pair>(R"(["c"])").error().text(),
            "invalid length 1, expected struct Pair with 2 elements at line 1 column 5");
}

// Reading a parsed Tree applies the same field rules but reports no positions. parse keeps a
// repeated key once, holding the last value, so name becomes "b" without a duplicate error.
// "big":"7" reads as 7.
TEST(RecordReader, ParsedTreesReadByTheSameRulesWithoutPositions) {
  // A failed parse is recorded as a test failure inside the lambda.
  auto tree = [](std::string_view text) {
    auto parsed = qb::json::parse(text);
    EXPECT_TRUE(parsed) << text;
    return std::move(*parsed);
  };
  auto kinds = qb::json::read<Kinds>(tree(R"({"name":"a","tags":["x"],"name":"b","big":"7"})"));
  ASSERT_TRUE(kinds) << kinds.error().text();
  EXPECT_EQ(*kinds, (Kinds{.name = "b", .big = 7, .tags = {"x"}}));

  auto wrong = qb::json::read<Kinds>(tree(R"({"leaf":{"text":5}})"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().text(), "invalid type: integer `5`, expected a string or null");

  // Unlike text, an over-long tree array reports its length, not trailing characters.
  EXPECT_EQ(qb::json::read<Leaf>(tree(R"(["a","b","c"])")).error().text(),
            "invalid length 3, expected fewer elements in array");
  EXPECT_EQ(qb::json::read<Leaf>(tree(R"(["a","b"])")).value(), (Leaf{"a", "b"}));
  EXPECT_EQ(qb::json::read<Pair>(tree(R"(["a"])")).error().text(),
            "invalid length 1, expected struct Pair with 2 elements");
  EXPECT_EQ(qb::json::read<Choice>(tree(R"({"leaf":{},"literal":2})")).error().text(),
            "multiple oneof fields set for 'pick'");
  // The tree [1] is read positionally, so 1 goes to name, which wants a string.
  EXPECT_EQ(qb::json::read<Kinds>(tree("[1]")).error().text(),
            "invalid type: integer `1`, expected a string or null");

  // Text that does not parse keeps the reader's message and position.
  auto broken = qb::json::parse("{\"a\":[1,]}");
  ASSERT_FALSE(broken);
  EXPECT_EQ(broken.error().text(), "trailing comma at line 1 column 9");
}

TEST(RecordReader, ParsedObjectsHoldARepeatedKeyOnceAtItsFirstPlace) {
  // Small objects are merged by a linear search, larger ones through an index.
  for (int n : {3, 40}) {
    // Each key once in order, then again in reverse order.
    std::string text = "{";
    // For n = 3 this builds keys in the order k0, k1, k2, k2, k1, k0: the first pass with "first"
    // and the reversed second pass with "last".
    for (int i = 0; i < 2 * n; ++i) {
      const bool again = i >= n;
      const int k = again ? 2 * n - 1 - i : i;
      text += "\"k" + std::to_string(k) + (again ? "\":\"last\"," : "\":\"first\",");
    }
    text += "\"end\":null}";
    auto parsed = qb::json::parse(text);
    ASSERT_TRUE(parsed) << parsed.error().text();
    // Tree::Object is indexed in key order of first appearance, with key and value on each member.
    const auto& members = std::get<qb::json::Tree::Object>(parsed->value);
    // n merged keys plus "end", each kept at its first place with the last value.
    ASSERT_EQ(members.size(), static_cast<std::size_t>(n + 1)) << n;
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(members[i].key, "k" + std::to_string(i)) << n;
      EXPECT_EQ(std::get<std::string>(members[i].value.value), "last") << n;
    }
    EXPECT_EQ(members[n].key, "end") << n;
  }
}

// Random damage to a document that uses every kind: each read either fails
// with a message or gives a record that writes back and reads back equal
// (run under the sanitizers, this is also the engine's memory-safety check).
TEST(RecordReader, DamagedDocumentsFailCleanlyOrRoundTrip) {
  // The seed sets every field of Kinds, so damage can land in each kind of value.
  const std::string seed =
      R"({"name":"n\u00e9","title":"","flag":true,"maybe":false,"small":-7,"count":"8",)"
      R"("big":"-9","optSmall":1.0,"opt_big":2,"data":"AQID","color":"BLUE","maybeColor":3,)"
      R"("when":"2024-01-01T00:00:00.5+01:00","payload":{"a":[1,"x",null,true,{"b":-0.5}]},)"
      R"("leaf":["t","n"],"tags":["a","b"],"leaves":[{"text":"x"},[]],"labels":{"k":"v"},)"
      R"("named":{"e":{"note":"z"}},"next":{"next":{"name":"deep","color":7}},"extra":[{}]})";
  ASSERT_TRUE(qb::json::read<Kinds>(seed));
  // A fixed seed makes each run damage the documents the same way.
  std::mt19937 random(42);
  constexpr std::string_view kBytes = "[]{}:,\"\\ntfu0123456789.-+eE \x01\x80\xff";
  int accepted = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string doc = seed;
    // Each document gets one to three edits: erasing one to four bytes, inserting one byte, or
    // replacing one. Each new byte comes from kBytes.
    for (int edits = 1 + static_cast<int>(random() % 3); edits > 0; --edits) {
      std::size_t at = random() % doc.size();
      switch (random() % 3) {
        case 0: doc.erase(at, 1 + random() % 4); break;
        case 1: doc.insert(at, 1, kBytes[random() % kBytes.size()]); break;
        default: doc[at] = kBytes[random() % kBytes.size()]; break;
      }
      // Resetting an emptied document to "{" keeps doc.size() nonzero for the next modulo.
      if (doc.empty()) doc = "{";
    }
    auto read = qb::json::read<Kinds>(doc);
    auto parsed = qb::json::parse(doc);
    // The tree path runs on the same damaged text only to exercise it; its result is discarded.
    if (parsed) (void)qb::json::read<Kinds>(std::move(*parsed));
    // Every failure must carry a non-empty message and a position.
    if (!read) {
      ASSERT_FALSE(read.error().message.empty()) << doc;
      ASSERT_TRUE(read.error().position.has_value()) << doc;
      continue;
    }
    ++accepted;
    // An accepted record must write out and read back equal to itself.
    auto text = qb::json::to_json(*read);
    ASSERT_TRUE(text) << doc;
    auto back = qb::json::read<Kinds>(*text);
    ASSERT_TRUE(back && *back == *read) << doc << "\n" << *text;
  }
  // At least 1000 accepted documents ensures the round trip is actually exercised, not just the
  // failure path.
  EXPECT_GT(accepted, 1000);
}

}  // namespace
