// The binary codec over small records: scalar encodings, presence, field
// order, nesting through the size cache, merging, maps, oneofs and the
// unknown-field store.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "hex.hpp"
#include "platform/protowire/decode.hpp"
#include "platform/protowire/encode.hpp"
#include "wire_records.hpp"

namespace {

using namespace wt;
namespace pb = qb::pb;

std::string encoded(const auto& record) {
  auto bytes = pb::encode(record);
  EXPECT_TRUE(bytes);
  return hex(bytes.value_or(""));
}

template <class R>
R decoded(std::string_view hex_bytes) {
  auto r = pb::decode<R>(unhex(hex_bytes));
  EXPECT_TRUE(r) << r.error().text();
  return r.value_or(R{});
}

TEST(Codec, ScalarEncodings) {
  struct Case {
    void (*set)(Scalars&);
    std::string_view bytes;
  };
  const Case cases[] = {
      {[](Scalars& s) { s.text = "a"; }, "0a 01 61"},
      {[](Scalars& s) { s.data.data = std::string("\0\1", 2); }, "12 02 00 01"},
      {[](Scalars& s) { s.i32 = -1; }, "18 ff ff ff ff ff ff ff ff ff 01"},
      {[](Scalars& s) { s.i64 = -2; }, "20 fe ff ff ff ff ff ff ff ff 01"},
      {[](Scalars& s) { s.u32 = 4294967295u; }, "28 ff ff ff ff 0f"},
      {[](Scalars& s) { s.u64 = 300; }, "30 ac 02"},
      {[](Scalars& s) { s.flag = true; }, "38 01"},
      {[](Scalars& s) { s.real = 1.0; }, "41 00 00 00 00 00 00 f0 3f"},
      {[](Scalars& s) { s.real = -0.0; }, "41 00 00 00 00 00 00 00 80"},
      {[](Scalars& s) { s.single = 1.0f; }, "4d 00 00 80 3f"},
      {[](Scalars& s) { s.zig32 = -1; }, "50 01"},
      {[](Scalars& s) { s.zig64 = 1; }, "58 02"},
      {[](Scalars& s) { s.fixed32 = 1; }, "65 01 00 00 00"},
      {[](Scalars& s) { s.sfixed64 = -1; }, "69 ff ff ff ff ff ff ff ff"},
      {[](Scalars& s) { s.kind.value = -1; }, "70 ff ff ff ff ff ff ff ff ff 01"},
      {[](Scalars& s) { s.kind.value = 7; }, "70 07"},
      {[](Scalars& s) { s.maybe = 0; }, "78 00"},
  };
  for (const Case& c : cases) {
    Scalars s;
    c.set(s);
    EXPECT_EQ(encoded(s), c.bytes);
    EXPECT_EQ(decoded<Scalars>(c.bytes), s) << c.bytes;
  }
  EXPECT_EQ(encoded(Scalars{}), "");
}

TEST(Codec, VarintsTakeTheirLowBits) {
  // An int32 given a 64-bit varint keeps its low 32 bits; bool is any non-zero.
  EXPECT_EQ(decoded<Scalars>("18 ff ff ff ff 0f").i32, -1);
  EXPECT_EQ(decoded<Scalars>("28 80 80 80 80 10").u32, 0u);
  EXPECT_TRUE(decoded<Scalars>("38 80 01").flag);
  EXPECT_EQ(decoded<Scalars>("18 01 18 02").i32, 2);  // the last occurrence wins
}

TEST(Codec, FieldNumberOrderAndNesting) {
  Node n;
  n.label = "";
  n.child = Node{};
  n.pick = std::int64_t{3};
  // child (1) before label (7) although the table declares label first.
  EXPECT_EQ(encoded(n), "0a 00 3a 00 90 01 03");
  EXPECT_EQ(decoded<Node>("0a 00 3a 00 90 01 03"), n);
}

TEST(Codec, DeepNestingUsesInlineAndHeapSlots) {
  Node root;
  Node* at = &root;
  for (int i = 0; i < 40; ++i) {
    at->items.push_back(Scalars{.text = std::to_string(i)});
    at->child = Node{};
    at = &**at->child;
  }
  at->label = "leaf";
  pb::NestedSizeCache cache;
  std::uint32_t length = pb::encoded_len(root, cache);
  std::string out = "prefix";
  pb::encode_into(root, cache, length, out);
  EXPECT_EQ(cache.reserved(), 80u);
  EXPECT_EQ(cache.consumed(), cache.reserved());
  EXPECT_EQ(out.size(), 6 + length);
  EXPECT_EQ(pb::decode<Node>(std::string_view(out).substr(6)), root);
}

TEST(Codec, MessagesMergeAndScalarsReplace) {
  // child given twice: the second's label merges into the first's items.
  Node n = decoded<Node>("0a 05 12 03 0a 01 61  0a 04 3a 02 68 69");
  ASSERT_TRUE(n.child);
  EXPECT_EQ((*n.child)->items.size(), 1u);
  EXPECT_EQ((*n.child)->label, "hi");
  // The oneof: a repeated member merges, another member replaces.
  Node same = decoded<Node>("8a 01 02 18 01  8a 01 02 20 02");
  ASSERT_EQ(same.pick.index(), 2u);
  EXPECT_EQ(std::get<Scalars>(same.pick).i32, 1);
  EXPECT_EQ(std::get<Scalars>(same.pick).i64, 2);
  Node other = decoded<Node>("8a 01 02 18 01  82 01 01 78");
  EXPECT_EQ(other.pick, (decltype(other.pick){std::string("x")}));
}

TEST(Codec, MapEntries) {
  Node n;
  n.tags[""] = "";
  EXPECT_EQ(encoded(n), "22 04 0a 00 12 00");
  n.tags.clear();
  n.named["k"] = Scalars{};
  EXPECT_EQ(encoded(n), "2a 05 0a 01 6b 12 00");
  // A repeated key replaces; a missing value is the default; entry fields
  // beyond key and value are skipped and kept nowhere.
  Node d = decoded<Node>("22 06 0a 01 61 12 01 78  22 06 0a 01 61 12 01 79  22 05 0a 01 62 18 07");
  EXPECT_EQ(d.tags.size(), 2u);
  EXPECT_EQ(d.tags["a"], "y");
  EXPECT_EQ(d.tags["b"], "");
  EXPECT_TRUE(d.unknown.empty());
  // A value message given twice in one entry is merged.
  Node m = decoded<Node>("2a 0b 0a 01 6b 12 02 18 01 12 02 20 02");
  EXPECT_EQ(m.named["k"].i32, 1);
  EXPECT_EQ(m.named["k"].i64, 2);
}

// The binary twin of the JSON reader's test: every key given twice, at sizes
// on both sides of the map's switch to an index; the later value wins.
TEST(Codec, MapsOfAnySizeKeepTheLastOfRepeatedKeys) {
  for (int n : {3, 16, 17, 40, 200'000}) {
    std::string bytes;
    Map<std::string> want;
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < n; ++i) {
        const std::string key = "k" + std::to_string(i);
        const std::string value = std::to_string(pass * n + i);
        // Field 4, then an entry of key (field 1) and value (field 2), each
        // shorter than 128 bytes.
        bytes += {'\x22', static_cast<char>(4 + key.size() + value.size()), '\x0a',
                  static_cast<char>(key.size())};
        bytes += key;
        bytes += {'\x12', static_cast<char>(value.size())};
        bytes += value;
        if (pass == 1) want.insert_or_assign(key, value);
      }
    }
    auto n_read = pb::decode<Node>(bytes);
    ASSERT_TRUE(n_read) << n << ": " << n_read.error().text();
    EXPECT_EQ(n_read->tags.size(), static_cast<std::size_t>(n));
    EXPECT_TRUE(n_read->tags == want) << n;
  }
}

TEST(Codec, UnknownFieldsOfEveryWireTypeSurvive) {
  // Field 99 as a varint, fixed64, byte string, group (holding a varint and a
  // group) and fixed32, around a known field.
  const std::string input = unhex(
      "98 06 05  99 06 01 02 03 04 05 06 07 08  9a 06 02 68 69  3a 01 78"
      "9b 06 08 07 0b 10 01 0c 9c 06  9d 06 01 00 00 80");
  auto n = pb::decode<Node>(input);
  ASSERT_TRUE(n) << n.error().text();
  ASSERT_EQ(n->unknown.fields.size(), 5u);
  EXPECT_EQ(n->unknown.fields[3].kind, pb::UnknownKind::Group);
  EXPECT_EQ(n->unknown.fields[3].group.fields.size(), 2u);
  EXPECT_EQ(n->unknown.fields[3].group.fields[1].group.fields[0].number, 2u);
  // Written back after the known fields, in arrival order.
  const std::string expected = unhex(
      "3a 01 78  98 06 05  99 06 01 02 03 04 05 06 07 08  9a 06 02 68 69"
      "9b 06 08 07 0b 10 01 0c 9c 06  9d 06 01 00 00 80");
  EXPECT_EQ(hex(pb::encode(*n).value()), hex(expected));
  Node copy = *n;
  EXPECT_EQ(copy, *n);
  Node bare = *n;
  bare.unknown = {};
  EXPECT_NE(bare, *n);
  // A record without a store drops them.
  EXPECT_EQ(pb::decode<wt::Plain>(input).value(), wt::Plain{});
}

TEST(Codec, RecordWithoutFields) {
  EXPECT_EQ(pb::decode<Empty>(""), Empty{});
  Empty e = decoded<Empty>("08 01 12 00");
  EXPECT_EQ(e.unknown.fields.size(), 2u);
  EXPECT_EQ(encoded(e), "08 01 12 00");
}

TEST(Codec, UnknownFieldsInsideNestedMessagesStayThere) {
  Node n = decoded<Node>("0a 03 d0 02 01");
  ASSERT_TRUE(n.child);
  EXPECT_TRUE(n.unknown.empty());
  ASSERT_EQ((*n.child)->unknown.fields.size(), 1u);
  EXPECT_EQ(encoded(n), "0a 03 d0 02 01");
}

TEST(Codec, NonFiniteNumbersTravel) {
  Scalars s;
  s.real = std::nan("");
  auto back = pb::decode<Scalars>(pb::encode(s).value());
  ASSERT_TRUE(back);
  EXPECT_TRUE(std::isnan(back->real));
}

}  // namespace
