// Decoding failures: each kind with its text, the limits, and the two
// orders of the nested-message checks.
#include <gtest/gtest.h>

#include <string>

#include "hex.hpp"
#include "platform/protowire/decode.hpp"
#include "platform/protowire/encode.hpp"
#include "wire_records.hpp"

namespace {

using namespace wt;
namespace pb = qb::pb;

std::string error_of(std::string_view hex_bytes, pb::DecodeLimits limits = {},
                     pb::DecodeRules rules = pb::kControlPlaneRules) {
  auto r = pb::decode<Node>(unhex(hex_bytes), limits, rules);
  return r ? "ok" : r.error().text();
}

TEST(DecodeErrors, KindsAndTexts) {
  struct Case {
    std::string_view bytes;
    std::string_view text;
  };
  const Case cases[] = {
      {"0a", "unexpected end of buffer"},                         // length missing
      {"3a 05 61", "unexpected end of buffer"},                   // length past the end
      {"90", "unexpected end of buffer"},                         // tag cut short
      {"90 01", "unexpected end of buffer"},                      // value missing
      {"0a 02 3a 05 61 62", "unexpected end of buffer"},          // runs past its message
      {"9d 06 01 02", "unexpected end of buffer"},                // fixed32 cut short
      {"9b 06 08 01", "unexpected end of buffer"},                // group never closed
      {"90 01 ff ff ff ff ff ff ff ff ff 01", "ok"},              // ten bytes is the most
      {"90 01 ff ff ff ff ff ff ff ff ff 81 01",
       "varint exceeded maximum length of 10 bytes"},
      {"0e", "invalid wire type: 6"},
      {"0f", "invalid wire type: 7"},
      {"9c 06", "invalid wire type: 4"},                          // end group, none open
      {"00", "invalid field number"},
      {"02 00", "invalid field number"},
      {"07", "invalid field number"},                             // before the wire type
      {"80 80 80 80 80 01", "invalid field number"},              // tag of 2^32
      {"08 01", "wire type mismatch on field 1: expected 2, got 0"},
      {"0c", "wire type mismatch on field 1: expected 2, got 4"},
      {"3a 02 c3 28", "invalid UTF-8 in string field"},
      {"1a 02 c3 28", "invalid UTF-8 in string field"},           // a list element
      {"22 04 0a 02 c3 28", "invalid UTF-8 in string field"},     // a map key
      {"22 02 08 01", "wire type mismatch on field 1: expected 2, got 0"},
      {"9b 06 9c 07", "invalid end-group tag: field number 115"},
      {"0a 80 80 80 80 08", "message length exceeds the 2 GiB size limit of Protocol Buffers"},
  };
  for (const Case& c : cases) EXPECT_EQ(error_of(c.bytes), c.text) << c.bytes;
}

// `levels` children, each inside the one before.
std::string nested(int levels, std::string_view innermost = "") {
  std::string body(innermost);
  for (int i = 0; i < levels; ++i) {
    std::string outer = "\x0a";
    for (std::size_t n = body.size();; n >>= 7) {
      outer.push_back(static_cast<char>(n < 0x80 ? n : (n & 0x7F) | 0x80));
      if (n < 0x80) break;
    }
    body = outer + body;
  }
  return body;
}

TEST(DecodeErrors, DepthCountsMessagesAndGroups) {
  pb::DecodeLimits limits{.depth = 5};
  EXPECT_TRUE(pb::decode<Node>(nested(5), limits));
  EXPECT_EQ(pb::decode<Node>(nested(6), limits).error().text(), "recursion limit exceeded");
  // A group at the fifth level is one level too many; at the fourth it fits.
  EXPECT_TRUE(pb::decode<Node>(nested(4, unhex("9b 06 9c 06")), limits));
  EXPECT_EQ(pb::decode<Node>(nested(5, unhex("9b 06 9c 06")), limits).error().text(),
            "recursion limit exceeded");
  // The default depth is 100.
  EXPECT_TRUE(pb::decode<Node>(nested(100)));
  EXPECT_FALSE(pb::decode<Node>(nested(101)));
}

TEST(DecodeErrors, UnknownFieldBudget) {
  std::string three = unhex("98 06 01 98 06 01 98 06 01");
  EXPECT_TRUE(pb::decode<Node>(three, {.unknown_fields = 3}));
  EXPECT_EQ(pb::decode<Node>(three, {.unknown_fields = 2}).error().text(),
            "unknown field limit exceeded");
  // Fields inside a group count too.
  EXPECT_EQ(pb::decode<Node>(unhex("9b 06 08 01 08 01 9c 06"), {.unknown_fields = 2})
                .error()
                .text(),
            "unknown field limit exceeded");
}

TEST(DecodeErrors, ElementMemoryBudget) {
  std::string two = unhex("1a 00 1a 00");
  EXPECT_TRUE(pb::decode<Node>(two, {.element_memory = 2 * sizeof(std::string)}));
  EXPECT_EQ(pb::decode<Node>(two, {.element_memory = 2 * sizeof(std::string) - 1})
                .error()
                .text(),
            "element memory limit exceeded");
  EXPECT_EQ(pb::decode<Node>(unhex("12 00"), {.element_memory = sizeof(Scalars) - 1})
                .error()
                .text(),
            "element memory limit exceeded");
}

// Shapes whose decoded form is many times their size spend the reply's
// memory budget, and one budget spans every decode that shares it.
TEST(DecodeErrors, ReplyMemoryBudget) {
  auto times = [](std::string_view hex_bytes, int n) {
    const std::string one = unhex(hex_bytes);
    std::string out;
    for (int i = 0; i < n; ++i) out += one;
    return out;
  };
  struct Case {
    std::string_view what;
    std::string bytes;
  };
  const Case cases[] = {
      {"unknown varints", times("98 06 00", 20'000)},
      {"empty unknown groups", times("9b 06 9c 06", 20'000)},
      {"empty list elements", times("12 00", 20'000)},
  };
  const pb::DecodeLimits roomy{.element_memory = 1ull << 30};
  for (const Case& c : cases) {
    qb::mem::Budget small(std::size_t{1} << 20);
    pb::DecodeLimits limits = roomy;
    limits.memory = &small;
    auto poor = pb::decode<Node>(c.bytes, limits);
    ASSERT_FALSE(poor) << c.what;
    EXPECT_EQ(poor.error().text(), qb::mem::kDecodedReplyLimitText) << c.what;
    EXPECT_TRUE(pb::decode<Node>(c.bytes, roomy)) << c.what;  // the reply's own budget
  }
  // 5,000 unknown fields take 8,192 slots of the store: two such messages
  // overspend a shared MiB, each alone does not.
  const std::string some = times("98 06 00", 5'000);
  qb::mem::Budget shared(std::size_t{1} << 20);
  pb::DecodeLimits limits{.memory = &shared};
  EXPECT_TRUE(pb::decode<Node>(some, limits));
  EXPECT_FALSE(pb::decode<Node>(some, limits));
  qb::mem::Budget other(std::size_t{1} << 20);
  EXPECT_TRUE(pb::decode<Node>(some, {.memory = &other}));
}

TEST(DecodeErrors, NestedCheckOrders) {
  // A list element past the depth limit whose length is also broken: the
  // control plane charges and checks depth first; the file service reads the
  // length first.
  pb::DecodeLimits limits{.depth = 0};
  EXPECT_EQ(error_of("12 05", limits, pb::kControlPlaneRules), "recursion limit exceeded");
  EXPECT_EQ(error_of("12 05", limits, pb::kFileServiceRules), "unexpected end of buffer");
  pb::DecodeLimits poor{.element_memory = 1};
  EXPECT_EQ(error_of("12 05", poor, pb::kControlPlaneRules), "element memory limit exceeded");
  EXPECT_EQ(error_of("12 05", poor, pb::kFileServiceRules), "unexpected end of buffer");
  EXPECT_EQ(error_of("0a 80 80 80 80 08", {}, pb::kFileServiceRules), "unexpected end of buffer");
}

}  // namespace
