// Recipients, providers, shares and share permissions against the scripted
// server: one row per operation and the edge cases of their bodies.
#include "governance_support.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::call;
using test::drain;
using test::OperationTable;
using test::reply;
using test::Row;

// Each Row has a name, an action on the client, the scripted replies, the expected requests as
// "METHOD target" with an optional body, and the expected outcome text.
TEST_F(OperationTable, Recipients) {
  const Row rows[] = {
      {"create writes every kind of field",
       [](auto& c) {
         // authentication_type 1 is written as "TOKEN". An empty comment is still sent because it
         // is set, and expiration_time 0 goes out as the string "0".
         return call<ops::create_recipient>(c, {.name = "r",
                                                .authentication_type = {1},
                                                .owner = "o",
                                                .comment = "",
                                                .properties = {{"k", "v"}},
                                                .expiration_time = 0});
       },
       {reply(200, R"({"name":"r","authentication_type":"TOKEN","properties":{"k":"v"}})")},
       {{"POST recipients",
         R"({"name":"r","authentication_type":"TOKEN","owner":"o","comment":"","properties":{"k":"v"},"expiration_time":"0"})"}},
       R"(ok {"name":"r","authentication_type":"TOKEN","properties":{"k":"v"}})"},
      {"create leaves out an empty owner, the unspecified type and empty properties",
       [](auto& c) { return call<ops::create_recipient>(c, {.name = "r"}); },
       {reply(200, R"({"name":"r"})")},
       {{"POST recipients", R"({"name":"r"})"}},
       R"(ok {"name":"r"})"},
      {"create with nothing set sends an empty object; an unknown type number goes bare",
       [](auto& c) { return call<ops::create_recipient>(c, {.authentication_type = {-7}}); },
       {reply(200, "{}")},
       {{"POST recipients", R"({"authentication_type":-7})"}},
       "ok {}"},
      {"get",
       [](auto& c) { return call<ops::get_recipient>(c, {.name = "r"}); },
       {reply(200, R"({"name":"r","owner":"o"})")},
       {{"GET recipients/r", std::nullopt}},
       R"(ok {"name":"r","owner":"o"})"},
      {"get of a missing recipient",
       [](auto& c) { return call<ops::get_recipient>(c, {.name = "gone"}); },
       {reply(404, R"({"error_code":"RESOURCE_NOT_FOUND","message":"no"})")},
       {{"GET recipients/gone", std::nullopt}},
       R"(error API error: Resource not found: Object not found: Client error with status 404 Not Found: {"error_code":"RESOURCE_NOT_FOUND","message":"no"})"},
      {"update that changes nothing repeats the name; an empty owner is sent",
       [](auto& c) {
         // Goes through the builder instead of call(), so a single field can be set after the path
         // name is fixed.
         auto b = new_update_recipient_builder(c, "r");
         // An owner set to the empty string counts as present, so it is written, unlike an owner
         // left unset.
         b.request.owner = "";
         return test::outcome(send(std::move(b)));
       },
       {reply(200, R"({"name":"r"})")},
       {{"PATCH recipients/r", R"({"name":"r","owner":""})"}},
       R"(ok {"name":"r"})"},
      {"update through an empty name",
       [](auto& c) { return test::outcome(send(new_update_recipient_builder(c, ""))); },
       {reply(200, R"({"name":"x"})")},
       {{"PATCH recipients/", "{}"}},
       R"(ok {"name":"x"})"},
      {"update of every field",
       [](auto& c) {
         // The negative expiration_time is written as the string "-5". The path keeps the old name
         // while new_name carries the new one.
         return call<ops::update_recipient>(c, {.name = "r",
                                                .new_name = "s",
                                                .owner = "o",
                                                .comment = "c",
                                                .properties = {{"a", "b"}},
                                                .expiration_time = -5});
       },
       {reply(200, R"({"name":"s"})")},
       {{"PATCH recipients/r",
         R"({"name":"r","new_name":"s","owner":"o","comment":"c","properties":{"a":"b"},"expiration_time":"-5"})"}},
       R"(ok {"name":"s"})"},
      {"delete does not read a body that is not JSON",
       [](auto& c) { return call<ops::delete_recipient>(c, {.name = "r"}); },
       {reply(200, "<html>")},
       {{"DELETE recipients/r", std::nullopt}},
       "ok nothing"},
      {"list without a limit follows the token",
       [](auto& c) { return drain<ops::list_recipients>(c, {}); },
       {reply(200, R"({"recipients":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"recipients":[{"name":"b"}]})")},
       {{"GET recipients", std::nullopt}, {"GET recipients?page_token=t", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
  };
  // run_rows runs each row in turn against the scripted server and compares its requests and
  // outcome.
  run_rows(rows);
}

TEST_F(OperationTable, Providers) {
  const Row rows[] = {
      {"create with a name and a type",
       [](auto& c) {
         // Type 1 is written by its name, "TOKEN".
         return call<ops::create_provider>(c, {.name = "p", .authentication_type = {1}});
       },
       {reply(200, R"({"name":"p","authentication_type":"TOKEN"})")},
       {{"POST providers", R"({"name":"p","authentication_type":"TOKEN"})"}},
       R"(ok {"name":"p","authentication_type":"TOKEN"})"},
      {"create with nothing set",
       [](auto& c) { return call<ops::create_provider>(c, {}); },
       {reply(200, "{}")},
       {{"POST providers", "{}"}},
       "ok {}"},
      {"create sends present empty texts",
       [](auto& c) {
         // Type 2 is written as "OAUTH_CLIENT_CREDENTIALS". Every text set to "", including
         // recipient_profile_str, is still written.
         return call<ops::create_provider>(c, {.name = "p",
                                               .authentication_type = {2},
                                               .owner = "",
                                               .comment = "",
                                               .recipient_profile_str = "",
                                               .properties = {{"k", "v"}}});
       },
       {reply(200, R"({"name":"p"})")},
       {{"POST providers",
         R"({"name":"p","authentication_type":"OAUTH_CLIENT_CREDENTIALS","owner":"","comment":"","recipient_profile_str":"","properties":{"k":"v"}})"}},
       R"(ok {"name":"p"})"},
      {"get",
       [](auto& c) { return call<ops::get_provider>(c, {.name = "p"}); },
       {reply(200, R"({"name":"p","recipient_profile_str":"{}"})")},
       {{"GET providers/p", std::nullopt}},
       R"(ok {"name":"p","recipient_profile_str":"{}"})"},
      {"update that changes nothing",
       [](auto& c) { return test::outcome(send(new_update_provider_builder(c, "p"))); },
       {reply(200, R"({"name":"p"})")},
       {{"PATCH providers/p", R"({"name":"p"})"}},
       R"(ok {"name":"p"})"},
      {"update refused",
       [](auto& c) {
         // The name comes from the builder's path argument and is repeated in the body even when
         // only new_name and the profile string change.
         auto b = new_update_provider_builder(c, "p");
         b.request.new_name = "q";
         b.request.recipient_profile_str = "";
         // A 403 reply becomes the "Permission denied" API error, with the reply body at the end
         // of the text.
         return test::outcome(send(std::move(b)));
       },
       {reply(403, "denied")},
       {{"PATCH providers/p", R"({"name":"p","new_name":"q","recipient_profile_str":""})"}},
       "error API error: Permission denied: The operation lacked the necessary privileges to "
       "complete: Client error with status 403 Forbidden: denied"},
      {"update through an empty name",
       [](auto& c) { return test::outcome(send(new_update_provider_builder(c, ""))); },
       {reply(200, "{}")},
       {{"PATCH providers/", "{}"}},
       "ok {}"},
      {"delete",
       [](auto& c) { return call<ops::delete_provider>(c, {.name = "p"}); },
       {reply(204, "")},
       {{"DELETE providers/p", std::nullopt}},
       "ok nothing"},
      {"list with a limit stops on the budget",
       [](auto& c) { return drain<ops::list_providers>(c, {.max_results = 2}); },
       {reply(200,
              R"({"providers":[{"name":"a"},{"name":"b"},{"name":"c"}],"next_page_token":"t"})")},
       {{"GET providers?max_results=2", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"} {"name":"c"})"},
  };
  // The list_providers row shows that a limit of 2 met by one page of 3 records stops fetching
  // despite the token "t", yet still yields all 3 records.
  run_rows(rows);
}

TEST_F(OperationTable, Shares) {
  // The Shares rows cover create, get, update, delete, list and the permission calls.
  const Row rows[] = {
      {"create with nothing set",
       [](auto& c) { return call<ops::create_share>(c, {}); },
       {reply(200, "{}")},
       {{"POST shares", "{}"}},
       "ok {}"},
      {"create with an empty comment",
       [](auto& c) { return call<ops::create_share>(c, {.comment = ""}); },
       {reply(200, R"({"name":"s","comment":""})")},
       {{"POST shares", R"({"comment":""})"}},
       R"(ok {"name":"s","comment":""})"},
      {"get without the flag has no query",
       [](auto& c) { return call<ops::get_share>(c, {.name = "s"}); },
       {reply(200, R"({"name":"s","objects":[{"name":"t","data_object_type":"TABLE"}]})")},
       {{"GET shares/s", std::nullopt}},
       R"(ok {"name":"s","objects":[{"name":"t","data_object_type":"TABLE"}]})"},
      {"get with the flag false",
       [](auto& c) { return call<ops::get_share>(c, {.name = "s", .include_shared_data = false}); },
       {reply(200, R"({"name":"s"})")},
       {{"GET shares/s?include_shared_data=false", std::nullopt}},
       R"(ok {"name":"s"})"},
      {"update adding one object by name",
       [](auto& c) {
         // Action 1 is written as "ADD". A data object with only a name writes only that name.
         return call<ops::update_share>(
             c,
             {.name = "s", .updates = {{.action = {1}, .data_object = DataObject{.name = "t"}}}});
       },
       {reply(200, R"({"name":"s"})")},
       {{"PATCH shares/s",
         R"({"name":"s","updates":[{"action":"ADD","data_object":{"name":"t"}}]})"}},
       R"(ok {"name":"s"})"},
      {"update with empty elements, an empty list of updates left out",
       [](auto& c) {
         // A default update element is written as {}. Action 2 is written as "REMOVE". The reply's
         // empty name shows as "ok {}" in the outcome.
         return call<ops::update_share>(
             c, {.name = "s",
                 .updates = {{}, {.action = {2}, .data_object = DataObject{}}},
                 .new_name = "",
                 .owner = "o",
                 .comment = ""});
       },
       {reply(200, R"({"name":""})")},
       {{"PATCH shares/s",
         R"({"name":"s","updates":[{},{"action":"REMOVE","data_object":{}}],"new_name":"","owner":"o","comment":""})"}},
       "ok {}"},
      {"update writes every data object field",
       [](auto& c) {
         // This data object sets every field, including added_at -3 and start_version 0 written as
         // strings, a false enable_cdf, and history status 0 written as "DISABLED".
         DataObject full{.name = "c.s.t",
                         .data_object_type = {1},
                         .added_at = -3,
                         .added_by = "",
                         .comment = "x",
                         .shared_as = "t2",
                         .partitions = {"p1", "p2"},
                         .enable_cdf = false,
                         .history_data_sharing_status = rec::OpenEnum<HistoryStatus>{0},
                         .start_version = 0};
         // Type 5 and, below, action 9 have no known name, so both are written as bare numbers.
         DataObject unknown{.name = "v", .data_object_type = {5}};
         return call<ops::update_share>(c, {.name = "s",
                                            .updates = {{.action = {3}, .data_object = full},
                                                        {.action = {9}, .data_object = unknown}}});
       },
       {reply(200, R"({"name":"s"})")},
       {{"PATCH shares/s",
         R"({"name":"s","updates":[{"action":"UPDATE","data_object":{"name":"c.s.t","data_object_type":"TABLE","added_at":"-3","added_by":"","comment":"x","shared_as":"t2","partitions":["p1","p2"],"enable_cdf":false,"history_data_sharing_status":"DISABLED","start_version":"0"}},{"action":9,"data_object":{"name":"v","data_object_type":5}}]})"}},
       R"(ok {"name":"s"})"},
      {"a data object read from a share is written back with its unknown type",
       [](auto& c) {
         // Type 4 is decoded here from a share. The row shows that its number survives into the
         // update body unchanged.
         auto share =
             decode_json<Share>(R"({"name":"s","objects":[{"name":"x","data_object_type":4}]})");
         // Records a failure if the share does not decode. The next line reads the first object
         // through the result.
         EXPECT_TRUE(share);
         return call<ops::update_share>(
             c, {.name = "s", .updates = {{.action = {1}, .data_object = share->objects.at(0)}}});
       },
       {reply(200, R"({"name":"s"})")},
       {{"PATCH shares/s",
         R"({"name":"s","updates":[{"action":"ADD","data_object":{"name":"x","data_object_type":4}}]})"}},
       R"(ok {"name":"s"})"},
      {"delete",
       [](auto& c) { return call<ops::delete_share>(c, {.name = "s"}); },
       {reply(200, "not json")},
       {{"DELETE shares/s", std::nullopt}},
       "ok nothing"},
      {"list without a limit",
       [](auto& c) { return drain<ops::list_shares>(c, {}); },
       {reply(200, R"({"shares":[{"name":"a"}],"next_page_token":"t1"})"),
        reply(200, R"({"shares":[],"next_page_token":"t2"})"),
        reply(200, R"({"shares":[{"name":"b"}],"next_page_token":""})")},
       {{"GET shares", std::nullopt},
        {"GET shares?page_token=t1", std::nullopt},
        {"GET shares?page_token=t2", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
      {"permissions: one page, an empty token sent, the reply's token kept",
       [](auto& c) {
         // A single request, not a stream. max_results 0 and the empty page_token are both put in
         // the query. The reply's second assignment, given as a ["g",[...]] pair, reads as
         // principal and privileges, and next_page_token is kept in the result.
         return call<ops::get_permissions>(c, {.name = "s", .max_results = 0, .page_token = ""});
       },
       {reply(
           200,
           R"({"privilege_assignments":[{"principal":"u","privileges":["SELECT"]},["g",["A","B"]]],"next_page_token":"n"})")},
       {{"GET shares/s/permissions?max_results=0&page_token=", std::nullopt}},
       R"(ok {"privilege_assignments":[{"principal":"u","privileges":["SELECT"]},{"principal":"g","privileges":["A","B"]}],"next_page_token":"n"})"},
      {"permissions: no query and no token",
       [](auto& c) { return call<ops::get_permissions>(c, {.name = "s"}); },
       {reply(200, R"({"privilege_assignments":null})")},
       {{"GET shares/s/permissions", std::nullopt}},
       "ok {}"},
      {"permissions: a repeated key",
       [](auto& c) { return call<ops::get_permissions>(c, {.name = "s"}); },
       {reply(200, R"({"privilege_assignments":[],"privilege_assignments":[]})")},
       {{"GET shares/s/permissions", std::nullopt}},
       "error Malformed response: duplicate field `privilege_assignments` at line 1 column 51"},
      {"update permissions: empty changes left out, a false flag written",
       [](auto& c) {
         // A false omit_permissions_list is written, while changes that were never set are left
         // out.
         return call<ops::update_permissions>(c, {.name = "s", .omit_permissions_list = false});
       },
       {reply(200, R"({"privilege_assignments":[]})")},
       {{"PATCH shares/s/permissions", R"({"name":"s","omit_permissions_list":false})"}},
       "ok {}"},
      {"update permissions with changes",
       [](auto& c) {
         // The second change has an empty principal, which is left out of its object, while its
         // remove list is written.
         return call<ops::update_permissions>(
             c, {.name = "s",
                 .changes = {{.principal = "u", .add = {"SELECT"}},
                             {.principal = "", .remove = {"A", "B"}}}});
       },
       {reply(200, R"({"privilege_assignments":[{"principal":"u","privileges":["SELECT"]}]})")},
       {{"PATCH shares/s/permissions",
         R"({"name":"s","changes":[{"principal":"u","add":["SELECT"]},{"remove":["A","B"]}]})"}},
       R"(ok {"privilege_assignments":[{"principal":"u","privileges":["SELECT"]}]})"},
  };
  // run_rows reports each failing row under its name.
  run_rows(rows);
}

}  // namespace
