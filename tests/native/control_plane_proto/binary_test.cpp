// Smoke.
#include <gtest/gtest.h>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/record/debug_text.hpp"

using namespace qb;

TEST(Smoke, Compiles) {
  cp::Call call;
  call.caller = "";
  auto bytes = cp::encode_payload(call);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(*bytes, std::string("\x12\x00", 2));
  auto back = cp::decode_payload<cp::Call>(*bytes);
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, call);
  EXPECT_EQ(rec::debug_text(cp::RetryStrategy{}), "RetryStrategy { max_attempts: 0 }");
  auto run = json::read<cp::Run>("{}");
  ASSERT_TRUE(run);
  auto ws = json::read<cp::Workspace>(R"({"name":"a","name":"b"})");
  ASSERT_TRUE(ws);
  EXPECT_EQ(ws->name, "b");
  cp::Execution e;
  auto eb = cp::encode_payload(e);
  cp::Attempt a;
  EXPECT_TRUE(json::to_json(a));
  EXPECT_EQ(rec::debug_text(a).substr(0, 7), "Attempt");
  cp::Workspace w;
  EXPECT_EQ(rec::debug_text(w).size() > 0, true);
  cp::ListCallsResponse page;
  EXPECT_TRUE(json::read<cp::ListCallsResponse>("{}"));
}
