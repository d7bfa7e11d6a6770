// Random records survive JSON write then read, and binary encode then
// decode (unknown fields included), unchanged.
#include <gtest/gtest.h>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/record/debug_text.hpp"
#include "random_records.hpp"

namespace {

using namespace qb;

// Each helper fills and checks this many records per type, all drawn from one seeded generator, so
// a failing case comes back on every run.
constexpr int kRounds = 300;

// In gtest a failed ASSERT inside this void helper returns from the helper only, so the test still
// goes on to the next record type.
template <class R>
void json_round_trips(std::uint64_t seed) {
  // Unknown fields stay off here; only the binary helper adds them.
  wt::RandomFill random(seed);
  for (int i = 0; i < kRounds; ++i) {
    R record{};
    random.fill(record);
    auto text = json::to_json(record);
    ASSERT_TRUE(text) << text.error().message;
    auto back = json::read<R>(*text, json::control_plane);
    ASSERT_TRUE(back) << *text << "\n" << back.error().text();
    ASSERT_EQ(*back, record) << *text;
  }
}

TEST(CpProperties, JsonRoundTrips) {
  json_round_trips<cp::Run>(1);
  json_round_trips<cp::Workspace>(2);
  json_round_trips<cp::InferenceEndpoint>(3);
  json_round_trips<cp::Call>(4);
  json_round_trips<cp::Attempt>(5);
  json_round_trips<cp::Execution>(6);
  json_round_trips<cp::HardwareSpec>(7);
  json_round_trips<cp::ListCallsResponse>(8);
}

template <class R>
void binary_round_trips(std::uint64_t seed) {
  // With unknowns on, stores may gain fields numbered 1000 to 1049, and these must come back from
  // the decoder unchanged.
  wt::RandomFill random(seed, /*unknowns=*/true);
  for (int i = 0; i < kRounds; ++i) {
    R record{};
    random.fill(record);
    auto bytes = cp::encode_payload(record);
    ASSERT_TRUE(bytes);
    auto back = cp::decode_payload<R>(*bytes);
    ASSERT_TRUE(back) << back.error().text();
    // Debug text leaves out unknown fields, so a mismatch only in those prints two identical
    // texts.
    ASSERT_EQ(*back, record) << rec::debug_text(record);
  }
}

TEST(CpProperties, BinaryRoundTrips) {
  binary_round_trips<cp::Call>(11);
  binary_round_trips<cp::Execution>(12);
  binary_round_trips<cp::ExecutionValue>(13);
}

}  // namespace
