// The binary form of the control-plane payloads: exact bytes, decoding
// merges, unknown fields kept through decode and re-encode, and failures.
#include <gtest/gtest.h>

#include <string>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "protowire/hex.hpp"

namespace {

using namespace qb;
using wt::hex;
using wt::unhex;

// An encode failure flags the test and yields the hex of "". The expectations show that hex writes
// lower-case byte pairs separated by spaces.
template <class R>
std::string bytes_of(const R& record) {
  auto out = cp::encode_payload(record);
  EXPECT_TRUE(out);
  return hex(out.value_or(""));
}

// On failure this flags the test and returns a default R, so the caller's comparisons still run.
// The streamed message reads r.error() only when the check fails, because gtest evaluates it only
// then.
template <class R>
R decoded(std::string_view hex_bytes) {
  auto r = cp::decode_payload<R>(unhex(hex_bytes));
  EXPECT_TRUE(r) << hex_bytes << ": " << r.error().text();
  return r.value_or(R{});
}

// Takes raw bytes rather than hex. It returns "ok" or the error text, so each check is one string
// comparison.
template <class R>
std::string error_of(std::string_view raw) {
  auto r = cp::decode_payload<R>(raw);
  return r ? "ok" : r.error().text();
}

// Default records encode to nothing. Each Call case sets one field, then checks both the exact
// bytes and that decoding them gives back an equal record. An explicitly set empty caller or state
// 0 yields bytes, while position_in_caller = 0 yields none.
TEST(CpBinary, ExactBytes) {
  EXPECT_EQ(bytes_of(cp::Call{}), "");
  EXPECT_EQ(bytes_of(cp::ExecutionValue{}), "");
  EXPECT_EQ(bytes_of(cp::Execution{}), "");

  // A plain function pointer; the captureless lambdas below convert to it.
  struct Case {
    void (*set)(cp::Call&);
    std::string_view bytes;
  };
  const Case calls[] = {
      {[](cp::Call& c) { c.caller = ""; }, "12 00"},
      {[](cp::Call& c) { c.state = rec::OpenEnum<cp::CallState>{0}; }, "30 00"},
      {[](cp::Call& c) { c.position_in_caller = 0; }, ""},
      {[](cp::Call& c) { c.principal.emplace(); }, "82 01 00"},
      {[](cp::Call& c) { c.principal.emplace()->email_verified = false; }, "82 01 02 20 00"},
      {[](cp::Call& c) { c.volumes[""] = ""; }, "9a 01 04 0a 00 12 00"},
      {[](cp::Call& c) { c.position_in_caller = 4294967295u; }, "20 ff ff ff ff 0f"},
      {[](cp::Call& c) { c.workload_credential = "k"; }, "8a 01 01 6b"},
      {[](cp::Call& c) { c.sources.emplace(); }, "92 01 00"},
      {[](cp::Call& c) { c.retry_strategy.emplace()->max_attempts = 3; }, "a2 01 02 08 03"},
      {[](cp::Call& c) { c.create_time = rec::Timestamp{.seconds = 1, .nanos = -1}; },
       "62 0d 08 01 10 ff ff ff ff ff ff ff ff ff 01"},
      {[](cp::Call& c) { c.output.emplace(); }, "4a 00"},
      {[](cp::Call& c) { c.function_call.emplace()->function.emplace()->source.emplace(); },
       "2a 04 12 02 2a 00"},
  };
  for (const Case& c : calls) {
    cp::Call call;
    c.set(call);
    EXPECT_EQ(bytes_of(call), c.bytes);
    EXPECT_EQ(decoded<cp::Call>(c.bytes), call) << c.bytes;
  }

  // The two alternatives of kind get different bytes even when empty, so the choice of alternative
  // survives encoding.
  cp::ExecutionValue serialized;
  serialized.kind = cp::SerializedExecutionValue{};
  EXPECT_EQ(bytes_of(serialized), "12 00");
  cp::ExecutionValue literal;
  literal.kind = rec::Value{};
  EXPECT_EQ(bytes_of(literal), "0a 00");
  literal.kind = rec::Value{.kind = std::string("x")};
  EXPECT_EQ(bytes_of(literal), "0a 03 1a 01 78");
  literal.kind = rec::Value{.kind = 1.0};
  EXPECT_EQ(bytes_of(literal), "0a 09 11 00 00 00 00 00 00 f0 3f");

  cp::Execution e;
  e.compute.emplace().cpu = -1;
  EXPECT_EQ(bytes_of(e), "1a 0b 08 ff ff ff ff ff ff ff ff ff 01");
  // Field-number order: image (1) before provider (6) though declared after.
  cp::Execution order;
  order.provider.value = 7;
  order.image = "i";
  EXPECT_EQ(bytes_of(order), "0a 01 69 30 07");
  EXPECT_EQ(decoded<cp::Execution>("0a 01 69 30 07"), order);
}

// Timestamp seconds and nanos outside the JSON ranges, and the enum value 99, still round-trip in
// binary. The JSON body writer refuses the out-of-range values in UnwritableBodiesAreNeverSent.
TEST(CpBinary, ValuesOutsideTheJsonRangesTravel) {
  cp::Call call;
  call.create_time = rec::Timestamp{.seconds = -99999999999999, .nanos = 2000000000};
  call.state = rec::OpenEnum<cp::CallState>{99};
  EXPECT_EQ(cp::decode_payload<cp::Call>(cp::encode_payload(call).value()), call);
}

// A repeated scalar keeps the last value, so 5 then 7 gives 7. A repeated nested message merges:
// function comes from the first occurrence and arguments from the second. A repeated map key keeps
// the later value, so a ends up as y.
TEST(CpBinary, DecodingMergesAndReplaces) {
  EXPECT_EQ(decoded<cp::Call>("20 05 20 07").position_in_caller, 7u);
  cp::Call merged = decoded<cp::Call>("2a 04 12 02 0a 00  2a 02 1a 00");
  ASSERT_TRUE(merged.function_call);
  EXPECT_TRUE((*merged.function_call)->function);
  EXPECT_TRUE((*merged.function_call)->arguments);
  cp::Call volumes = decoded<cp::Call>("9a 01 06 0a 01 61 12 01 78  9a 01 06 0a 01 61 12 01 79");
  EXPECT_EQ(volumes.volumes, (rec::Map<std::string>{{"a", "y"}}));
  // A keyword entry without a value maps its key to an empty ExecutionValue.
  cp::Call keyword = decoded<cp::Call>("2a 09 1a 07 12 05 0a 03 6b 65 79");
  ASSERT_TRUE(keyword.function_call && (*keyword.function_call)->arguments);
  const auto& args = **(*keyword.function_call)->arguments;
  ASSERT_EQ(args.keyword.count("key"), 1u);
  EXPECT_EQ(args.keyword.at("key").kind.index(), 0u);
}

// Five unknown entries for field 11 are kept in `unknown` and written again after the known field.
// The input order, unknown then field 20, comes back as field 20 then unknown.
TEST(CpBinary, UnknownFieldElevenOfEveryWireTypeComesBackAfterTwenty) {
  const std::string_view unknown =
      "58 05  59 01 02 03 04 05 06 07 08  5a 01 61  5b 08 01 5c  5d 01 02 03 04";
  const std::string input = unhex(std::string(unknown) + " a2 01 02 08 03");
  auto call = cp::decode_payload<cp::Call>(input);
  ASSERT_TRUE(call) << call.error().text();
  EXPECT_EQ(call->unknown.fields.size(), 5u);
  EXPECT_EQ(hex(cp::encode_payload(*call).value()),
            hex(unhex("a2 01 02 08 03 " + std::string(unknown))));
  // Kept through a copy; a record without them differs.
  cp::Call copy = *call;
  EXPECT_EQ(copy, *call);
  // Clearing unknown makes the records unequal, so equality also compares unknown fields.
  cp::Call clean = *call;
  clean.unknown = {};
  EXPECT_NE(clean, *call);

  // Inside nested messages (a Timestamp, a Value) they stay where they were.
  cp::Call inner = decoded<cp::Call>("62 02 58 01  4a 05 0a 03 d0 02 07");
  ASSERT_TRUE(inner.create_time && inner.output);
  EXPECT_EQ(inner.create_time->unknown.fields.size(), 1u);
  EXPECT_EQ(std::get<rec::Value>((*inner.output)->kind).unknown.fields.size(), 1u);
  // Known fields are written in field-number order, so output comes before create_time. Each
  // nested unknown field stays inside its own message.
  EXPECT_EQ(bytes_of(inner), "4a 05 0a 03 d0 02 07 62 02 58 01");
}

// Covers a wrong wire type, input cut off after a tag or inside a length, and invalid UTF-8 in a
// string and in a map value.
TEST(CpBinary, Failures) {
  EXPECT_EQ(error_of<cp::Call>(unhex("22 00")), "wire type mismatch on field 4: expected 0, got 2");
  EXPECT_EQ(error_of<cp::Call>(unhex("0a")), "unexpected end of buffer");
  EXPECT_EQ(error_of<cp::Call>(unhex("0a 05 61")), "unexpected end of buffer");
  EXPECT_EQ(error_of<cp::Call>(unhex("0a 02 c3 28")), "invalid UTF-8 in string field");
  EXPECT_EQ(error_of<cp::Call>(unhex("9a 01 06 0a 00 12 02 c3 28")),
            "invalid UTF-8 in string field");
  // A packed list is never accepted: paths arrive one string per field.
  EXPECT_EQ(error_of<cp::Execution>(unhex("30 01 30")), "unexpected end of buffer");
}

// A literal nested `levels` messages below the ExecutionValue: Value,
// ListValue, Value, ... the innermost one empty.
std::string literal_nested(int levels) {
  // Built from the inside out.
  std::variant<rec::Value, rec::ListValue> at;
  // The innermost type is chosen by parity so the chain alternates and ends in a Value at level 1.
  // For levels = 3 it starts as a Value, level 2 wraps it in a ListValue and level 1 wraps that in
  // a Value. For levels = 2 it starts as a ListValue and level 1 wraps it.
  if (levels % 2 == 1) {
    at = rec::Value{};
  } else {
    at = rec::ListValue{};
  }
  for (int level = levels - 1; level >= 1; --level) {
    if (level % 2 == 1) {
      rec::Value v;
      // std::get throws on the wrong alternative. The parity choice above keeps at holding the
      // alternative that each level expects.
      v.kind = rec::Box<rec::ListValue>(std::get<rec::ListValue>(std::move(at)));
      at = std::move(v);
    } else {
      rec::ListValue l;
      l.values.push_back(std::get<rec::Value>(std::move(at)));
      at = std::move(l);
    }
  }
  cp::ExecutionValue top;
  top.kind = std::get<rec::Value>(std::move(at));
  return cp::encode_payload(top).value();
}

// 100 nested levels decode and 101 fail, so the limit lies between these two depths.
TEST(CpBinary, DepthLimitCountsEveryNestedMessage) {
  EXPECT_EQ(error_of<cp::ExecutionValue>(literal_nested(100)), "ok");
  EXPECT_EQ(error_of<cp::ExecutionValue>(literal_nested(101)), "recursion limit exceeded");
}

// Each entry is 2 bytes. One million unknown fields in a Call decode, and one more fails, so the
// limit is exactly 1,000,000.
TEST(CpBinary, UnknownFieldLimit) {
  const std::string one("\x58\x00", 2);  // field 11, varint 0
  std::string many;
  for (int i = 0; i < 1'000'000; ++i) many += one;
  EXPECT_EQ(error_of<cp::Call>(many), "ok");
  many += one;
  EXPECT_EQ(error_of<cp::Call>(many), "unknown field limit exceeded");
}

}  // namespace
