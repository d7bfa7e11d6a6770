// Equality, copies and defaults of control-plane records, and their debug text.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "protowire/hex.hpp"
#include "platform/json/read.hpp"
#include "platform/record/debug_text.hpp"

namespace {

using namespace qb;

// An optional nested record set to its default compares equal to one left unset; only a changed
// field makes the two differ.
TEST(CpEquality, AbsentNestedRecordsEqualTheirDefault) {
  cp::Call a, b;
  b.retry_strategy = cp::RetryStrategy{};
  EXPECT_EQ(a, b);
  (*b.retry_strategy)->max_attempts = 1;
  EXPECT_NE(a, b);

  cp::Run r1, r2;
  r2.create_time = rec::Timestamp{};
  EXPECT_EQ(r1, r2);
  r2.output = rec::Value{};  // a Value without a kind is the default Value
  EXPECT_EQ(r1, r2);
  // A Value holding the null kind is no longer the default Value, so the two Runs now differ.
  r2.output->kind = rec::OpenEnum<rec::NullValue>{};
  EXPECT_NE(r1, r2);

  // A default with an unknown field is no longer the default.
  cp::Call decoded = cp::decode_payload<cp::Call>(wt::unhex("a2 01 02 58 01")).value();
  EXPECT_NE(decoded, cp::Call{});
}

// Unlike nested records, scalars with presence differ from unset even when set to their zero
// value: an empty string, false or enum 0.
TEST(CpEquality, PresenceOfScalarsCounts) {
  EXPECT_NE(cp::Call{}, cp::Call{.caller = ""});
  EXPECT_NE(cp::Principal{}, cp::Principal{.email_verified = false});
  EXPECT_NE(cp::Call{}, cp::Call{.state = rec::OpenEnum<cp::CallState>{0}});
}

TEST(CpEquality, OneofsValuesAndMaps) {
  cp::ExecutionValue none, literal;
  literal.kind = rec::Value{};
  // A oneof set to a default Value differs from an unset oneof, because the chosen member counts
  // and not only its contents.
  EXPECT_NE(none, literal);
  cp::ExecutionValue nan1, nan2;
  nan1.kind = rec::Value{.kind = std::nan("")};
  nan2.kind = rec::Value{.kind = std::nan("")};
  // Numbers compare like IEEE doubles: NaN never equals NaN, while 0.0 equals -0.0.
  EXPECT_NE(nan1, nan2);
  nan1.kind = rec::Value{.kind = 0.0};
  nan2.kind = rec::Value{.kind = -0.0};
  EXPECT_EQ(nan1, nan2);

  cp::Call m1, m2;
  for (int i = 0; i < 50; ++i) m1.volumes[std::to_string(i)] = "v";
  for (int i = 49; i >= 0; --i) m2.volumes[std::to_string(i)] = "v";
  // The same fifty entries, inserted in opposite orders, compare equal, so map equality ignores
  // insertion order.
  EXPECT_EQ(m1, m2);
  m2.volumes["7"] = "w";
  EXPECT_NE(m1, m2);

  cp::Workspace w1, w2;
  w2.managed_root_provider = cp::InMemory{};
  // Even an empty record placed in a oneof makes it differ from the unset oneof.
  EXPECT_NE(w1, w2);
}

TEST(CpEquality, CopiesAreDeepAndKeepUnknownFields) {
  cp::Call call = cp::decode_payload<cp::Call>(wt::unhex("2a 02 12 00 58 01")).value();
  // The copy starts equal and keeps the decoded unknown field. Changing its nested id leaves the
  // original's id empty, so nested records are not shared.
  cp::Call copy = call;
  EXPECT_EQ(copy, call);
  EXPECT_EQ(copy.unknown.fields.size(), 1u);
  (*(*copy.function_call)->function)->id = "changed";
  EXPECT_NE(copy, call);
  EXPECT_TRUE((*(*call.function_call)->function)->id.empty());
  EXPECT_NE(call, json::read<cp::Call>(R"({"functionCall":{"function":{}}})").value());
  // An empty JSON object reads as the default Call.
  EXPECT_EQ(cp::Call{}, json::read<cp::Call>("{}").value());
}

TEST(CpEquality, SharedDefaultsArePublishedOnce) {
  // Eight threads ask for the shared default at once and each records the address it gets; all
  // must match.
  std::vector<const cp::Call*> seen(8);
  std::vector<std::jthread> threads;
  for (std::size_t i = 0; i < seen.size(); ++i) {
    threads.emplace_back([&seen, i] { seen[i] = &rec::shared_default<cp::Call>(); });
  }
  // Destroying the jthreads joins them, so every slot of seen is written before it is read.
  threads.clear();
  for (const cp::Call* p : seen) EXPECT_EQ(p, seen[0]);
}

TEST(CpDebugText, Forms) {
  // Every field prints, even at its zero value, while a record with no fields prints just its
  // name.
  EXPECT_EQ(rec::debug_text(cp::RetryStrategy{}), "RetryStrategy { max_attempts: 0 }");
  EXPECT_EQ(rec::debug_text(cp::InMemory{}), "InMemory");
  EXPECT_EQ(rec::debug_text(cp::LocalFilepath{.filepath = "x"}),
            R"(LocalFilepath { filepath: "x" })");
  // Unset optional scalars print None and unset nested records print MessageField::Unset. The
  // credential field prints [REDACTED] even when unset.
  EXPECT_EQ(rec::debug_text(cp::Call{}),
            "Call { name: \"\", caller: None, run: \"\", position_in_caller: 0, "
            "function_call: MessageField::Unset, state: None, attempt_count: 0, "
            "latest_attempt: None, output: MessageField::Unset, error: None, "
            "create_time: MessageField::Unset, start_time: MessageField::Unset, "
            "update_time: MessageField::Unset, finish_time: MessageField::Unset, "
            "principal: MessageField::Unset, workload_credential: [REDACTED], "
            "sources: MessageField::Unset, volumes: {}, retry_strategy: MessageField::Unset }");
  cp::AwsCredentials aws{.access_key_id = "id", .secret_access_key = "secret",
                         .session_token = "token", .region = "r"};
  // Secret fields print [REDACTED], and present optional strings print as Some("…").
  EXPECT_EQ(rec::debug_text(aws),
            "AwsCredentials { access_key_id: \"id\", secret_access_key: [REDACTED], "
            "session_token: [REDACTED], region: Some(\"r\"), endpoint: None, "
            "virtual_hosted_style: None }");
  cp::Workspace ws{.state = {7}, .managed_root_provider = aws};
  // State 7 prints as Unknown(7). The oneof shows its member as S3, with the whole credential
  // redacted.
  EXPECT_EQ(rec::debug_text(ws),
            "Workspace { name: \"\", id: None, managed_root: \"\", state: Unknown(7), "
            "error_message: None, comment: None, organization_id: \"\", "
            "created_at: MessageField::Unset, created_by: None, "
            "updated_at: MessageField::Unset, updated_by: None, "
            "managed_root_provider: Some(S3([REDACTED])) }");
  ws.managed_root_provider = cp::LocalFilepath{.filepath = "/x"};
  // LocalFilepath is redacted inside this oneof, though its filepath shows when it is printed
  // alone above.
  EXPECT_NE(rec::debug_text(ws).find("managed_root_provider: Some(LocalFilepath([REDACTED]))"),
            std::string::npos);
  cp::Call claimed{.name = "a\n\"b", .state = rec::OpenEnum<cp::CallState>{1}};
  std::string text = rec::debug_text(claimed);
  // Strings print escaped, and state 1 prints by its enum name.
  EXPECT_NE(text.find(R"(name: "a\n\"b")"), std::string::npos);
  EXPECT_NE(text.find("state: Some(STATE_AVAILABLE)"), std::string::npos);
  EXPECT_EQ(
      rec::debug_text(cp::SerializedExecutionValue{.serialized_value = {"hi"}}),
      "SerializedExecutionValue { module: \"\", qualname: \"\", serialized_value: [104, 105] }");
  cp::ExecutionValue one;
  one.kind = rec::Value{.kind = 1.0};
  EXPECT_EQ(rec::debug_text(one),
            "ExecutionValue { kind: Some(Literal(Value { kind: Some(NumberValue(1.0)) })) }");
  cp::ExecutionValue nested;
  rec::ListValue list;
  list.values.push_back(rec::Value{.kind = rec::OpenEnum<rec::NullValue>{}});
  list.values.push_back(rec::Value{});
  nested.kind = rec::Value{.kind = rec::Box<rec::ListValue>(list)};
  // A Value without a kind prints kind: None, next to the null kind's NULL_VALUE.
  EXPECT_EQ(rec::debug_text(nested),
            "ExecutionValue { kind: Some(Literal(Value { kind: Some(ListValue(ListValue { values: "
            "[Value { kind: Some(NullValue(NULL_VALUE)) }, Value { kind: None }] })) })) }");
  EXPECT_EQ(rec::debug_text(cp::ExecutionArguments{.positional = {cp::ExecutionValue{}}}),
            "ExecutionArguments { positional: [ExecutionValue { kind: None }], keyword: {} }");
  // A present default Timestamp prints MessageField::Set with its zero fields.
  EXPECT_EQ(rec::debug_text(cp::Run{.create_time = rec::Timestamp{}}).find(
                "create_time: MessageField::Set(Timestamp { seconds: 0, nanos: 0 })") !=
                std::string::npos,
            true);
  // Unknown fields never show.
  cp::Call with_unknown = cp::decode_payload<cp::Call>(wt::unhex("58 01")).value();
  EXPECT_EQ(rec::debug_text(with_unknown), rec::debug_text(cp::Call{}));
}

}  // namespace
