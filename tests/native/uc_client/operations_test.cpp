// Every operation row against the recording server: the request as it
// reached the server (method, target bytes, body, content type) and the
// result or the exact error; then the status table, path confinement, and
// base URLs.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "client_fixture.hpp"
#include "test_support.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::ClientTest;
using test::outcome;
using test::reply;

using Call = std::function<std::string(const UcRestClient&)>;

// Wraps one operation and its request in a Call that a row can run later. The request is captured
// by value, so the closure still holds it after rows() returns, and each run builds a fresh
// Builder from that copy.
template <const auto& Op>
Call call(typename Builder<Op>::request_type request) {
  // The lambda copies the captured request into a new Builder on every run. Running the same row
  // twice therefore sends the same request twice, and each run starts from an unused builder.
  return [request](const UcRestClient& client) {
    // Chosen at compile time from the operation's result type. Listing operations are drained
    // through pages and collect, and every other operation goes through a single send. A list row
    // still expects exactly one request. The "list functions" row replies with next_page_token ""
    // and is held to one request, so an empty token ends the listing.
    if constexpr (is_list_page_v<typename Builder<Op>::result_type>) {
      return outcome(collect(pages(Builder<Op>{client, request})));
    } else {
      return outcome(send(Builder<Op>{client, request}));
    }
  };
}

// One case for the single-request table. It holds the operation to run, the one scripted reply,
// the request the server must record and the outcome text the call must produce.
struct Row {
  std::string name;
  Call run;
  // A single reply fragment made by reply(). The test wraps it in brackets to form the server's
  // script, so the server has exactly one reply ready for the row.
  std::string reply;
  std::string method;
  // Compared with relative(request), which drops the base path. The value therefore starts at the
  // resource, as in "catalogs/main?force=true", and includes the encoded query.
  std::string target;               // below the base path
  // When a body is set, the recorded body must match it byte for byte and carry exactly one
  // application/json content type. When it is not set, the body must be empty and no content-type
  // header may be present.
  std::optional<std::string> body;  // none: no body and no content type
  // The text outcome() builds: "ok" plus the value, "ok nothing" for operations without a result,
  // "ok list" plus the collected items, or "error" plus the client error's text.
  std::string result;
};

// Builds a CreateFunction with most fields set, for the "create function" row. Its expected body
// lists routine_definition after the three numbered enum fields, even though it is assigned first
// here. The order of JSON fields therefore follows the type, not the order of assignment.
CreateFunction sample_function() {
  CreateFunction f;
  f.name = "f";
  f.catalog_name = "main";
  f.schema_name = "sales";
  f.data_type = "INT";
  f.full_data_type = "int";
  f.routine_definition = "1";
  f.parameter_style = {1};
  f.sql_data_access = {1};
  f.routine_body = {1};
  return f;
}

// Builds a CreateTableRequest for the "create table" row. It covers columns that are partly or
// wholly empty, a present but empty comment, and a dependency list holding one empty entry. The
// expected body shows that unset fields are left out: Column{} becomes {}. It also shows that an
// empty string is still written: "comment":"".
CreateTableRequest sample_table() {
  CreateTableRequest t;
  t.name = "t";
  t.schema_name = "s";
  t.catalog_name = "main";
  t.table_type = {1};
  t.data_source_format = {1};
  t.columns = {Column{.name = "id"}, Column{.position = 0, .nullable = false}, Column{}};
  t.comment = "";
  // The outer braces build the list value and the inner ones its vector. The expected body shows
  // the list as {"dependencies":[{},{"table":{}}]}: an empty Dependency writes {}, and one holding
  // a TableDependency writes it under "table".
  t.view_dependencies = DependencyList{{Dependency{}, Dependency{TableDependency{}}}};
  return t;
}

// Every row here must cause exactly one request. Several rows deliberately send empty values.
// Examples are "policies//" with empty path segments, "catalog_name=&schema_name=" for unset list
// scopes, and replies of "not json" or "x" on deletes. Those deletes still give "ok nothing",
// because an operation without a result never reads the reply body.
std::vector<Row> rows() {
  using F = std::optional<std::string>;
  // The full name of the registered model, shared by the model-version and registered-model rows.
  // The version number goes into the path after it, for example "models/main.ml.churn/versions/3".
  const std::string mv = "main.ml.churn";
  return {
      // Catalogs.
      {"create catalog", call<ops::create_catalog>({.name = "main"}),
       reply(200, R"({"name":"main","catalog_type":"MANAGED_CATALOG"})"), "POST", "catalogs",
       R"({"name":"main"})", R"(ok {"name":"main","catalog_type":"MANAGED_CATALOG"})"},
      {"create catalog, nothing set", call<ops::create_catalog>({}), reply(200, "{}"), "POST",
       "catalogs", "{}", "ok {}"},
      {"create catalog, every field",
       call<ops::create_catalog>({.name = "main",
                                  .comment = "",
                                  .properties = {{"k", "v"}},
                                  .storage_root = "s3://r",
                                  .provider_name = "p",
                                  .share_name = "sh"}),
       reply(200, "{}"), "POST", "catalogs",
       R"({"name":"main","comment":"","properties":{"k":"v"},"storage_root":"s3://r","provider_name":"p","share_name":"sh"})",
       "ok {}"},
      {"get catalog", call<ops::get_catalog>({.name = "main"}), reply(200, " {} "), "GET",
       "catalogs/main", F{}, "ok {}"},
      {"get catalog, include_browse false",
       call<ops::get_catalog>({.name = "main", .include_browse = false}), reply(200, "{}"), "GET",
       "catalogs/main?include_browse=false", F{}, "ok {}"},
      {"get catalog, reply not JSON", call<ops::get_catalog>({.name = "main"}),
       reply(200, "<html>"), "GET", "catalogs/main", F{},
       "error Malformed response: expected value at line 1 column 1"},
      {"get catalog, empty reply", call<ops::get_catalog>({.name = "main"}), reply(200, ""), "GET",
       "catalogs/main", F{},
       "error Malformed response: EOF while parsing a value at line 1 column 0"},
      {"update catalog", call<ops::update_catalog>({.name = "main", .new_name = "n"}),
       reply(200, R"({"name":"n"})"), "PATCH", "catalogs/main", R"({"name":"main","new_name":"n"})",
       R"(ok {"name":"n"})"},
      {"delete catalog, force", call<ops::delete_catalog>({.name = "main", .force = true}),
       reply(200, "not json"), "DELETE", "catalogs/main?force=true", F{}, "ok nothing"},
      {"delete catalog, 204", call<ops::delete_catalog>({.name = "main"}), reply(204, ""), "DELETE",
       "catalogs/main", F{}, "ok nothing"},
      {"list catalogs", call<ops::list_catalogs>({.max_results = 5}),
       reply(200, R"({"catalogs":[{"name":"a"}]})"), "GET", "catalogs?max_results=5", F{},
       R"(ok list {"name":"a"})"},
      // Schemas.
      {"create schema", call<ops::create_schema>({.name = "s", .catalog_name = "main"}),
       reply(200, R"({"name":"s"})"), "POST", "schemas", R"({"name":"s","catalog_name":"main"})",
       R"(ok {"name":"s"})"},
      {"get schema", call<ops::get_schema>({.full_name = "main.sales"}), reply(200, "{}"), "GET",
       "schemas/main.sales", F{}, "ok {}"},
      {"update schema, nothing set",
       [](const UcRestClient& c) {
         // The helper takes the catalog and schema names separately. The expected target and body
         // show them joined with a dot into full_name "main.sales", and with nothing else set the
         // body holds only full_name.
         return outcome(send(new_update_schema_builder(c, "main", "sales")));
       },
       reply(200, "{}"), "PATCH", "schemas/main.sales", R"({"full_name":"main.sales"})", "ok {}"},
      {"update schema, empty comment and empty properties",
       call<ops::update_schema>({.full_name = "main.sales", .comment = "", .new_name = "x"}),
       reply(200, "{}"), "PATCH", "schemas/main.sales",
       R"({"full_name":"main.sales","comment":"","new_name":"x"})", "ok {}"},
      {"delete schema, force false",
       call<ops::delete_schema>({.full_name = "main.sales", .force = false}), reply(200, "{}"),
       "DELETE", "schemas/main.sales?force=false", F{}, "ok nothing"},
      {"list schemas, empty catalog name",
       call<ops::list_schemas>({.catalog_name = "", .include_browse = true}),
       reply(200, R"({"schemas":null})"), "GET", "schemas?catalog_name=&include_browse=true", F{},
       "ok list"},
      // Volumes.
      {"create volume",
       call<ops::create_volume>(
           {.catalog_name = "main", .schema_name = "raw", .name = "files", .volume_type = {2}}),
       reply(200, R"({"volume_type":"MANAGED"})"), "POST", "volumes",
       R"({"catalog_name":"main","schema_name":"raw","name":"files","volume_type":"MANAGED"})",
       R"(ok {"volume_type":"MANAGED"})"},
      {"create volume, unnamed type",
       call<ops::create_volume>({.name = "files", .volume_type = {7}, .storage_location = ""}),
       reply(200, "{}"), "POST", "volumes",
       R"({"name":"files","volume_type":7,"storage_location":""})", "ok {}"},
      {"get volume", call<ops::get_volume>({.name = "main.raw.files", .include_browse = true}),
       reply(200, "{}"), "GET", "volumes/main.raw.files?include_browse=true", F{}, "ok {}"},
      {"update volume, empty owner",
       call<ops::update_volume>({.name = "main.raw.files", .owner = ""}), reply(200, "{}"), "PATCH",
       "volumes/main.raw.files", R"({"name":"main.raw.files","owner":""})", "ok {}"},
      {"delete volume", call<ops::delete_volume>({.name = "main.raw.files"}), reply(200, "[1,"),
       "DELETE", "volumes/main.raw.files", F{}, "ok nothing"},
      {"list volumes, empty names", call<ops::list_volumes>({}), reply(200, "{}"), "GET",
       "volumes?catalog_name=&schema_name=", F{}, "ok list"},
      // Functions.
      {"create function", call<ops::create_function>({.function_info = sample_function()}),
       reply(200, R"({"name":"f"})"), "POST", "functions",
       R"({"function_info":{"name":"f","catalog_name":"main","schema_name":"sales","data_type":"INT","full_data_type":"int","parameter_style":"S","sql_data_access":"CONTAINS_SQL","routine_body":"SQL","routine_definition":"1"}})",
       R"(ok {"name":"f"})"},
      {"create function, absent", call<ops::create_function>({}), reply(200, "{}"), "POST",
       "functions", "{}", "ok {}"},
      {"create function, defaults and parameters",
       call<ops::create_function>(
           {.function_info = CreateFunction{.input_params =
                                                FunctionParameterInfos{
                                                    {FunctionParameterInfo{},
                                                     FunctionParameterInfo{.position = 0,
                                                                           .parameter_type = {9}}}},
                                            .is_deterministic = true}}),
       reply(200, "{}"), "POST", "functions",
       R"({"function_info":{"input_params":{"parameters":[{},{"position":0,"parameter_type":9}]},"is_deterministic":true}})",
       "ok {}"},
      {"get function", call<ops::get_function>({.name = "main.sales.f"}), reply(200, "{}"), "GET",
       "functions/main.sales.f", F{}, "ok {}"},
      {"update function", call<ops::update_function>({.name = "main.sales.f"}), reply(200, "{}"),
       "PATCH", "functions/main.sales.f", R"({"name":"main.sales.f"})", "ok {}"},
      {"delete function", call<ops::delete_function>({.name = "main.sales.f", .force = true}),
       reply(200, ""), "DELETE", "functions/main.sales.f?force=true", F{}, "ok nothing"},
      {"list functions",
       call<ops::list_functions>({.catalog_name = "main", .schema_name = "sales"}),
       reply(200, R"({"functions":[{"name":"f"}],"next_page_token":""})"), "GET",
       "functions?catalog_name=main&schema_name=sales", F{}, R"(ok list {"name":"f"})"},
      // Tables and staging tables.
      {"create table", call<ops::create_table>(sample_table()), reply(200, "{}"), "POST", "tables",
       R"({"name":"t","schema_name":"s","catalog_name":"main","table_type":"MANAGED","data_source_format":"DELTA","columns":[{"name":"id"},{"position":0,"nullable":false},{}],"comment":"","view_dependencies":{"dependencies":[{},{"table":{}}]}})",
       "ok {}"},
      {"get table, three flags",
       call<ops::get_table>({.full_name = "main.sales.orders",
                             .include_delta_metadata = true,
                             .include_browse = false,
                             .include_manifest_capabilities = true}),
       reply(200, R"({"table_id":"x"})"), "GET",
       "tables/"
       "main.sales.orders?include_delta_metadata=true&include_browse=false&include_manifest_"
       "capabilities=true",
       F{}, R"(ok {"table_id":"x"})"},
      {"table exists", call<ops::get_table_exists>({.full_name = "main.sales.orders"}),
       reply(200, R"({"table_exists":true})"), "GET", "tables/main.sales.orders/exists", F{},
       R"(ok {"table_exists":true})"},
      {"table exists, empty array", call<ops::get_table_exists>({.full_name = "t"}),
       reply(200, "[]"), "GET", "tables/t/exists", F{}, "ok {}"},
      {"table exists, null", call<ops::get_table_exists>({.full_name = "t"}),
       reply(200, R"({"table_exists":null})"), "GET", "tables/t/exists", F{}, "ok {}"},
      {"table exists, key twice", call<ops::get_table_exists>({.full_name = "t"}),
       reply(200, R"({"table_exists":true,"table_exists":false})"), "GET", "tables/t/exists", F{},
       "error Malformed response: duplicate field `table_exists` at line 1 column 35"},
      {"table exists, a string", call<ops::get_table_exists>({.full_name = "t"}),
       reply(200, R"("yes")"), "GET", "tables/t/exists", F{},
       "error Malformed response: invalid type: string \"yes\", expected struct "
       "GetTableExistsResponse at line 1 column 5"},
      {"delete table", call<ops::delete_table>({.full_name = "main.sales.orders"}), reply(200, "x"),
       "DELETE", "tables/main.sales.orders", F{}, "ok nothing"},
      {"list tables",
       call<ops::list_tables>({.omit_columns = true, .include_manifest_capabilities = false}),
       reply(200, R"({"tables":[]})"), "GET",
       "tables?catalog_name=&schema_name=&omit_columns=true&include_manifest_capabilities=false",
       F{}, "ok list"},
      {"create staging table", call<ops::create_staging_table>({.name = "t", .schema_name = "s"}),
       reply(200, R"(["i","t",null,"c","loc",null,null,"12"])"), "POST", "staging-tables",
       R"({"name":"t","schema_name":"s"})",
       R"(ok {"id":"i","name":"t","catalog_name":"c","staging_location":"loc","created_at":"12"})"},
      // Model versions.
      {"create model version",
       call<ops::create_model_version>(
           {.model_name = "churn", .catalog_name = "main", .schema_name = "ml", .source = ""}),
       reply(200, R"({"version":3})"), "POST", "models/versions",
       R"({"model_name":"churn","catalog_name":"main","schema_name":"ml"})",
       R"(ok {"version":"3"})"},
      {"get model version",
       call<ops::get_model_version>({.full_name = mv, .version = 3, .include_browse = true}),
       reply(200, "{}"), "GET", "models/main.ml.churn/versions/3?include_browse=true", F{},
       "ok {}"},
      {"update model version",
       call<ops::update_model_version>({.full_name = mv, .version = 3, .comment = ""}),
       reply(200, "{}"), "PATCH", "models/main.ml.churn/versions/3",
       R"({"full_name":"main.ml.churn","version":"3","comment":""})", "ok {}"},
      {"finalize model version 0",
       call<ops::finalize_model_version>({.full_name = mv, .version = 0}), reply(200, "{}"),
       "PATCH", "models/main.ml.churn/versions/0/finalize", R"({"full_name":"main.ml.churn"})",
       "ok {}"},
      {"delete model version -1", call<ops::delete_model_version>({.full_name = mv, .version = -1}),
       reply(200, "{}"), "DELETE", "models/main.ml.churn/versions/-1", F{}, "ok nothing"},
      {"list model versions", call<ops::list_model_versions>({.full_name = mv, .max_results = 5}),
       reply(200, R"({"model_versions":[{"version":"1"}]})"), "GET",
       "models/main.ml.churn/versions?max_results=5", F{}, R"(ok list {"version":"1"})"},
      // Registered models.
      {"create registered model",
       call<ops::create_registered_model>(
           {.name = "churn", .catalog_name = "main", .schema_name = "ml"}),
       reply(200, "{}"), "POST", "models",
       R"({"name":"churn","catalog_name":"main","schema_name":"ml"})", "ok {}"},
      {"get registered model",
       call<ops::get_registered_model>({.full_name = mv, .include_browse = false}),
       reply(200, "{}"), "GET", "models/main.ml.churn?include_browse=false", F{}, "ok {}"},
      {"update registered model",
       call<ops::update_registered_model>({.full_name = mv, .comment = ""}), reply(200, "{}"),
       "PATCH", "models/main.ml.churn", R"({"full_name":"main.ml.churn","comment":""})", "ok {}"},
      {"delete registered model",
       call<ops::delete_registered_model>({.full_name = mv, .force = true}), reply(200, "{}"),
       "DELETE", "models/main.ml.churn?force=true", F{}, "ok nothing"},
      {"list registered models", call<ops::list_registered_models>({}), reply(200, "{}"), "GET",
       "models", F{}, "ok list"},
      {"list registered models, scoped",
       [](const UcRestClient& c) {
         // The scoped helper sets both scope names. The empty schema name is still sent as
         // "schema_name=", while the unscoped row before it sends no query at all.
         return outcome(collect(pages(new_schema_list_registered_models_builder(c, "main", ""))));
       },
       reply(200, "{}"), "GET", "models?catalog_name=main&schema_name=", F{}, "ok list"},
      // Policies: three separate identifiers.
      {"create policy",
       [](const UcRestClient& c) {
         // The policy builder takes the securable type and full name as a pair. The expected
         // target uses them as two path segments. The body repeats them as on_securable_type and
         // on_securable_fullname beside policy_info.
         return outcome(send(new_create_policy_builder(
             c, {"TABLE", "main.sales.orders"}, PolicyInfo{.name = "p", .policy_type = {2}})));
       },
       reply(200, R"({"name":"p"})"), "POST", "policies/TABLE/main.sales.orders",
       R"({"on_securable_type":"TABLE","on_securable_fullname":"main.sales.orders","policy_info":{"name":"p","policy_type":"POLICY_TYPE_COLUMN_MASK"}})",
       R"(ok {"name":"p"})"},
      {"create policy, nothing to write", call<ops::create_policy>({.policy_info = PolicyInfo{}}),
       reply(200, "{}"), "POST", "policies//", R"({"policy_info":{}})", "ok {}"},
      {"get policy",
       [](const UcRestClient& c) {
         // The policy's securable full name "a/b" becomes a single segment "a%2Fb". Its slash is
         // encoded rather than starting a new path level, so the target keeps its three
         // identifiers.
         return outcome(
             send(new_get_or_delete_policy_builder<ops::get_policy>(c, {"TABLE", "a/b"}, "p")));
       },
       reply(200, "{}"), "GET", "policies/TABLE/a%2Fb/p", F{}, "ok {}"},
      {"update policy",
       [](const UcRestClient& c) {
         // The builder is kept in a variable so its request can be changed before sending. Its
         // public request member is the value that gets serialized.
         auto b = new_update_policy_builder(c, {"T", "f"}, "p", PolicyInfo{});
         // An empty update_mask is still written, as "update_mask":"" in the expected body. This
         // shows that present but empty strings are not dropped.
         b.request.update_mask = "";
         // The builder is moved into send, the same way call() hands a temporary builder to send.
         return outcome(send(std::move(b)));
       },
       reply(200, "{}"), "PATCH", "policies/T/f/p",
       R"({"on_securable_type":"T","on_securable_fullname":"f","name":"p","policy_info":{},"update_mask":""})",
       "ok {}"},
      {"delete policy",
       call<ops::delete_policy>(
           {.on_securable_type = "T", .on_securable_fullname = "f", .name = "p"}),
       reply(200, "x"), "DELETE", "policies/T/f/p", F{}, "ok nothing"},
      // Temporary credentials, bare.
      {"table credential", call<ops::generate_temporary_table_credentials>({.operation = {2}}),
       reply(200, R"({"url":"u","azure_aad":{"aad_token":"t"}})"), "POST",
       "temporary-table-credentials", R"({"operation":"READ_WRITE"})",
       R"(ok {"url":"u","azure_aad":{"aad_token":"t"}})"},
      {"volume credential, unnamed operation",
       call<ops::generate_temporary_volume_credentials>({.volume_id = "v", .operation = {5}}),
       reply(200, "{}"), "POST", "temporary-volume-credentials",
       R"({"volume_id":"v","operation":5})", "ok {}"},
      {"path credential",
       call<ops::generate_temporary_path_credentials>(
           {.url = "s3://bucket/dir", .operation = {1}, .dry_run = false}),
       reply(200, "{}"), "POST", "temporary-path-credentials",
       R"({"url":"s3://bucket/dir","operation":"PATH_READ","dry_run":false})", "ok {}"},
      {"path credential, nothing set", call<ops::generate_temporary_path_credentials>({}),
       reply(200, "{}"), "POST", "temporary-path-credentials", "{}", "ok {}"},
      {"model version credential",
       call<ops::generate_temporary_model_version_credentials>({.catalog_name = "a",
                                                                .schema_name = "b",
                                                                .model_name = "c",
                                                                .version = -2,
                                                                .operation = {1}}),
       reply(200, "{}"), "POST", "temporary-model-version-credentials",
       R"({"catalog_name":"a","schema_name":"b","model_name":"c","version":"-2","operation":"READ_MODEL_VERSION"})",
       "ok {}"},
      {"credential reply not an object",
       call<ops::generate_temporary_table_credentials>({.table_id = "x"}), reply(200, "[]"), "POST",
       "temporary-table-credentials", R"({"table_id":"x"})",
       "error Malformed response: invalid type: sequence, expected struct TemporaryCredential at "
       "line 1 column 1"},
      {"credential refused by status whatever the body says",
       call<ops::generate_temporary_table_credentials>({.table_id = "x"}),
       reply(403, R"({"error_code":"INVALID_PARAMETER_VALUE","message":"m"})"), "POST",
       "temporary-table-credentials", R"({"table_id":"x"})",
       "error API error: Permission denied: The operation lacked the necessary privileges to "
       "complete: Client error with status 403 Forbidden: "
       R"({"error_code":"INVALID_PARAMETER_VALUE","message":"m"})"},
  };
}

// The fixture supplies handle(), server(), relative() and the recording server that every row runs
// against.
class OperationsTest : public ClientTest {};

// Runs the whole table on one client. Each row starts from an empty server and a fresh script, so
// only that row's request is recorded.
TEST_F(OperationsTest, EveryRowSendsItsRequestAndReadsItsReply) {
  const UcRestClient client = handle();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    // Clears the previous row's state. Without this, requests() would also return earlier rows'
    // requests and the count check below would fail.
    server().clear();
    server().script("[" + row.reply + "]");
    // This uses EXPECT rather than ASSERT, so a wrong outcome still lets the request checks below
    // run and report on the same row.
    EXPECT_EQ(row.run(client), row.result);
    auto requests = server().requests();
    // ASSERT stops the row before requests[0] is read when nothing was sent. A count of two would
    // point to a retry or a second page.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, row.method);
    EXPECT_EQ(relative(requests[0]), row.target);
    // header_values returns every value of the header. Comparing it with a one-element vector
    // therefore also rejects a duplicated content type.
    const auto content_type = requests[0].header_values("content-type");
    if (row.body) {
      EXPECT_EQ(requests[0].body, *row.body);
      EXPECT_EQ(content_type, std::vector<std::string>{"application/json"});
    } else {
      EXPECT_EQ(requests[0].body, "");
      EXPECT_TRUE(content_type.empty());
    }
  }
}

// Setting the table properties twice must leave only the second map. The order of keys inside the
// object is not fixed, so either order is accepted.
TEST_F(OperationsTest, PropertiesAreWrittenAsOneObjectInAnyOrder) {
  server().script("[" + reply(200, "{}") + "]");
  // The setter takes the builder by value and returns the updated one, which is why its result is
  // assigned back and the builder is moved in on the next call.
  auto b = set_create_table_properties(Builder<ops::create_table>{handle(), {.name = "t"}},
                                       {{"a", "1"}, {"b", "2"}});
  // The second map replaces the first one rather than merging with it. Keys "a" and "b" must
  // therefore be absent from the body.
  b = set_create_table_properties(std::move(b), {{"c", "3"}, {"d", "4"}});  // replaces
  ASSERT_TRUE(send(std::move(b)));
  // at(0) throws instead of reading out of range if the send produced no request.
  const std::string body = server().requests().at(0).body;
  EXPECT_TRUE(body == R"({"name":"t","properties":{"c":"3","d":"4"}})" ||
              body == R"({"name":"t","properties":{"d":"4","c":"3"}})")
      << body;
}

// Each status is scripted twice with the same error body. Every 4xx gets a text fixed by its
// status, and the body is appended verbatim whatever its error_code says. Only the 5xx case reads
// the body's code.
TEST_F(OperationsTest, StatusesBecomeTheirClientErrors) {
  struct Case {
    int status;
    std::string text;
    // The number of requests the server must see: one for each 4xx, which is never retried, and
    // two for 500, which is retried once and then gives up.
    int requests;
  };
  // The same body for every status. The 401 and 404 texts differ even though error_code is
  // RESOURCE_NOT_FOUND in both, which shows that for 4xx the status alone picks the kind.
  const std::string body = R"({"error_code":"RESOURCE_NOT_FOUND","message":"m"})";
  // Worked case: 500 is sent twice and the second reply is the last one. Its error_code
  // RESOURCE_NOT_FOUND and message "m" give "API error: Resource not found: m", with no status
  // text or raw body in it.
  const Case cases[] = {
      {401,
       "API error: Unauthenticated: The operation lacked valid authentication credentials: "
       "Client error with status 401 Unauthorized: " +
           body,
       1},
      {403,
       "API error: Permission denied: The operation lacked the necessary privileges to complete: "
       "Client error with status 403 Forbidden: " +
           body,
       1},
      {404,
       "API error: Resource not found: Object not found: Client error with status 404 Not Found: " +
           body,
       1},
      {409,
       "API error: Resource already exists: Object at location already exists: Client error with "
       "status 409 Conflict: " +
           body,
       1},
      {412,
       "Client Error: Request precondition failure: Client error with status 412 Precondition "
       "Failed: " +
           body,
       1},
      {400, "Client Error: Generic error: Client error with status 400 Bad Request: " + body, 1},
      // Retried, then exhausted: the last reply's body names the kind.
      {500, "API error: Resource not found: m", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.status);
    server().clear();
    // Two replies are always scripted, so a status that is not retried leaves the second one
    // unused. The clear above discards it before the next case.
    server().script("[" + reply(c.status, body) + "," + reply(c.status, body) + "]");
    auto result = send(Builder<ops::get_catalog>{handle(), {.name = "main"}});
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.text);
    // The size check confirms the retry count in each case: a 4xx must not consume the second
    // scripted reply.
    EXPECT_EQ(server().requests().size(), static_cast<std::size_t>(c.requests));
  }
}

// A run of 5xx that uses up the retries keeps its last reply: the service's
// error body there names the kind, on every operation; a last reply that is
// no error body leaves the transport's own error.
TEST_F(OperationsTest, ExhaustedServerErrorsAreReadByTheirLastBody) {
  // One exhausted 5xx run: the status and body used for both replies, the operation to run and the
  // outcome text expected from the last body.
  struct Case {
    int status;
    std::string body;
    Call call;
    std::string text;
  };
  // The three calls cover a single send, a paged listing and an operation whose result is Nothing.
  // This shows that reading the error body does not depend on the operation's result type.
  const Call get = [](const UcRestClient& h) {
    return outcome(send(Builder<ops::get_catalog>{h, {.name = "main"}}));
  };
  const Call list = [](const UcRestClient& h) {
    return outcome(collect(pages(Builder<ops::list_catalogs>{h, {}})));
  };
  const Call del = [](const UcRestClient& h) {
    return outcome(send(Builder<ops::delete_catalog>{h, {.name = "main"}}));
  };
  // Known error codes become a named kind followed by the message. An unknown code such as
  // NEW_CODE falls back to "API error 502: [NEW_CODE] m", which keeps the status, the code and the
  // message.
  const Case cases[] = {
      {500, R"({"error_code":"INTERNAL_ERROR","message":"boom"})", get,
       "error API error: Internal server error: boom"},
      {503, R"({"error_code":"TEMPORARILY_UNAVAILABLE","message":"busy"})", list,
       "error API error: Temporarily unavailable: busy"},
      {500, R"({"error_code":"REQUEST_LIMIT_EXCEEDED","message":"slow"})", del,
       "error API error: Request limit exceeded: slow"},
      {502, R"({"error_code":"NEW_CODE","message":"m"})", get,
       "error API error: API error 502: [NEW_CODE] m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    server().clear();
    // Both scripted replies must be used, since the size check expects two requests: the first try
    // and one retry.
    server().script("[" + reply(c.status, c.body) + "," + reply(c.status, c.body) + "]");
    EXPECT_EQ(c.call(handle()), c.text);
    EXPECT_EQ(server().requests().size(), 2u);
  }
  // A last reply that is HTML or empty has no error body to read. The error is then the
  // transport's own, whose text begins with the retry count. Only its start is checked.
  for (std::string body : {"<html>bad gateway</html>", ""}) {
    server().clear();
    server().script("[" + reply(502, body) + "," + reply(502, body) + "]");
    EXPECT_TRUE(get(handle()).starts_with("error Client Error: Generic error: Error after 1 "
                                          "retries"))
        << body;
  }
}

// Path arguments are percent-encoded into one segment, and dot segments are refused before
// anything is sent. A numeric path argument does not let a dot segment through in the text beside
// it.
TEST_F(OperationsTest, PathArgumentsStayInTheirSegment) {
  struct Case {
    std::string name;
    // A case with no target is one the client must refuse with the dot-segment error, and no
    // request may reach the server.
    std::optional<std::string> target;  // none: refused, nothing sent
  };
  // Slash, backslash, question mark and hash are encoded, so they can neither add a path level nor
  // start a query or fragment. ".", ".." and their percent-encoded spellings are refused. Other
  // names keep "%" as a literal character, so "%41" becomes "%2541". "..." and "" are accepted as
  // they are.
  const Case cases[] = {
      {"a/b", "catalogs/a%2Fb"},
      {"a\\b", "catalogs/a%5Cb"},
      {"a?b", "catalogs/a%3Fb"},
      {"a#b", "catalogs/a%23b"},
      {"../schemas/x", "catalogs/..%2Fschemas%2Fx"},
      {".", std::nullopt},
      {"..", std::nullopt},
      {"%2E%2e", std::nullopt},
      {".%2E", std::nullopt},
      // Legal names: the same bytes as a plain join would send.
      {"main.sales.orders", "catalogs/main.sales.orders"},
      {"a b", "catalogs/a%20b"},
      {"na\xC3\xAFve", "catalogs/na%C3%AFve"},
      // A name is never pre-encoded text: its "%" is a character like any other.
      {"%41", "catalogs/%2541"},
      {"50%", "catalogs/50%25"},
      {"...", "catalogs/..."},
      {"", "catalogs/"},
  };
  const UcRestClient client = handle();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().clear();
    server().script("[" + reply(200, "{}") + "]");
    auto result = send(Builder<ops::get_catalog>{client, {.name = c.name}});
    auto requests = server().requests();
    // Refused cases must fail with a text naming the argument, and the server must have recorded
    // nothing.
    if (!c.target) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().text(),
                "Client Error: Invalid HTTP request: builder error: path argument `" + c.name +
                    "` is a dot segment");
      EXPECT_TRUE(requests.empty());
      continue;
    }
    // The streamed error text is evaluated only when the assertion fails, so error() is never
    // called on a successful result.
    ASSERT_TRUE(result) << result.error().text();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(relative(requests[0]), *c.target);
    // For names with none of the encoded special characters, the target must equal what a plain
    // join_url of "catalogs/" and the name yields. This shows that the confinement adds nothing
    // beyond ordinary URL encoding. kBase is prepended because relative() drops it and path() does
    // not.
    if (c.name.find_first_of("/\\?#%") == std::string::npos) {
      auto plain = url::join_url(client.base_url, "catalogs/" + c.name);
      EXPECT_EQ(std::string(test::kBase) + relative(requests[0]), plain->path());
    }
  }
  // The number in a path stays a number; the text beside it is confined.
  server().clear();
  // ".." is refused even when it sits beside a numeric version in the path. Nothing is sent, as
  // the empty request list after the clear shows.
  auto refused = send(Builder<ops::get_model_version>{client, {.full_name = "..", .version = 1}});
  ASSERT_FALSE(refused);
  EXPECT_TRUE(server().requests().empty());
}

// A base path ends up with exactly one trailing slash before operation paths are joined to it, and
// a query or fragment in the base is dropped. A base with no host, or one that cannot take
// relative references, fails before any request.
TEST_F(OperationsTest, BaseUrls) {
  server().script("[" + reply(200, "{}") + "," + reply(200, "{}") + "]");
  // No final slash, and a query and fragment that never carry over.
  ASSERT_TRUE(send(Builder<ops::get_schema>{handle("/api?a=1#f"), {.full_name = "s"}}));
  // With a root base of "/", the result is "/schemas/s", with no doubled slash.
  ASSERT_TRUE(send(Builder<ops::get_schema>{handle("/"), {.full_name = "s"}}));
  auto requests = server().requests();
  ASSERT_EQ(requests.size(), 2u);
  // "/api" without a final slash still keeps "api" in the path, so a slash was added before
  // joining. The "?a=1#f" part is not carried over.
  EXPECT_EQ(requests[0].path, "/api/schemas/s");
  EXPECT_EQ(requests[1].path, "/schemas/s");

  // The rule is applied once, however often it runs.
  auto base = *url::parse_url("http://h/api/catalog");
  // Both constructors normalize the same base to one trailing slash, so the href ends in
  // "catalog/" in each case and never in "catalog//".
  auto once = new_uc_rest_client(test::make_test_client(), base);
  auto twice = new_temporary_credentials_rest_client(test::make_test_client(), base);
  EXPECT_EQ(once.base_url.href(), "http://h/api/catalog/");
  EXPECT_EQ(twice.base_url.href(), "http://h/api/catalog/");

  // A base without a host: a client error, nothing sent anywhere.
  server().clear();
  // A file URL has no host, so the send fails as a ClientError, which get_if detects by returning
  // a non-null pointer.
  auto no_host = new_uc_rest_client(test::make_test_client(), *url::parse_url("file:///tmp/x"));
  auto result = send(Builder<ops::get_catalog>{no_host, {.name = "main"}});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().get_if<UcClientError::ClientError>(), nullptr)
      << result.error().debug_text();
  // A base that cannot take relative references: MalformedUrl.
  auto opaque = new_uc_rest_client(test::make_test_client(), *url::parse_url("mailto:x"));
  // "mailto:x" cannot be a base, so joining a relative path fails with a MalformedUrl text.
  auto malformed = send(Builder<ops::get_catalog>{opaque, {.name = "main"}});
  ASSERT_FALSE(malformed);
  EXPECT_EQ(malformed.error().text(), "Malformed url: relative URL with a cannot-be-a-base base");
  // Covers both failing bases since the clear above: neither one sent a request.
  EXPECT_TRUE(server().requests().empty());
}

// A cloned handle uses the same connection pool as the handle it was cloned from, and it keeps
// working after that handle is destroyed.
TEST_F(OperationsTest, CopiesOfAHandleShareOneConnectionPool) {
  // Held in a unique_ptr so that it can be destroyed explicitly before the copy sends.
  auto original = std::make_unique<UcRestClient>(handle());
  UcRestClient copy = clone_uc_rest_client(*original);
  EXPECT_TRUE(copy.http.client().same_pool(original->http.client()));
  // Destroying the original first shows that the copy does not depend on the original handle's
  // lifetime.
  original.reset();
  server().script("[" + reply(200, "{}") + "]");
  EXPECT_TRUE(send(Builder<ops::get_schema>{copy, {.full_name = "s"}}));
}

}  // namespace

namespace {

using namespace qb;
using namespace qb::uc;

class SendFailuresTest : public test::ClientTest {};

// A bearer token containing a newline cannot become a header value. The failure is a ClientError
// whose source has kind InvalidHeader, and it happens before any request reaches the server.
TEST_F(SendFailuresTest, ATokenThatCannotBeAHeaderSendsNothing) {
  auto http = test::make_test_client(
      {.signer = std::make_shared<http::BearerTokenSigner>(std::string("a\nb"))});
  // The client is built here rather than taken from handle(), so that it uses the HTTP client with
  // the bad signer while still pointing at the recording server's base.
  auto client = new_uc_rest_client(std::move(http), *url::parse_url(server().url(test::kBase)));
  auto result = send(Builder<ops::get_catalog>{client, {.name = "main"}});
  ASSERT_FALSE(result);
  ASSERT_NE(result.error().get_if<UcClientError::ClientError>(), nullptr);
  EXPECT_EQ(result.error().get_if<UcClientError::ClientError>()->source.kind(),
            http::HttpError::Kind::InvalidHeader);
  EXPECT_TRUE(server().requests().empty());
}

TEST_F(SendFailuresTest, ABodyCutShortIsARequestError) {
  // The status and head are sent, and the connection is then reset, leaving the JSON body
  // unfinished. The failure must therefore come from the transport as a RequestError, not from
  // parsing as a malformed response.
  server().script(R"([{"status":200,"body":"{\"name\":","fault":"reset_after_head"}])");
  auto result = send(Builder<ops::get_catalog>{handle(), {.name = "main"}});
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().get_if<UcClientError::RequestError>(), nullptr)
      << result.error().debug_text();
  // Only the fixed prefix is checked. The rest of the text comes from the transport.
  EXPECT_TRUE(result.error().text().starts_with("HTTP client error: ")) << result.error().text();
}

}  // namespace

namespace {

using namespace qb;
using namespace qb::uc;

// A body no field list can express, on a method no data resource uses.
std::expected<void, json::Error> write_names(std::string& out, const GetCatalogRequest& r) {
  // Writes the name as a one-element JSON array and always reports success. A field list cannot
  // produce this shape, which is why a CustomBody writer is used.
  out += "[\"" + r.name + "\"]";
  return {};
}

// Declares a PUT operation. Its name fills the "{}" in the path, include_browse becomes a query
// parameter and write_names writes the body. The result type is Nothing, so the reply body
// "ignored" is never parsed.
constexpr auto put_names = operation<GetCatalogRequest, Nothing>(
    Method::Put, "names/{}", path(&GetCatalogRequest::name),
    query(param("include_browse", &GetCatalogRequest::include_browse)),
    CustomBody<GetCatalogRequest>{&write_names});

class CustomRowTest : public test::ClientTest {};

TEST_F(CustomRowTest, ACustomBodyWriterIsOneMoreRow) {
  server().script("[" + test::reply(200, "ignored") + "]");
  // run executes the operation declaration directly from a handle and a request, without a
  // Builder.
  auto result = run(put_names, handle(), {.name = "n", .include_browse = true});
  ASSERT_TRUE(result) << result.error().text();
  auto requests = server().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "PUT");
  // The path argument and the query parameter are produced as they are for built-in operations.
  EXPECT_EQ(relative(requests[0]), "names/n?include_browse=true");
  EXPECT_EQ(requests[0].body, R"(["n"])");
  // A custom writer still gets exactly one application/json content type, as field-list bodies do.
  EXPECT_EQ(requests[0].header_values("content-type"),
            std::vector<std::string>{"application/json"});
}

}  // namespace

namespace {

using namespace qb;
using namespace qb::uc;

class SharedHandleTest : public test::ClientTest {};

// Copies of one handle send from many threads at once; each gets its reply.
TEST_F(SharedHandleTest, CopiesSendFromManyThreads) {
  // 8 threads each send 5 requests, which matches the 40 repetitions of the single scripted reply.
  constexpr int kThreads = 8;
  constexpr int kEach = 5;
  // "times" makes one scripted reply answer 40 requests, so the order in which threads arrive does
  // not matter.
  server().script(R"([{"status":200,"times":40,"body":"{\"name\":\"x\"}"}])");
  const UcRestClient shared = handle();
  // Atomic, because every thread increments it concurrently.
  std::atomic<int> ok{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // Each thread owns its own clone, captured by value. The counter is shared by reference
    // through the [&] default.
    threads.emplace_back([&, copy = clone_uc_rest_client(shared)] {
      for (int i = 0; i < kEach; ++i) {
        // The catalog names differ from call to call, but the reply is fixed, so each success must
        // read back the name "x".
        auto catalog = send(Builder<ops::get_catalog>{copy, {.name = "c" + std::to_string(i)}});
        if (catalog && catalog->name == "x") ++ok;
      }
    });
  }
  // Every thread is joined before the counter and the server's record are read.
  for (auto& t : threads) t.join();
  EXPECT_EQ(ok.load(), kThreads * kEach);
  // Exactly one request per send: no retries and no lost or duplicated requests under concurrency.
  EXPECT_EQ(server().requests().size(), static_cast<std::size_t>(kThreads * kEach));
}

}  // namespace
