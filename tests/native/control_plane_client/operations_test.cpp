// One row per operation and its edge cases, checked against what the server
// recorded; then the reply failures and the bodies that must not be sent.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "control-plane-client/runtime.hpp"
#include "fixture.hpp"

namespace {

using namespace qb;
using cpc::ControlPlaneClient;
using cpc::ControlPlaneClientError;
using test::kWorkspaceId;
using test::replies;
using test::reply;

// OperationsTest adds nothing to ControlPlaneTest. It gives these tests their own suite, and each
// test gets its handle from the inherited connected(), which has already cleared the ensure
// request.
class OperationsTest : public test::ControlPlaneTest {};

// A std::string copy of the workspace id, so the row table can build expected paths and bodies
// with + on std::string.
const std::string kWs(kWorkspaceId);
// Parsed from the upper-case, braced form. kEndpointPath spells the same id in lower case without
// braces, so the endpoint rows check that the id is sent in that canonical form.
const text::Uuid kEndpoint = text::parse_uuid("{6BA7B810-9DAD-11D1-80B4-00C04FD430C8}").value();
const std::string kEndpointPath =
    "/api/workspace/" + kWs + "/inference-endpoints/6ba7b810-9dad-11d1-80b4-00c04fd430c8";

// The error text of a failed result, nothing for a success.
template <class T>
std::optional<std::string> outcome(const cpc::Result<T>& result) {
  // A success maps to nullopt, so a row passes when EXPECT_EQ(failure, std::nullopt) holds. A
  // failure carries the error text, which then shows up in the gtest message.
  if (result) return std::nullopt;
  return result.error().text();
}

// One operation and the exact request the server must record for it. Method and path are compared
// verbatim. A body value, even "{}", must match byte for byte and come with content type
// application/json. Nullopt demands an empty body and no content-type header at all. Unless a row
// overrides it, the server answers 200 with "{}".
struct Row {
  std::string name;
  std::function<std::optional<std::string>(const ControlPlaneClient&)> call;
  std::string method;
  std::string path;
  std::optional<std::string> body;  // none: no body and no content type
  std::string reply = test::reply(200, "{}");
};

// Only the provider number and cpu are set. In the rows, provider 1 is written as its enum name,
// while provider 99 stays a bare number. A cpu of 0 is left out of the body.
cp::HardwareSpec hardware(int provider, int cpu) {
  cp::HardwareSpec spec;
  spec.provider.value = provider;
  spec.cpu = cpu;
  return spec;
}

// Puts the Value into the literal alternative of ExecutionValue's kind. The rows expect that
// alternative written as {"literal":...}.
cp::ExecutionValue literal(rec::Value value) {
  cp::ExecutionValue v;
  v.kind = std::move(value);
  return v;
}

// A Value holding a double. It is used for 1.5 in a row and for NaN and infinity in
// UnwritableBodiesAreNeverSent.
rec::Value number(double d) {
  rec::Value v;
  v.kind = d;
  return v;
}

// The table is rebuilt on every call. Each lambda takes auto&, so it binds to the const
// ControlPlaneClient& that Row::call passes in.
std::vector<Row> rows() {
  using namespace cpc;
  // The expected bodies show which members are omitted. An empty id or name given as an argument
  // disappears, so cancel run with "" sends "{}". An explicitly set empty optional string, such as
  // caller or hfTokenSecret, is still written. The two delete rows answer with a non-JSON 200 body
  // and an empty 204 body, and both must still succeed.
  std::vector<Row> out = {
      // Runs.
      {"get run", [](auto& c) { return outcome(cp_runtime_get_run(c, "abc")); }, "GET",
       "/api/v1/runs/abc", std::nullopt},
      {"get run, empty id", [](auto& c) { return outcome(cp_runtime_get_run(c, "")); }, "GET",
       "/api/v1/runs/", std::nullopt},
      {"get run, space", [](auto& c) { return outcome(cp_runtime_get_run(c, "a b")); }, "GET",
       "/api/v1/runs/a%20b", std::nullopt},
      {"get run, ? and # stay in the path",
       [](auto& c) { return outcome(cp_runtime_get_run(c, "a?b#c")); }, "GET",
       "/api/v1/runs/a%3Fb%23c", std::nullopt},
      {"cancel run", [](auto& c) { return outcome(cp_runtime_cancel_run(c, "abc")); }, "POST",
       "/api/v1/runs/abc/cancel", R"({"id":"abc"})"},
      {"cancel run, empty id", [](auto& c) { return outcome(cp_runtime_cancel_run(c, "")); },
       "POST", "/api/v1/runs//cancel", "{}"},
      {"create run, required arguments only",
       [](auto& c) {
         // Only the three required records, all default, with the four optional arguments left as
         // nullopt. The body therefore holds just those records plus workspaceId, which comes from
         // the id in the fixture's ensure reply.
         return outcome(cp_runtime_create_run(c, {}, {}, {}, std::nullopt, std::nullopt,
                                              std::nullopt, std::nullopt));
       },
       "POST", "/api/workspace/" + kWs + "/runs",
       R"({"functionCall":{},"workspaceId":")" + kWs + R"(","imageSpec":{},"hardwareSpec":{}})"},
      {"create run, empty maps left out, every optional given",
       [](auto& c) {
         // The empty secret and volume maps are passed but left out of the body, just as nullopt
         // would be. The given sources and retry strategy are written, and provider 1 appears as
         // its enum name.
         return outcome(cp_runtime_create_run(
             c, {}, {}, hardware(1, 4), rec::Map<cp::SecretKeyRef>{},
             cp::WorkspaceSources{.paths = {"p"}}, rec::Map<std::string>{}, cp::RetryStrategy{3}));
       },
       "POST", "/api/workspace/" + kWs + "/runs",
       R"({"functionCall":{},"workspaceId":")" + kWs +
           R"(","imageSpec":{},"hardwareSpec":{"provider":"EXECUTION_PROVIDER_MODAL","cpu":4},)"
           R"("sources":{"paths":["p"]},"retryStrategy":{"maxAttempts":3}})"},
      {"create run, maps with an entry, unnamed provider",
       [](auto& c) {
         // Maps with one entry are written as environmentSecrets and volumes. Cpu 0 is dropped
         // from hardwareSpec, and provider 99 is written as the number 99.
         return outcome(cp_runtime_create_run(
             c, {}, {}, hardware(99, 0), rec::Map<cp::SecretKeyRef>{{"K", {.secret = "s"}}},
             std::nullopt, rec::Map<std::string>{{"v", "/mnt"}}, std::nullopt));
       },
       "POST", "/api/workspace/" + kWs + "/runs",
       R"({"functionCall":{},"workspaceId":")" + kWs +
           R"(","imageSpec":{},"hardwareSpec":{"provider":99},)"
           R"("environmentSecrets":{"K":{"secret":"s"}},"volumes":{"v":"/mnt"}})"},

      // Inference endpoints.
      {"create endpoint, empty description left out",
       [](auto& c) {
         // The empty description is absent from the body while displayName "d" is present. The
         // spec carries only servedModelName.
         return outcome(cp_runtime_create_inference_endpoint(
             c, "d", "", cp::InferenceEndpointSpec{.served_model_name = "m"}));
       },
       "POST", "/api/workspace/" + kWs + "/inference-endpoints",
       R"({"workspaceId":")" + kWs + R"(","displayName":"d","spec":{"servedModelName":"m"}})"},
      {"create endpoint, numbers, empty token secret, provider last",
       [](auto& c) {
         // hf_token_secret is set to "" and is still written, unlike the empty description in the
         // row above. The expected JSON has provider after hfTokenSecret, so the byte-for-byte
         // comparison also fixes member order.
         cp::InferenceEndpointSpec spec{.cpu = 2, .memory_mib = 4096, .hf_token_secret = ""};
         spec.provider.value = 3;
         // An empty display name and the description "x": displayName is dropped and description
         // is written.
         return outcome(cp_runtime_create_inference_endpoint(c, "", "x", std::move(spec)));
       },
       "POST", "/api/workspace/" + kWs + "/inference-endpoints",
       R"({"workspaceId":")" + kWs +
           R"(","description":"x","spec":{"cpu":2,"memoryMib":4096,"hfTokenSecret":"",)"
           R"("provider":"EXECUTION_PROVIDER_QUILLBROOK"}})"},
      {"create endpoint, empty spec",
       [](auto& c) { return outcome(cp_runtime_create_inference_endpoint(c, "", "", {})); }, "POST",
       "/api/workspace/" + kWs + "/inference-endpoints",
       R"({"workspaceId":")" + kWs + R"(","spec":{}})"},
      {"get endpoint, canonical id",
       [](auto& c) { return outcome(cp_runtime_get_inference_endpoint(c, kEndpoint)); }, "GET",
       kEndpointPath, std::nullopt},
      {"delete endpoint, 200 with a body that is not JSON",
       [](auto& c) { return outcome(cp_runtime_delete_inference_endpoint(c, kEndpoint)); },
       "DELETE", kEndpointPath, std::nullopt, test::reply(200, "deleted <b>ok</b>")},
      {"delete endpoint, 204",
       [](auto& c) { return outcome(cp_runtime_delete_inference_endpoint(c, kEndpoint)); },
       "DELETE", kEndpointPath, std::nullopt, test::reply(204, "")},

      // Calls.
      {"get call", [](auto& c) { return outcome(cp_runtime_get_call(c, "runs/r1/calls/c1")); },
       "GET", "/api/v1/runs/r1/calls/c1", std::nullopt},
      {"cancel call", [](auto& c) { return outcome(cp_runtime_cancel_call(c, "runs/r/calls/c")); },
       "POST", "/api/v1/runs/r/calls/c:cancel", R"({"name":"runs/r/calls/c"})"},
      {"cancel call, empty name", [](auto& c) { return outcome(cp_runtime_cancel_call(c, "")); },
       "POST", "/api/v1/:cancel", "{}"},
      {"create call, bare run id",
       [](auto& c) { return outcome(cp_runtime_create_call(c, "abc", {})); }, "POST",
       "/api/v1/runs/abc/calls", R"({"run":"runs/abc","call":{}})"},
      {"create call, run name",
       [](auto& c) { return outcome(cp_runtime_create_call(c, "runs/abc", {})); }, "POST",
       "/api/v1/runs/abc/calls", R"({"run":"runs/abc","call":{}})"},
      {"create call, empty run", [](auto& c) { return outcome(cp_runtime_create_call(c, "", {})); },
       "POST", "/api/v1/runs//calls", R"({"run":"runs/","call":{}})"},
      {"create call, prefix in another case",
       [](auto& c) { return outcome(cp_runtime_create_call(c, "Runs/abc", {})); }, "POST",
       "/api/v1/runs/Runs/abc/calls", R"({"run":"runs/Runs/abc","call":{}})"},
      {"create call, prefix without its slash",
       [](auto& c) { return outcome(cp_runtime_create_call(c, "runs", {})); }, "POST",
       "/api/v1/runs/runs/calls", R"({"run":"runs/runs","call":{}})"},
      {"create call, state 0 written, empty caller written, zeros left out",
       [](auto& c) {
         // Caller is set to "" explicitly, so it is written even though empty. The expected body
         // keeps the empty caller, the run name and the state, and nothing else.
         cp::Call call{.caller = "", .run = "runs/x"};
         // Emplacing gives state the value 0, which the expected body names STATE_SNAPSHOTTED.
         // Without the emplace, state would be absent.
         call.state.emplace();
         // "x" is a bare run id, and both the path and the body's run member show it as runs/x.
         return outcome(cp_runtime_create_call(c, "x", std::move(call)));
       },
       "POST", "/api/v1/runs/x/calls",
       R"({"run":"runs/x","call":{"caller":"","run":"runs/x","state":"STATE_SNAPSHOTTED"}})"},

      // Attempts.
      {"get attempt",
       [](auto& c) { return outcome(cp_runtime_get_attempt(c, "runs/r/calls/c/attempts/1")); },
       "GET", "/api/v1/runs/r/calls/c/attempts/1", std::nullopt},
      {"create attempt, call name unchanged",
       [](auto& c) { return outcome(cp_runtime_create_attempt(c, "runs/r1/calls/c1", {})); },
       "POST", "/api/v1/runs/r1/calls/c1/attempts", R"({"call":"runs/r1/calls/c1","attempt":{}})"},
      {"create attempt, bare id not prefixed, record fields",
       [](auto& c) {
         // An invocation_id set to "" is written as invocationId:"", like the empty caller above.
         cp::Attempt attempt{.invocation_id = ""};
         // State 2 is expected in the body as STATE_CLAIMED.
         attempt.state.value = 2;
         // The empty compute is written as {}. The negative runtime generation -3 is kept as is.
         attempt.execution = cp::Execution{.compute = cp::ComputeSpec{}, .runtime_generation = -3};
         // "c1" has no runs/ prefix, and the expected path is /api/v1/c1/attempts with call "c1".
         // Unlike create call, the attempt's parent name is not prefixed.
         return outcome(cp_runtime_create_attempt(c, "c1", std::move(attempt)));
       },
       "POST", "/api/v1/c1/attempts",
       R"({"call":"c1","attempt":{"state":"STATE_CLAIMED",)"
       R"("execution":{"compute":{},"runtimeGeneration":-3},"invocationId":""}})"},
      {"claim", [](auto& c) { return outcome(cp_runtime_mark_attempt_claimed(c, "a/1", "inv")); },
       "POST", "/api/v1/a/1:claim", R"({"name":"a/1","invocationId":"inv"})"},
      {"claim, both empty",
       [](auto& c) { return outcome(cp_runtime_mark_attempt_claimed(c, "", "")); }, "POST",
       "/api/v1/:claim", "{}"},
      {"complete with an empty error",
       [](auto& c) { return outcome(cp_runtime_complete_attempt(c, "a/1", "inv", std::string())); },
       "POST", "/api/v1/a/1:complete", R"({"name":"a/1","invocationId":"inv","error":""})"},
      {"complete with an output",
       [](auto& c) {
         // The empty invocation id is dropped from the body. The 1.5 output becomes
         // {"literal":1.5}.
         return outcome(cp_runtime_complete_attempt(c, "a", "", literal(number(1.5))));
       },
       "POST", "/api/v1/a:complete", R"({"name":"a","output":{"literal":1.5}})"},
  };
  return out;
}

// The rows run in order on one handle. Each row gets its own reply and must produce exactly one
// request matching its method, path, body and content type.
TEST_F(OperationsTest, EachOperationAsTheServerSeesIt) {
  auto client = connected();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Without the clear, earlier rows' requests would stay recorded and break the size check of 1
    // below.
    server_->clear();
    // Only this row's reply is scripted, so the delete rows really receive their non-JSON 200 and
    // empty 204.
    server_->script(replies({row.reply}));
    auto failure = row.call(client);
    EXPECT_EQ(failure, std::nullopt);
    auto requests = server_->requests();
    // ASSERT ends the whole test, not just this row, because requests[0] below needs at least one
    // entry.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.method);
    EXPECT_EQ(requests[0].path, row.path);
    // content_type gives "" when the header is missing, so the else branch checks that no
    // content-type header was sent at all.
    if (row.body) {
      EXPECT_EQ(requests[0].body, *row.body);
      EXPECT_EQ(test::content_type(requests[0]), "application/json");
    } else {
      EXPECT_EQ(requests[0].body, "");
      EXPECT_EQ(test::content_type(requests[0]), "");
    }
  }
}

// The reply has a newline, tab and space after the JSON and must still parse. Trailing whitespace
// is accepted, while "{} {}" in ReplyFailures is rejected as trailing characters.
TEST_F(OperationsTest, ReplyIsReadIntoTheRecord) {
  auto client = connected();
  server_->script(replies({reply(200, R"({"name":"runs/r/calls/c","attemptCount":2})"
                                      "\n\t ")}));
  auto call = cpc::cp_runtime_get_call(client, "runs/r/calls/c");
  ASSERT_TRUE(call) << call.error().text();
  EXPECT_EQ(call->name, "runs/r/calls/c");
  // The JSON member attemptCount is read into attempt_count as the unsigned 2.
  EXPECT_EQ(call->attempt_count, 2u);
}

// Each case scripts one reply for get_run and checks the error kind and the start of its text. 404
// and 409 both give the Http kind with different messages. An empty body, a bare integer and
// trailing content on a 200 give MalformedResponse. The scripted fault entry is expected to give
// the Request kind.
TEST_F(OperationsTest, ReplyFailures) {
  using Kind = ControlPlaneClientError::Kind;
  struct Case {
    std::string reply;
    Kind kind;
    std::string prefix;
  };
  const Case cases[] = {
      {reply(404, "no run"), Kind::Http, "HTTP client error: Object not found: "},
      {reply(409, "exists"), Kind::Http, "HTTP client error: Object at location already exists: "},
      {reply(200, ""), Kind::MalformedResponse, "malformed response: "},
      {reply(200, "42"), Kind::MalformedResponse, "malformed response: invalid type: integer `42`"},
      {reply(200, "{} {}"), Kind::MalformedResponse, "malformed response: trailing characters"},
      {R"({"status":200,"body":"{\"name\":\"r\"}","repeat":200000,"fault":"reset_after_head"})",
       Kind::Request, "request failed: "},
  };
  // The recorded requests are never checked here, so the server is not cleared between cases.
  auto client = connected();
  for (const Case& c : cases) {
    // The first 60 characters of the reply identify the case in failure output.
    SCOPED_TRACE(c.reply.substr(0, 60));
    server_->script(replies({c.reply}));
    auto run = cpc::cp_runtime_get_run(client, "r");
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error().kind(), c.kind);
    EXPECT_TRUE(run.error().text().starts_with(c.prefix)) << run.error().text();
  }
}

// Together with the 200 non-JSON and 204 rows in the table, this shows that delete fails on the
// status alone and never reads the reply body.
TEST_F(OperationsTest, DeleteFailsOnlyByStatus) {
  auto client = connected();
  server_->script(replies({reply(404, "gone")}));
  auto deleted = cpc::cp_runtime_delete_inference_endpoint(client, kEndpoint);
  ASSERT_FALSE(deleted);
  EXPECT_EQ(deleted.error().kind(), ControlPlaneClientError::Kind::Http);
}

// The handle is assembled by hand from the four resource clients on a data: URL, which cannot be a
// base. Every operation path join then fails. Get and list both report MalformedUrl.
TEST_F(OperationsTest, PathThatCannotBeJoinedSendsNothing) {
  auto opaque = url::parse_url("data:,x").value();
  auto http = test::make_test_client();
  // A workspace with only its id set is enough for check_ensured_workspace to succeed, as the
  // ASSERT_TRUE below requires.
  cp::Workspace workspace{.id = std::string(kWorkspaceId)};
  auto client = cpc::check_ensured_workspace(
      cpc::AttemptClient::make(http, opaque), cpc::CallClient::make(http, opaque),
      cpc::InferenceEndpointClient::make(http, opaque), cpc::RunClient::make(http, opaque),
      std::move(workspace));
  ASSERT_TRUE(client);
  auto run = cpc::cp_runtime_get_run(*client, "r");
  ASSERT_FALSE(run);
  EXPECT_EQ(run.error().text(), "malformed URL: relative URL with a cannot-be-a-base base");
  // A list with page size 5 fails on the same join and reports the MalformedUrl kind.
  auto runs = cpc::cp_runtime_list_runs(*client, 5);
  ASSERT_FALSE(runs);
  EXPECT_EQ(runs.error().kind(), ControlPlaneClientError::Kind::MalformedUrl);
}

// A name that would leave its place in the path (a dot segment, plain or
// percent-encoded) or silently lose characters (a control character, which
// the URL parser drops) is refused before anything is sent.
TEST_F(OperationsTest, NamesThatLeaveTheirPathAreRefused) {
  using Call = std::function<std::optional<std::string>(const ControlPlaneClient&)>;
  // Each case pairs an operation with the name-specific tail of its expected error. The cases
  // cover plain dot segments, a percent-encoded one in mixed case, a trailing "..", CR LF, and a
  // tab. For "runs/.\tx" the error reports the control character.
  const std::pair<Call, std::string> cases[] = {
      {[](auto& c) { return outcome(cpc::cp_runtime_get_run(c, "../../x")); },
       R"(resource name "../../x" holds a dot segment)"},
      {[](auto& c) { return outcome(cpc::cp_runtime_get_run(c, "a\r\nb")); },
       R"(resource name "a\r\nb" holds a control character)"},
      {[](auto& c) { return outcome(cpc::cp_runtime_get_call(c, "runs/%2E%2e/x")); },
       R"(resource name "runs/%2E%2e/x" holds a dot segment)"},
      {[](auto& c) { return outcome(cpc::cp_runtime_cancel_call(c, "runs/r/..")); },
       R"(resource name "runs/r/.." holds a dot segment)"},
      {[](auto& c) {
         // list_calls checks its run name before the first page is requested.
         return outcome(cpc::cp_runtime_list_calls(c, "runs/.\tx", std::nullopt, std::nullopt));
       },
       R"(resource name "runs/.\tx" holds a control character)"},
  };
  auto client = connected();
  for (const auto& [call, text] : cases) {
    // Every refusal surfaces with the same "HTTP client error: Invalid HTTP request: builder
    // error: " prefix, followed by the name and reason.
    EXPECT_EQ(call(client), "HTTP client error: Invalid HTTP request: builder error: " + text);
  }
  // After all five cases the server has recorded nothing, so each name was refused before a
  // request went out.
  EXPECT_EQ(server_->requests().size(), 0u);
}

// A body member that JSON cannot hold fails the operation with one error
// kind, whichever operation writes it, and nothing reaches the server.
TEST_F(OperationsTest, UnwritableBodiesAreNeverSent) {
  // NaN and infinity cannot be JSON numbers. bad_nanos -1 is below the [0, 999999999] range, and
  // year_10000's 253402300800 is one past the upper bound 253402300799 quoted in the expected
  // error.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const rec::Timestamp bad_nanos{.seconds = 0, .nanos = -1};
  const rec::Timestamp year_10000{.seconds = 253402300800, .nanos = 0};

  // The NaN sits inside a function call's positional arguments, so the check reaches values nested
  // in the body.
  cp::FunctionCall nan_argument{.arguments =
                                    cp::ExecutionArguments{.positional = {literal(number(nan))}}};
  cp::Call late_call{.create_time = year_10000};
  cp::Attempt bad_attempt{.update_time = bad_nanos};
  // Infinity, not NaN, and it gets the same message as NaN.
  cp::Attempt nan_attempt{.output = literal(number(INFINITY))};

  using Call = std::function<std::optional<std::string>(const ControlPlaneClient&)>;
  // Five cases across create run, create call, create attempt and complete attempt. Every expected
  // text starts with "invalid request body: ".
  const std::pair<Call, std::string> cases[] = {
      {[&](auto& c) {
         return outcome(cpc::cp_runtime_create_run(c, nan_argument, {}, {}, std::nullopt,
                                                   std::nullopt, std::nullopt, std::nullopt));
       },
       "invalid request body: Value.number_value must be finite; NaN and Infinity are not valid "
       "JSON numbers"},
      {[&](auto& c) { return outcome(cpc::cp_runtime_create_call(c, "r", late_call)); },
       "invalid request body: invalid Timestamp: seconds 253402300800 is outside "
       "[-62135596800, 253402300799]"},
      {[&](auto& c) { return outcome(cpc::cp_runtime_create_attempt(c, "c", bad_attempt)); },
       "invalid request body: invalid Timestamp: nanos -1 is outside [0, 999999999]"},
      {[&](auto& c) { return outcome(cpc::cp_runtime_create_attempt(c, "c", nan_attempt)); },
       "invalid request body: Value.number_value must be finite; NaN and Infinity are not valid "
       "JSON numbers"},
      {[&](auto& c) {
         return outcome(cpc::cp_runtime_complete_attempt(c, "a", "i", literal(number(nan))));
       },
       "invalid request body: Value.number_value must be finite; NaN and Infinity are not valid "
       "JSON numbers"},
  };
  auto client = connected();
  for (const auto& [call, text] : cases) {
    EXPECT_EQ(call(client), text);
  }
  EXPECT_EQ(server_->requests().size(), 0u);
}

// 8 threads each call get_run 5 times on one shared handle, 40 calls in all. ok is atomic, so
// reaching 40 means every call succeeded and read the name runs/r.
TEST_F(OperationsTest, ManyThreadsShareOneHandle) {
  auto client = connected();
  // The 40 requests arrive in no set order, so a default reply serves them all instead of a
  // script.
  server_->set_default(reply(200, R"({"name":"runs/r"})"));
  std::vector<std::thread> threads;
  std::atomic<int> ok{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 5; ++i) {
        if (auto run = cpc::cp_runtime_get_run(client, "r"); run && run->name == "runs/r") ++ok;
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), 40);
  // The server is shared by the suite, so the default is replaced here rather than left serving
  // runs/r to later tests.
  server_->set_default(reply(200, "ok"));
}

}  // namespace
