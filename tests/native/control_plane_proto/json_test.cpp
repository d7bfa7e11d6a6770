// The control-plane records' JSON: each record's reading quirks checked by
// reading a text and writing the record back (the written form shows every
// field that is present), and the exact texts of the writer.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "control-plane-proto/records.hpp"
#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"

namespace {

using namespace qb;

// Reads the text as an R with the control_plane options and writes it back, so a case's expected
// text shows which fields the reader set. A read failure gives "error: " and its message, and a
// write failure gives "write error: " and its message.
template <class R>
std::string reread(std::string_view text) {
  auto r = json::read<R>(text, json::control_plane);
  if (!r) return "error: " + r.error().message;
  auto written = json::to_json(*r);
  return written ? *written : "write error: " + written.error().message;
}

// One check: the reader to call, the input text and the text that reader must return.
struct Case {
  std::string (*read)(std::string_view);
  std::string_view input;
  std::string_view expected;  // the record written back, or "error: " and the message
};

// EXPECT_EQ lets each case fail on its own with its input in the message, so one bad case doesn't
// hide the rest.
void check(std::initializer_list<Case> cases) {
  for (const Case& c : cases) EXPECT_EQ(c.read(c.input), c.expected) << c.input;
}

// Run shows the common rules. The camelCase and snake_case spellings of a field count as one, so
// giving both, or one twice, is a duplicate even when one value is null. A null leaves a field
// unset, except output, which keeps an explicit null. Known enum integers become names, unknown
// ones stay numbers within i32, and names must match exactly. A JSON array fills fields in order:
// name, uid, state. Unknown keys are skipped however deep, and a timestamp with an offset is
// written in UTC, so 01:00+01:00 becomes 00:00Z.
TEST(CpJson, Run) {
  auto run = &reread<cp::Run>;
  check({
      {run, "{}", "{}"},
      {run, R"({"output":null})", R"({"output":null})"},
      {run, R"({"output":{"a":[1,"x",true,null]}})", R"({"output":{"a":[1.0,"x",true,null]}})"},
      {run, R"({"rootCall":null})", "{}"},
      {run, R"({"rootCall":{}})", R"({"rootCall":{}})"},
      {run, R"({"createdBy":{"userId":"u"},"created_by":null})",
       "error: duplicate field `createdBy`"},
      {run, R"({"createTime":null,"create_time":null})", "error: duplicate field `createTime`"},
      {run, R"({"name":"a","name":"b"})", "error: duplicate field `name`"},
      {run, R"({"state":2})", R"({"state":"STATE_RUNNING"})"},
      {run, R"({"state":42})", R"({"state":42})"},
      {run, R"({"state":"RUNNING"})",
       R"(error: invalid value: string "RUNNING", expected a known enum variant name)"},
      {run, R"({"state":"2"})",
       R"(error: invalid value: string "2", expected a known enum variant name)"},
      {run, R"({"state":2.0})",
       "error: invalid type: floating point `2.0`, expected a protobuf enum name string, "
       "integer value, or null"},
      {run, R"({"state":2147483647})", R"({"state":2147483647})"},
      {run, R"({"state":-2147483648})", R"({"state":-2147483648})"},
      {run, R"({"state":-2147483649})",
       "error: invalid value: integer `-2147483649`, expected an integer in i32 range"},
      {run, R"({"state":true})",
       "error: invalid type: boolean `true`, expected a protobuf enum name string, integer "
       "value, or null"},
      {run, R"({"state":"state_running"})",
       R"(error: invalid value: string "state_running", expected a known enum variant name)"},
      {run, R"({"state":null})", "{}"},
      {run, R"({"error":"","uid":null,"name":null})", R"({"error":""})"},
      {run, R"(["runs/1","u1","STATE_COMPLETED"])",
       R"({"name":"runs/1","uid":"u1","state":"STATE_COMPLETED"})"},
      {run, "null", "error: invalid type: null, expected struct Run"},
      {run, "[1,2,3,4,5,6,7,8,9,10]",
       "error: invalid type: integer `1`, expected a string or null"},
      {run, R"({"extra":{"deep":[1,2,{"x":null}]},"name":"a"})", R"({"name":"a"})"},
      {run, R"({"createTime":"2024-01-01T01:00:00+01:00"})",
       R"({"createTime":"2024-01-01T00:00:00Z"})"},
  });
}

// Workspace differs from Run: a repeated field is not an error and the last value wins, so name
// "a" then "b" gives "b", and id "x" then null leaves id unset. Its provider is a oneof: two
// members, or one member twice, fail, while a null member is not counted in either order. inMemory
// takes any object or an empty array and writes {}; a non-empty array fails with trailing
// characters.
TEST(CpJson, Workspace) {
  auto ws = &reread<cp::Workspace>;
  // The writer emits this record's timestamp under the key created_at. In array forms a null slot,
  // as the third of s3, leaves that field unset.
  check({
      {ws, R"({"name":"a","name":"b","managedRoot":"x","managed_root":"y","id":"x","id":null})",
       R"({"name":"b","managedRoot":"y"})"},
      {ws, R"({"createdAt":"2024-01-01T00:00:00Z","created_at":"2024-01-01T00:00:00Z"})",
       R"({"created_at":"2024-01-01T00:00:00Z"})"},
      {ws, R"({"s3":["a","b",null,"eu-west-1"]})",
       R"({"s3":{"accessKeyId":"a","secretAccessKey":"b","region":"eu-west-1"}})"},
      {ws, R"({"s3":{},"gcs":{}})", "error: multiple oneof fields set for 'managed_root_provider'"},
      {ws, R"({"s3":{},"s3":{}})", "error: multiple oneof fields set for 'managed_root_provider'"},
      {ws, R"({"s3":null,"gcs":{}})", R"({"gcs":{}})"},
      {ws, R"({"gcs":{},"s3":null})", R"({"gcs":{}})"},
      {ws, R"({"s3":{"region":"a","region":"b"}})", "error: duplicate field `region`"},
      {ws, R"({"gcs":{"base_url":"u","baseUrl":"v"}})", "error: duplicate field `baseUrl`"},
      {ws, R"({"inMemory":{"anything":1}})", R"({"inMemory":{}})"},
      {ws, R"({"in_memory":[]})", R"({"inMemory":{}})"},
      {ws, R"({"inMemory":[1]})", "error: trailing characters"},
      {ws, R"({"local_filepath":["/data"]})", R"({"localFilepath":{"filepath":"/data"}})"},
      {ws, R"({"localFilepath":"/data"})",
       R"(error: invalid type: string "/data", expected struct LocalFilepath)"},
      {ws, R"({"state":7})", R"({"state":7})"},
      {ws, R"({"state":"ACTIVE"})",
       R"(error: invalid value: string "ACTIVE", expected a known enum variant name)"},
      {ws, "[]", "error: invalid type: sequence, expected struct Workspace"},
  });
}

// Integer fields of the endpoint spec take integers, decimal strings, exponent strings and whole
// floats: "1e2" gives 100 and 4096.0 gives 4096, while 2.5 and "2 " with a trailing blank fail.
// Negative values and empty strings are kept. The spec's array form runs servedModelName, cpu,
// memoryMib, maxNumSeqs, gpu, repoId, revision, a null slot, then provider. Principal's boolean
// must be a JSON boolean, not the string "true", and false is written back because the field is
// present.
TEST(CpJson, InferenceEndpointAndPrincipal) {
  auto ep = &reread<cp::InferenceEndpoint>;
  auto principal = &reread<cp::Principal>;
  check({
      {ep, R"({"spec":null})", "{}"},
      {ep, R"({"spec":[]})", R"({"spec":{}})"},
      {ep, R"({"status":4})", R"({"status":"INFERENCE_ENDPOINT_STATUS_READY"})"},
      {ep, R"({"status":"READY"})",
       R"(error: invalid value: string "READY", expected a known enum variant name)"},
      {ep, R"({"displayName":"a","display_name":"b"})", "error: duplicate field `displayName`"},
      {ep, R"({"spec":{"cpu":"2","memoryMib":4096.0,"max_num_seqs":"1e2"}})",
       R"({"spec":{"cpu":2,"memoryMib":4096,"maxNumSeqs":100}})"},
      {ep, R"({"spec":{"cpu":2.5}})",
       "error: invalid value: floating point `2.5`, expected an i32 as integer, string, float, "
       "or null"},
      {ep, R"({"spec":{"cpu":"2 "}})",
       R"(error: invalid value: string "2 ", expected an i32 as integer, string, float, or null)"},
      {ep, R"({"spec":{"cpu":-1,"hfTokenSecret":""}})",
       R"({"spec":{"cpu":-1,"hfTokenSecret":""}})"},
      {ep, R"({"spec":["m",2,4096,8,"A100","org/model","main",null,"EXECUTION_PROVIDER_MODAL"]})",
       R"({"spec":{"servedModelName":"m","cpu":2,"memoryMib":4096,"maxNumSeqs":8,"gpu":"A100",)"
       R"("repoId":"org/model","revision":"main","provider":"EXECUTION_PROVIDER_MODAL"}})"},
      {ep, "null", "error: invalid type: null, expected struct InferenceEndpoint"},
      {principal, R"({"emailVerified":"true"})",
       R"(error: invalid type: string "true", expected a boolean)"},
      {principal, R"({"emailVerified":null})", "{}"},
      {principal, R"({"email_verified":false})", R"({"emailVerified":false})"},
      {principal, R"([null,"u"])", R"({"userId":"u"})"},
      {principal, R"({"userId":"a","user_id":"b"})", "error: duplicate field `userId`"},
  });
}

// Call's state enum names 0 STATE_SNAPSHOTTED and rejects STATE_UNSPECIFIED, and its errors read
// differently from Run's: 2147483648 fails as outside i32, and an array fails as neither name nor
// integer. attemptCount is a u32 that takes "3" and 3.0 but not -1 or 4294967296 (2^32). A map
// that repeats a key keeps the last value, and it rejects null values. Keys are case-sensitive, so
// "Name" is skipped as unknown, and an empty paths list is left out when written.
TEST(CpJson, Call) {
  auto call = &reread<cp::Call>;
  check({
      {call, "{}", "{}"},
      {call, R"({"state":null})", "{}"},
      {call, R"({"state":0})", R"({"state":"STATE_SNAPSHOTTED"})"},
      {call, R"({"state":99})", R"({"state":99})"},
      {call, R"({"state":"STATE_UNSPECIFIED"})",
       "error: unknown variant `STATE_UNSPECIFIED`, there are no variants"},
      {call, R"({"state":2147483648})",
       "error: invalid value: integer `2147483648`, expected an i32 enum value"},
      {call, R"({"state":[1]})",
       "error: invalid type: sequence, expected a protobuf enum name string or integer value"},
      {call, R"({"positionInCaller":1,"position_in_caller":2})",
       "error: duplicate field `positionInCaller`"},
      {call, R"({"position_in_caller":1,"position_in_caller":2})",
       "error: duplicate field `positionInCaller`"},
      {call, R"({"caller":"","run":null})", R"({"caller":""})"},
      {call, R"({"name":null,"name":"x"})", "error: duplicate field `name`"},
      {call, R"({"attemptCount":"3"})", R"({"attemptCount":3})"},
      {call, R"({"attemptCount":3.0})", R"({"attemptCount":3})"},
      {call, R"({"attemptCount":-1})",
       "error: invalid value: integer `-1`, expected a u32 as integer, string, float, or null"},
      {call, R"({"attemptCount":4294967296})",
       "error: invalid value: integer `4294967296`, expected a u32 as integer, string, float, or "
       "null"},
      {call, R"({"volumes":{"a":"x","a":"y"}})", R"({"volumes":{"a":"y"}})"},
      {call, R"({"volumes":null})", "{}"},
      {call, R"({"volumes":{"a":null}})", "error: invalid type: null, expected a string"},
      {call, R"({"volumes":["a"]})", "error: invalid type: sequence, expected a map"},
      {call, R"({"retryStrategy":{}})", R"({"retryStrategy":{}})"},
      {call, R"({"retry_strategy":{"maxAttempts":3},"retryStrategy":{}})",
       "error: duplicate field `retryStrategy`"},
      {call, R"({"output":null})", "{}"},
      {call, R"({"output":{}})", R"({"output":{}})"},
      {call, R"({"createTime":"2024-01-01T00:00:00Z"})",
       R"({"createTime":"2024-01-01T00:00:00Z"})"},
      {call, R"({"createTime":0})", "error: invalid type: integer `0`, expected a string"},
      {call, R"(["calls/c","calls/p","runs/r",2])",
       R"({"name":"calls/c","caller":"calls/p","run":"runs/r","positionInCaller":2})"},
      {call, R"({"Name":"x"})", "{}"},
      {call, R"("x")", R"(error: invalid type: string "x", expected struct Call)"},
      {call, R"({"sources":{"paths":[]}})", R"({"sources":{}})"},
      {call, R"({"functionCall":{}})", R"({"functionCall":{}})"},
  });
}

// Bytes are base64. The URL-safe alphabet is read and the standard one is written, so "-_-_" comes
// back as "+/+/", and '*' fails with the decoder's own message. Numeric literals are written as
// floats, so 1 becomes 1.0. Lists reject null elements and keep duplicates, and maps keep the last
// of a repeated key. RetryStrategy's array form fills maxAttempts and fails on a second element
// with trailing characters.
TEST(CpJson, FunctionCallRecords) {
  check({
      {&reread<cp::FunctionCall>, R"({"function":{"id":"f","payload":"AQID"}})",
       R"({"function":{"id":"f","payload":"AQID"}})"},
      {&reread<cp::FunctionSpec>, R"({"payload":"-_-_"})", R"({"payload":"+/+/"})"},
      {&reread<cp::FunctionSpec>, R"({"payload":null})", "{}"},
      {&reread<cp::FunctionSpec>, R"({"payload":"*"})", "error: Invalid symbol 42, offset 0."},
      {&reread<cp::FunctionSpec>,
       R"({"serializationPythonVersion":"3.12","serialization_python_version":"3.13"})",
       "error: duplicate field `serializationPythonVersion`"},
      {&reread<cp::FunctionSpec>, R"("x")",
       R"(error: invalid type: string "x", expected struct FunctionSpec)"},
      {&reread<cp::FunctionSource>, R"({"sourcePath":null,"text":"","status":null})",
       R"({"text":""})"},
      {&reread<cp::FunctionSource>, R"({"parameterNames":["a","b"]})",
       R"({"parameterNames":["a","b"]})"},
      {&reread<cp::FunctionSource>, R"({"parameterNames":["a",null]})",
       "error: invalid type: null, expected a string"},
      {&reread<cp::FunctionSource>, R"({"parameterNames":"a"})",
       R"(error: invalid type: string "a", expected a sequence)"},
      {&reread<cp::ExecutionArguments>,
       R"({"positional":[{"literal":1},{"literal":"x"}],"keyword":{"k":{"literal":true}}})",
       R"({"positional":[{"literal":1.0},{"literal":"x"}],"keyword":{"k":{"literal":true}}})"},
      {&reread<cp::ExecutionArguments>, R"({"positional":[null]})",
       "error: invalid type: null, expected struct ExecutionValue"},
      {&reread<cp::ExecutionArguments>, R"({"keyword":{"k":null}})",
       "error: invalid type: null, expected struct ExecutionValue"},
      {&reread<cp::ExecutionArguments>, R"({"keyword":{"k":{"literal":1},"k":{"literal":2}}})",
       R"({"keyword":{"k":{"literal":2.0}}})"},
      {&reread<cp::RetryStrategy>, R"({"maxAttempts":"5"})", R"({"maxAttempts":5})"},
      {&reread<cp::RetryStrategy>, R"({"maxAttempts":5,"max_attempts":6})",
       "error: duplicate field `maxAttempts`"},
      {&reread<cp::RetryStrategy>, "[5]", R"({"maxAttempts":5})"},
      {&reread<cp::RetryStrategy>, "[5,6]", "error: trailing characters"},
      {&reread<cp::WorkspaceSources>, R"({"paths":["a","a"]})", R"({"paths":["a","a"]})"},
  });
}

// ExecutionValue's kind is a oneof of literal and serialized. An explicit literal null counts as
// set and a serialized null does not, so literal null with serialized {} fails, while literal 1
// with serialized null reads in either key order. A wrongly typed member is reported as a type
// error, not as a oneof conflict. Literal numbers lose precision beyond 2^53, so 9007199254740993
// reads as 9007199254740992.0, while the same digits as a string are kept.
TEST(CpJson, ExecutionValue) {
  auto value = &reread<cp::ExecutionValue>;
  check({
      {value, "{}", "{}"},
      {value, R"({"serialized":null,"other":[1,2]})", "{}"},
      {value, R"({"literal":null})", R"({"literal":null})"},
      {value, R"({"literal":1,"serialized":null})", R"({"literal":1.0})"},
      {value, R"({"serialized":null,"literal":1})", R"({"literal":1.0})"},
      {value, R"({"literal":1,"literal":2})", "error: multiple oneof fields set for 'kind'"},
      {value, R"({"literal":null,"serialized":{}})", "error: multiple oneof fields set for 'kind'"},
      {value, R"({"serialized":{},"serialized":{}})",
       "error: multiple oneof fields set for 'kind'"},
      {value, R"({"literal":1,"serialized":5})",
       "error: invalid type: integer `5`, expected struct SerializedExecutionValue"},
      {value, R"({"literal":9007199254740993})", R"({"literal":9007199254740992.0})"},
      {value, R"({"literal":"9007199254740993"})", R"({"literal":"9007199254740993"})"},
      {value, R"({"serialized":["m","q","AQID"]})",
       R"({"serialized":{"module":"m","qualname":"q","serializedValue":"AQID"}})"},
      {value, R"({"serialized":{"serializedValue":"","serialized_value":""}})",
       "error: duplicate field `serializedValue`"},
      {value, R"({"serialized":{"module":1}})",
       "error: invalid type: integer `1`, expected a string or null"},
      {value, R"([{"literal":1}])",
       "error: invalid type: sequence, expected struct ExecutionValue"},
      {value, R"({"Literal":1})", "{}"},
  });
}

// Attempt and Execution follow the rules above. Numeric fields read from strings, and enums are
// written as names: state 2 is STATE_CLAIMED and provider 1 is EXECUTION_PROVIDER_MODAL. Array
// forms go in field order, and repeated map keys keep the last value. A secret version is an i64
// written as a quoted string, as "2". It reads integers exactly up to 2^63 - 1, so
// 9007199254740993 keeps its last digit, it fails at 2^63, and it rejects the float
// 9007199254740992.0, though whole floats such as count 2.0 are accepted elsewhere.
TEST(CpJson, AttemptAndExecution) {
  auto attempt = &reread<cp::Attempt>;
  auto execution = &reread<cp::Execution>;
  // An image step is read from an object or from an array whose first slot is packages, so [["c"]]
  // as a steps element gives packages ["c"]. The element ["c"] puts a bare string in packages and
  // fails. A null packages leaves an empty step, written as {}.
  auto image = &reread<cp::ImageSpec>;
  check({
      {attempt, R"({"invocation_id":"a","invocation_id":"b"})",
       "error: duplicate field `invocationId`"},
      {attempt, R"({"number":"7","state":2,"preparation":null})",
       R"({"number":7,"state":"STATE_CLAIMED"})"},
      {attempt, R"({"number":7.5})",
       "error: invalid value: floating point `7.5`, expected a u32 as integer, string, float, or "
       "null"},
      {attempt, R"({"execution":{},"output":{}})", R"({"execution":{},"output":{}})"},
      {attempt, R"(["x","c",3])", R"({"name":"x","call":"c","number":3})"},
      {attempt, R"({"labels":{"a":[1,{"b":null}]},"name":"x"})", R"({"name":"x"})"},
      {execution, R"([1,"img"])", R"({"provider":"EXECUTION_PROVIDER_MODAL","image":"img"})"},
      {execution, R"({"pythonVersion":null,"runtime_generation":"12"})",
       R"({"runtimeGeneration":12})"},
      {execution, R"({"runtimeGeneration":2147483648})",
       "error: invalid value: integer `2147483648`, expected an i32 as integer, string, float, "
       "or null"},
      {execution, R"({"environmentSecrets":{"A":{"version":1},"A":{"version":2}}})",
       R"({"environmentSecrets":{"A":{"version":"2"}}})"},
      {execution, R"({"environmentSecrets":{"A":null}})",
       "error: invalid type: null, expected struct SecretKeyRef"},
      {execution, R"({"environmentSecrets":{},"environment_secrets":{}})",
       "error: duplicate field `environmentSecrets`"},
      {execution, R"({"compute":{"accelerator":{"kind":"k","count":2.0}}})",
       R"({"compute":{"accelerator":{"kind":"k","count":2}}})"},
      {image, R"({"pythonVersion":""})", R"({"pythonVersion":""})"},
      {image, R"({"steps":[{"packages":["a","b"]},[["c"]]]})",
       R"({"steps":[{"packages":["a","b"]},{"packages":["c"]}]})"},
      {image, R"({"steps":[["c"]]})", R"(error: invalid type: string "c", expected a sequence)"},
      {image, R"({"steps":[null]})", "error: invalid type: null, expected struct UvPipInstall"},
      {image, R"({"steps":[{"packages":null}]})", R"({"steps":[{}]})"},
      {&reread<cp::SecretKeyRef>, R"({"version":9007199254740993})",
       R"({"version":"9007199254740993"})"},
      {&reread<cp::SecretKeyRef>, R"({"version":"9223372036854775807"})",
       R"({"version":"9223372036854775807"})"},
      {&reread<cp::SecretKeyRef>, R"({"version":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected an i64 value"},
      {&reread<cp::SecretKeyRef>, R"({"version":9007199254740992.0})",
       "error: invalid value: floating point `9007199254740992.0`, expected an i64 as a quoted "
       "decimal string, integer, float, or null"},
  });
}

// List responses read snake_case keys and drop a null list. Their array form puts the list first
// and the page token second, and a bare number is rejected.
TEST(CpJson, Pages) {
  check({
      {&reread<cp::ListCallsResponse>, R"({"next_page_token":"t","calls":null})",
       R"({"nextPageToken":"t"})"},
      {&reread<cp::ListCallsResponse>, R"({"nextPageToken":"a","next_page_token":"b"})",
       "error: duplicate field `nextPageToken`"},
      {&reread<cp::ListAttemptsResponse>, R"([[{}],"t"])",
       R"({"attempts":[{}],"nextPageToken":"t"})"},
      {&reread<cp::ListInferenceEndpointsResponse>, R"({"inference_endpoints":[{}]})",
       R"({"inferenceEndpoints":[{}]})"},
      {&reread<cp::ListRunsResponse>, "5", "error: invalid type: integer `5`, expected struct "
                                           "ListRunsResponse"},
  });
}

// Writes a value straight to JSON, giving "error: " and the message when the writer refuses it.
template <class T>
std::string written(const T& value) {
  auto out = json::to_json(value);
  return out ? *out : "error: " + out.error().message;
}

TEST(CpJson, WriterTexts) {
  // Bytes are written as padded standard base64: the two bytes 01 02 give "AQI=".
  cp::ExecutionValue serialized;
  serialized.kind = cp::SerializedExecutionValue{.module = "m", .serialized_value = {"\x01\x02"}};
  EXPECT_EQ(written(serialized), R"({"serialized":{"module":"m","serializedValue":"AQI="}})");
  // The writer refuses a NaN number rather than emit text that JSON can't hold.
  cp::ExecutionValue nan;
  nan.kind = rec::Value{.kind = std::nan("")};
  EXPECT_EQ(
      written(nan),
      "error: Value.number_value must be finite; NaN and Infinity are not valid JSON numbers");
  // Fields set to an empty string or false are still written, because presence, not value, decides
  // what is written.
  EXPECT_EQ(written(cp::Principal{.organization_id = "", .email_verified = false}),
            R"({"organizationId":"","emailVerified":false})");
  EXPECT_EQ(written(cp::AcceleratorSpec{.count = -2}), R"({"count":-2})");
  // An empty element of a list stays in place and is written as {}.
  EXPECT_EQ(written(cp::ImageSpec{.base = "b", .steps = {{}, {.packages = {"x", "y"}}}}),
            R"({"base":"b","steps":[{},{"packages":["x","y"]}]})");
  // A map is written as an object, and an i64 version as a quoted decimal string with its sign.
  rec::Map<cp::SecretKeyRef> secrets{{"N", {.secret = "s", .version = -5}}};
  EXPECT_EQ(written(secrets), R"({"N":{"secret":"s","version":"-5"}})");
  // An empty nested record that is set is written as {}, not dropped.
  EXPECT_EQ(written(cp::FunctionCall{.function = cp::FunctionSpec{}}), R"({"function":{}})");
  EXPECT_EQ(written(cp::FunctionSource{.text = ""}), R"({"text":""})");
  // An enum set by number is written by name when the name is known: 1 becomes
  // EXECUTION_PROVIDER_MODAL.
  EXPECT_EQ(written(cp::HardwareSpec{.provider = {1}, .cpu = 2, .accelerator = {{.kind = "k"}}}),
            R"({"provider":"EXECUTION_PROVIDER_MODAL","cpu":2,"accelerator":{"kind":"k"}})");
  EXPECT_EQ(written(cp::Call{.name = "\n\x01\"\xc3\xa9"}), "{\"name\":\"\\n\\u0001\\\"\xc3\xa9\"}");

  struct Stamp {
    std::int64_t seconds;
    std::int32_t nanos;
    std::string_view text;
  };
  // Timestamps are written in UTC with fractions in groups of three digits: 500000000 ns gives
  // .500, 1000 gives .000001 and 1500 gives .000001500. Seconds must lie in [-62135596800,
  // 253402300799], years 1 through 9999, and nanos in [0, 999999999]. A value outside these ranges
  // fails with the bounds in the message.
  const Stamp stamps[] = {
      {0, 0, R"("1970-01-01T00:00:00Z")"},
      {0, 500000000, R"("1970-01-01T00:00:00.500Z")"},
      {0, 1500, R"("1970-01-01T00:00:00.000001500Z")"},
      {0, 1000, R"("1970-01-01T00:00:00.000001Z")"},
      {-1, 0, R"("1969-12-31T23:59:59Z")"},
      {253402300799, 0, R"("9999-12-31T23:59:59Z")"},
      {253402300800, 0,
       "error: invalid Timestamp: seconds 253402300800 is outside [-62135596800, 253402300799]"},
      {0, -1, "error: invalid Timestamp: nanos -1 is outside [0, 999999999]"},
  };
  for (const Stamp& s : stamps) {
    EXPECT_EQ(written(rec::Timestamp{.seconds = s.seconds, .nanos = s.nanos}), s.text);
  }
}

}  // namespace
