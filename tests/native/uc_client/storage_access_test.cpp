// Secrets, credentials, external locations and connections against the
// scripted server: one row per operation and the edge cases of their bodies
// and queries.
#include "governance_support.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::call;
using test::drain;
using test::OperationTable;
using test::reply;
using test::Row;

// Each row names a case, runs one client call, scripts the server's replies, lists the requests
// expected (method with path, then the body, or nullopt for none) and gives the expected outcome
// text. In these secret rows, an unset or empty values map is left out of the body, but an empty
// comment string is still written. A delete counts as "ok nothing" even when its reply body is not
// valid JSON.
TEST_F(OperationTable, Secrets) {
  const Row rows[] = {
      {"create with nothing set",
       [](auto& c) { return call<ops::create_secret>(c, {}); },
       {reply(200, "{}")},
       {{"POST secrets", "{}"}},
       "ok {}"},
      {"create with an empty map and an empty comment",
       [](auto& c) { return call<ops::create_secret>(c, {.name = "x", .comment = ""}); },
       {reply(200, R"({"name":"x","comment":""})")},
       {{"POST secrets", R"({"name":"x","comment":""})"}},
       R"(ok {"name":"x","comment":""})"},
      {"create with one value",
       [](auto& c) {
         // The double quote inside the value must come out escaped as \" in the body. The reply
         // carries no values, and the outcome echoes it unchanged.
         return call<ops::create_secret>(c, {.name = "x", .values = {{"k", "v\""}}});
       },
       {reply(200, R"({"name":"x"})")},
       {{"POST secrets", R"({"name":"x","values":{"k":"v\""}})"}},
       R"(ok {"name":"x"})"},
      {"get",
       [](auto& c) { return call<ops::get_secret>(c, {.name = "x"}); },
       {reply(200, R"({"name":"x","values":{"k":"v"}})")},
       {{"GET secrets/x", std::nullopt}},
       R"(ok {"name":"x","values":{"k":"v"}})"},
      {"update is a PUT with the create body",
       [](auto& c) {
         // Update goes out as PUT, not PATCH. The name appears both in the path and in the body,
         // and the body keys keep the order name, values, comment, the same as create.
         return call<ops::update_secret>(c, {.name = "x", .values = {{"k", "w"}}, .comment = "c"});
       },
       {reply(200, R"({"name":"x"})")},
       {{"PUT secrets/x", R"({"name":"x","values":{"k":"w"},"comment":"c"})"}},
       R"(ok {"name":"x"})"},
      {"delete",
       [](auto& c) { return call<ops::delete_secret>(c, {.name = "x"}); },
       {reply(200, "{")},
       {{"DELETE secrets/x", std::nullopt}},
       "ok nothing"},
      {"list without a limit",
       [](auto& c) { return drain<ops::list_secrets>(c, {}); },
       {reply(200, R"({"secrets":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"secrets":[{"name":"b"}],"next_page_token":null})")},
       {{"GET secrets", std::nullopt}, {"GET secrets?page_token=t", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
  };
  // The rows run in array order, and each row consumes only its own scripted replies.
  run_rows(rows);
}

// Rows for credentials. Purpose {1} is written as "STORAGE" and {2} as "SERVICE". The default
// purpose is left out of a create body, but a list filter still sends it by name. A false flag or
// an empty string that is set is still written; an unset one is not. The delete row shows that a
// 204 reply with an empty body also yields "ok nothing".
TEST_F(OperationTable, Credentials) {
  const Row rows[] = {
      {"create with the unspecified purpose sends the name alone",
       [](auto& c) { return call<ops::create_credential>(c, {.name = "c"}); },
       {reply(200, R"({"name":"c","purpose":"STORAGE"})")},
       {{"POST credentials", R"({"name":"c"})"}},
       R"(ok {"name":"c","purpose":"STORAGE"})"},
      {"create for storage",
       [](auto& c) { return call<ops::create_credential>(c, {.name = "c", .purpose = {1}}); },
       {reply(200, R"({"name":"c"})")},
       {{"POST credentials", R"({"name":"c","purpose":"STORAGE"})"}},
       R"(ok {"name":"c"})"},
      {"create with two kinds, in field order, and present empty or false values",
       [](auto& c) {
         // Body keys follow field order whatever the mix of kinds. The credential variant holding
         // alternative 1 is written as "client_secret", even when empty. The empty region, comment
         // = "" and read_only = false all appear in the body because they are set.
         return call<ops::create_credential>(
             c, {.name = "c",
                 .purpose = {2},
                 .comment = "",
                 .read_only = false,
                 .skip_validation = true,
                 .azure_service_principal =
                     AzureServicePrincipal{
                         .directory_id = "d",
                         .application_id = "a",
                         .credential = AzureServicePrincipalCredential{std::in_place_index<1>, ""}},
                 .aws_iam_role = AwsIamRoleConfig{.role_arn = "arn", .region = ""}});
       },
       {reply(200, R"({"name":"c"})")},
       {{"POST credentials",
         R"({"name":"c","purpose":"SERVICE","comment":"","read_only":false,"skip_validation":true,"azure_service_principal":{"directory_id":"d","application_id":"a","client_secret":""},"aws_iam_role":{"role_arn":"arn","region":""}})"}},
       R"(ok {"name":"c"})"},
      {"create with the other three kinds, each with nothing to write",
       [](auto& c) {
         // Purpose {7} has no name here, so it is written as the bare number 7. The two empty
         // records each come out as {}, and the unset name is left out of the body completely.
         return call<ops::create_credential>(
             c, {.purpose = {7},
                 .azure_managed_identity = AzureManagedIdentity{},
                 .azure_storage_key = AzureStorageKey{},
                 .databricks_gcp_service_account = DatabricksGcpServiceAccount{.email = "e"}});
       },
       {reply(200, "{}")},
       {{"POST credentials",
         R"({"purpose":7,"azure_managed_identity":{},"azure_storage_key":{},"databricks_gcp_service_account":{"email":"e"}})"}},
       "ok {}"},
      {"get",
       [](auto& c) { return call<ops::get_credential>(c, {.name = "c"}); },
       {reply(200, R"({"name":"c","read_only":true,"aws_iam_role":{"role_arn":"r"}})")},
       {{"GET credentials/c", std::nullopt}},
       R"(ok {"name":"c","read_only":true,"aws_iam_role":{"role_arn":"r"}})"},
      {"update with only force",
       [](auto& c) { return call<ops::update_credential>(c, {.name = "c", .force = true}); },
       {reply(200, R"({"name":"c"})")},
       {{"PATCH credentials/c", R"({"name":"c","force":true})"}},
       R"(ok {"name":"c"})"},
      {"update of every field",
       [](auto& c) {
         // A PATCH that sets every field writes them in declaration order, starting with the
         // current name. The false skip_validation and force flags are kept, and the reply's new
         // name "d" is passed back as-is.
         return call<ops::update_credential>(
             c, {.name = "c",
                 .new_name = "d",
                 .comment = "",
                 .read_only = true,
                 .owner = "o",
                 .skip_validation = false,
                 .force = false,
                 .azure_storage_key = AzureStorageKey{.account_name = "n", .account_key = "k"}});
       },
       {reply(200, R"({"name":"d"})")},
       {{"PATCH credentials/c",
         R"({"name":"c","new_name":"d","comment":"","read_only":true,"owner":"o","skip_validation":false,"force":false,"azure_storage_key":{"account_name":"n","account_key":"k"}})"}},
       R"(ok {"name":"d"})"},
      {"update through an empty name",
       [](auto& c) { return call<ops::update_credential>(c, {}); },
       {reply(200, "{}")},
       {{"PATCH credentials/", "{}"}},
       "ok {}"},
      {"delete",
       [](auto& c) { return call<ops::delete_credential>(c, {.name = "c"}); },
       {reply(204, "")},
       {{"DELETE credentials/c", std::nullopt}},
       "ok nothing"},
      {"list filtered by the unspecified purpose, on every page",
       [](auto& c) {
         // The list is built by hand rather than drained, so the purpose filter can be set on the
         // request before paging starts.
         auto b = new_list_credentials_builder(c);
         // Value 0 is written in the query as PURPOSE_UNSPECIFIED. The second request keeps it and
         // appends page_token=t after it.
         b.request.purpose = rec::OpenEnum<Purpose>{0};
         // collect gathers the items from every page, following next_page_token until a reply has
         // none. The second reply here has no token, so exactly two requests are made.
         return test::outcome(collect(pages(std::move(b))));
       },
       {reply(200, R"({"credentials":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"credentials":[{"name":"b"}]})")},
       {{"GET credentials?purpose=PURPOSE_UNSPECIFIED", std::nullopt},
        {"GET credentials?purpose=PURPOSE_UNSPECIFIED&page_token=t", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
      {"list without a filter",
       [](auto& c) {
         // This builder runs without a purpose filter, so the query carries max_results and
         // nothing else.
         auto b = new_list_credentials_builder(c);
         // The first reply has no next_page_token, so only one GET is made, with ?max_results=5.
         b.request.max_results = 5;
         return test::outcome(collect(pages(std::move(b))));
       },
       {reply(200, R"({"credentials":[{"name":"a"}]})")},
       {{"GET credentials?max_results=5", std::nullopt}},
       R"(ok list {"name":"a"})"},
  };
  run_rows(rows);
}

// Rows for external locations. An empty url is left out of a create body but written in an update
// body. Delete sends ?force= only when force is set, whether true or false. An update with an
// empty name still goes to "external-locations/" with body "{}".
TEST_F(OperationTable, ExternalLocations) {
  const Row rows[] = {
      {"create with the three plain fields",
       [](auto& c) {
         // Only name, url and credential_name are set, and the body lists them in that order.
         return call<ops::create_external_location>(
             c, {.name = "e", .url = "s3://b/p", .credential_name = "c"});
       },
       {reply(200, R"({"name":"e","url":"s3://b/p","credential_name":"c"})")},
       {{"POST external-locations", R"({"name":"e","url":"s3://b/p","credential_name":"c"})"}},
       R"(ok {"name":"e","url":"s3://b/p","credential_name":"c"})"},
      {"create leaves out an empty url; flags around a comment",
       [](auto& c) {
         // url is not set, so it is missing from the body. The set read_only = false and
         // skip_validation = true are written before and after the comment.
         return call<ops::create_external_location>(
             c, {.name = "e", .read_only = false, .comment = "x", .skip_validation = true});
       },
       {reply(200, R"({"name":"e"})")},
       {{"POST external-locations",
         R"({"name":"e","read_only":false,"comment":"x","skip_validation":true})"}},
       R"(ok {"name":"e"})"},
      {"get",
       [](auto& c) { return call<ops::get_external_location>(c, {.name = "e"}); },
       {reply(200, R"({"name":"e","read_only":true})")},
       {{"GET external-locations/e", std::nullopt}},
       R"(ok {"name":"e","read_only":true})"},
      {"update with nothing set repeats the name",
       [](auto& c) { return call<ops::update_external_location>(c, {.name = "e"}); },
       {reply(200, R"({"name":"e"})")},
       {{"PATCH external-locations/e", R"({"name":"e"})"}},
       R"(ok {"name":"e"})"},
      {"update sends an empty url, a new name and a false force",
       [](auto& c) {
         // An update with url = "" writes "url":"", unlike create. The false force is written too,
         // after new_name.
         return call<ops::update_external_location>(
             c, {.name = "e", .url = "", .new_name = "f", .force = false});
       },
       {reply(200, R"({"name":"f"})")},
       {{"PATCH external-locations/e", R"({"name":"e","url":"","new_name":"f","force":false})"}},
       R"(ok {"name":"f"})"},
      {"update of every field",
       [](auto& c) {
         // When every field is set, the body follows this declaration order, starting with the
         // path name "e", and the reply's new name "n" is echoed.
         return call<ops::update_external_location>(c, {.name = "e",
                                                        .url = "u",
                                                        .credential_name = "c",
                                                        .read_only = true,
                                                        .owner = "o",
                                                        .comment = "m",
                                                        .new_name = "n",
                                                        .force = true,
                                                        .skip_validation = false});
       },
       {reply(200, R"({"name":"n"})")},
       {{"PATCH external-locations/e",
         R"({"name":"e","url":"u","credential_name":"c","read_only":true,"owner":"o","comment":"m","new_name":"n","force":true,"skip_validation":false})"}},
       R"(ok {"name":"n"})"},
      {"update through an empty name",
       [](auto& c) { return call<ops::update_external_location>(c, {}); },
       {reply(200, "{}")},
       {{"PATCH external-locations/", "{}"}},
       "ok {}"},
      {"delete without force",
       [](auto& c) { return call<ops::delete_external_location>(c, {.name = "e"}); },
       {reply(200, "")},
       {{"DELETE external-locations/e", std::nullopt}},
       "ok nothing"},
      {"delete forced",
       [](auto& c) { return call<ops::delete_external_location>(c, {.name = "e", .force = true}); },
       {reply(200, "")},
       {{"DELETE external-locations/e?force=true", std::nullopt}},
       "ok nothing"},
      {"delete not forced",
       [](auto& c) {
         // An explicit false adds ?force=false, while the unset case two rows up sends no query at
         // all.
         return call<ops::delete_external_location>(c, {.name = "e", .force = false});
       },
       {reply(200, "")},
       {{"DELETE external-locations/e?force=false", std::nullopt}},
       "ok nothing"},
      {"list with include_browse only; the token goes before it",
       [](auto& c) {
         // No filter other than include_browse is set on this builder.
         auto b = new_list_external_locations_builder(c);
         // The first page is sent with ?include_browse=true. The next page puts page_token=t
         // before include_browse in the query.
         b.request.include_browse = true;
         // Two pages are fetched, because the second reply carries no next_page_token.
         return test::outcome(collect(pages(std::move(b))));
       },
       {reply(200, R"({"external_locations":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"external_locations":[{"name":"b"}]})")},
       {{"GET external-locations?include_browse=true", std::nullopt},
        {"GET external-locations?page_token=t&include_browse=true", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
  };
  // Every external-location row shares the same table runner as the rows above.
  run_rows(rows);
}

// Rows for connections. Connection type {13} is written as "MYSQL" and {29} as "ZENDESK". Unset or
// empty maps and the default type are left out of the body. A refused page partway through paging
// turns the whole drain into an error.
TEST_F(OperationTable, Connections) {
  const Row rows[] = {
      {"create leaves out empty maps and the unspecified type",
       [](auto& c) { return call<ops::create_connection>(c, {.name = "n"}); },
       {reply(200, R"({"name":"n","connection_type":"MYSQL"})")},
       {{"POST connections", R"({"name":"n"})"}},
       R"(ok {"name":"n","connection_type":"MYSQL"})"},
      {"create of every field",
       [](auto& c) {
         // When set, the options and properties maps are written as JSON objects. The empty
         // comment and the false read_only are written too, in declaration order.
         return call<ops::create_connection>(c, {.name = "n",
                                                 .connection_type = {13},
                                                 .options = {{"host", "h"}},
                                                 .comment = "",
                                                 .properties = {{"p", "q"}},
                                                 .read_only = false});
       },
       {reply(200, R"({"name":"n"})")},
       {{"POST connections",
         R"({"name":"n","connection_type":"MYSQL","options":{"host":"h"},"comment":"","properties":{"p":"q"},"read_only":false})"}},
       R"(ok {"name":"n"})"},
      {"create with the last member and a number that is no member",
       [](auto& c) {
         // Type 29 is written by name, while type 30 in the next call has no name and goes out as
         // the bare number 30.
         auto last = call<ops::create_connection>(c, {.connection_type = {29}});
         // The two outcomes are joined by a space. Each call consumes the next scripted reply in
         // order, giving "ok {} ok {}".
         return last + " " + call<ops::create_connection>(c, {.connection_type = {30}});
       },
       {reply(200, "{}"), reply(200, "{}")},
       {{"POST connections", R"({"connection_type":"ZENDESK"})"},
        {"POST connections", R"({"connection_type":30})"}},
       "ok {} ok {}"},
      {"get",
       [](auto& c) { return call<ops::get_connection>(c, {.name = "n"}); },
       {reply(200, R"({"name":"n","options":{"host":"h"}})")},
       {{"GET connections/n", std::nullopt}},
       R"(ok {"name":"n","options":{"host":"h"}})"},
      {"update that changes nothing",
       [](auto& c) { return test::outcome(send(new_update_connection_builder(c, "n"))); },
       {reply(200, R"({"name":"n"})")},
       {{"PATCH connections/n", R"({"name":"n"})"}},
       R"(ok {"name":"n"})"},
      {"update through an empty name",
       [](auto& c) { return test::outcome(send(new_update_connection_builder(c, ""))); },
       {reply(200, "{}")},
       {{"PATCH connections/", "{}"}},
       "ok {}"},
      {"update sends an option and its removal unchanged, duplicates kept",
       [](auto& c) {
         // The update builder takes the path name as an argument, and that name is repeated in the
         // body as "name". Every other field is set on b.request before sending.
         auto b = new_update_connection_builder(c, "n");
         b.request.new_name = "m";
         b.request.options = {{"a", "1"}};
         b.request.owner = "o";
         b.request.comment = "";
         b.request.properties = {{"p", "q"}};
         b.request.read_only = true;
         // The repeated key is sent unchanged as ["a","a"], even though "a" is also being set in
         // options in the same request.
         b.request.option_keys_to_remove = {"a", "a"};
         // The body keys follow field order: name, new_name, options, owner, comment, properties,
         // read_only, option_keys_to_remove.
         return test::outcome(send(std::move(b)));
       },
       {reply(200, R"({"name":"m"})")},
       {{"PATCH connections/n",
         R"({"name":"n","new_name":"m","options":{"a":"1"},"owner":"o","comment":"","properties":{"p":"q"},"read_only":true,"option_keys_to_remove":["a","a"]})"}},
       R"(ok {"name":"m"})"},
      {"delete",
       [](auto& c) { return call<ops::delete_connection>(c, {.name = "n"}); },
       {reply(200, "[]")},
       {{"DELETE connections/n", std::nullopt}},
       "ok nothing"},
      {"list without a limit",
       [](auto& c) { return drain<ops::list_connections>(c, {}); },
       {reply(200, R"({"connections":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"connections":[{"name":"b"}]})")},
       {{"GET connections", std::nullopt}, {"GET connections?page_token=t", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
      {"a refused later page ends the listing with a client error",
       [](auto& c) { return drain<ops::list_connections>(c, {.max_results = 1}); },
       {reply(200, R"({"connections":[],"next_page_token":"t"})"), reply(400, "oops")},
       {{"GET connections?max_results=1", std::nullopt},
        {"GET connections?max_results=1&page_token=t", std::nullopt}},
       "error Client Error: Generic error: Client error with status 400 Bad Request: oops"},
  };
  // The last row's first page is empty but still carries a token. The 400 on the second page then
  // replaces the whole result with an error that includes the body "oops".
  run_rows(rows);
}

}  // namespace
