// Tag policies, entity tag assignments and policies against the scripted
// server: one row per operation and the edge cases of their nested records.
#include "governance_support.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::call;
using test::drain;
using test::OperationTable;
using test::reply;
using test::Row;

// Rows for tag policies. Create and update wrap the record under "tag_policy". A record holding
// only defaults is still written, as {}, but a request without a record sends "{}". Timestamps are
// written as quoted strings. The delete row shows that a plain-text reply also yields "ok
// nothing".
TEST_F(OperationTable, TagPolicies) {
  const Row rows[] = {
      {"create with a record holding only defaults",
       [](auto& c) { return test::outcome(send(new_create_tag_policy_builder(c, {}))); },
       {reply(200, R"({"tag_key":"k"})")},
       {{"POST tag-policies", R"({"tag_policy":{}})"}},
       R"(ok {"tag_key":"k"})"},
      {"create without a record",
       [](auto& c) { return call<ops::create_tag_policy>(c, {}); },
       {reply(200, "{}")},
       {{"POST tag-policies", "{}"}},
       "ok {}"},
      {"create writes values, ids and quoted times",
       [](auto& c) {
         // The value with an empty name is written as {}. created_at = 0 is kept and written as
         // "0", and updated_at = -1 as "-1". The reply's quoted "12" is echoed unchanged.
         return test::outcome(send(new_create_tag_policy_builder(c, {.tag_key = "k",
                                                                     .description = "",
                                                                     .values = {{"a"}, {""}},
                                                                     .id = "i",
                                                                     .created_at = 0,
                                                                     .updated_at = -1})));
       },
       {reply(200, R"({"tag_key":"k","values":[{"name":"a"}],"created_at":"12"})")},
       {{"POST tag-policies",
         R"({"tag_policy":{"tag_key":"k","description":"","values":[{"name":"a"},{}],"id":"i","created_at":"0","updated_at":"-1"}})"}},
       R"(ok {"tag_key":"k","values":[{"name":"a"}],"created_at":"12"})"},
      {"get",
       [](auto& c) { return call<ops::get_tag_policy>(c, {.tag_key = "k"}); },
       {reply(200, R"({"tag_key":"k","description":"d"})")},
       {{"GET tag-policies/k", std::nullopt}},
       R"(ok {"tag_key":"k","description":"d"})"},
      {"update keeps the stored key and the record's own key apart; an empty mask is sent",
       [](auto& c) {
         // The path uses the key "k", which is also written as the top-level "tag_key". The
         // record's own tag_key "other" stays inside "tag_policy", so the two keys never mix.
         auto b = new_update_tag_policy_builder(c, "k", {.tag_key = "other", .created_at = 0});
         // Setting the mask to "" writes "update_mask":"". The next row leaves the mask unset, so
         // that key is missing there.
         b.request.update_mask = "";
         // The body order is tag_key, tag_policy, update_mask. The record keeps its own created_at
         // = 0 as "0".
         return test::outcome(send(std::move(b)));
       },
       {reply(200, R"({"tag_key":"other"})")},
       {{"PATCH tag-policies/k",
         R"({"tag_key":"k","tag_policy":{"tag_key":"other","created_at":"0"},"update_mask":""})"}},
       R"(ok {"tag_key":"other"})"},
      {"update through an empty key, without a mask",
       [](auto& c) { return test::outcome(send(new_update_tag_policy_builder(c, "", {}))); },
       {reply(200, "{}")},
       {{"PATCH tag-policies/", R"({"tag_policy":{}})"}},
       "ok {}"},
      {"delete",
       [](auto& c) { return call<ops::delete_tag_policy>(c, {.tag_key = "k"}); },
       {reply(200, "gone")},
       {{"DELETE tag-policies/k", std::nullopt}},
       "ok nothing"},
      {"list without a limit",
       [](auto& c) { return drain<ops::list_tag_policies>(c, {}); },
       {reply(200, R"({"tag_policies":[{"tag_key":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"tag_policies":[{"tag_key":"b"}]})")},
       {{"GET tag-policies", std::nullopt}, {"GET tag-policies?page_token=t", std::nullopt}},
       R"(ok list {"tag_key":"a"} {"tag_key":"b"})"},
  };
  // The update with an empty key still sends "tag_policy":{}, but no top-level tag_key.
  run_rows(rows);
}

// Rows for entity tag assignments. The path is entity-tag-assignments/{type}/{name}/tags/{key},
// and a dotted name such as c.s.t is kept whole. List makes one request per call and never follows
// a token.
TEST_F(OperationTable, EntityTagAssignments) {
  const Row rows[] = {
      {"create with an empty tag value",
       [](auto& c) {
         // The record goes under "tag_assignment". Setting tag_value = "" still writes it, and the
         // reply is echoed as received.
         return test::outcome(send(new_create_entity_tag_assignment_builder(
             c,
             {.entity_type = "tables", .entity_name = "c.s.t", .tag_key = "k", .tag_value = ""})));
       },
       {reply(200,
              R"({"entity_type":"tables","entity_name":"c.s.t","tag_key":"k","tag_value":""})")},
       {{"POST entity-tag-assignments",
         R"({"tag_assignment":{"entity_type":"tables","entity_name":"c.s.t","tag_key":"k","tag_value":""}})"}},
       R"(ok {"entity_type":"tables","entity_name":"c.s.t","tag_key":"k","tag_value":""})"},
      {"create without a tag value",
       [](auto& c) {
         // This record sets only the key, so the unset tag_value is missing from the body.
         return test::outcome(send(new_create_entity_tag_assignment_builder(c, {.tag_key = "k"})));
       },
       {reply(200, R"({"tag_key":"k"})")},
       {{"POST entity-tag-assignments", R"({"tag_assignment":{"tag_key":"k"}})"}},
       R"(ok {"tag_key":"k"})"},
      {"get",
       [](auto& c) {
         // The three identifiers go only into the path, and a GET sends no body.
         return call<ops::get_entity_tag_assignment>(
             c, {.entity_type = "tables", .entity_name = "c.s.t", .tag_key = "k"});
       },
       {reply(200, R"({"tag_key":"k","tag_value":"v"})")},
       {{"GET entity-tag-assignments/tables/c.s.t/tags/k", std::nullopt}},
       R"(ok {"tag_key":"k","tag_value":"v"})"},
      {"update repeats the three identifiers, then the record and the mask",
       [](auto& c) {
         // The body repeats the three path identifiers first, then the record, then the empty
         // mask, which is written because it is set.
         return call<ops::update_entity_tag_assignment>(
             c, {.entity_type = "tables",
                 .entity_name = "c.s.t",
                 .tag_key = "k",
                 .tag_assignment = EntityTagAssignment{.tag_value = "v"},
                 .update_mask = ""});
       },
       {reply(200, R"({"tag_key":"k"})")},
       {{"PATCH entity-tag-assignments/tables/c.s.t/tags/k",
         R"({"entity_type":"tables","entity_name":"c.s.t","tag_key":"k","tag_assignment":{"tag_value":"v"},"update_mask":""})"}},
       R"(ok {"tag_key":"k"})"},
      {"update without a mask",
       [](auto& c) {
         // An empty record is still written as "tag_assignment":{}. An unset mask leaves out the
         // update_mask key.
         return call<ops::update_entity_tag_assignment>(c,
                                                        {.entity_type = "t",
                                                         .entity_name = "n",
                                                         .tag_key = "k",
                                                         .tag_assignment = EntityTagAssignment{}});
       },
       {reply(200, "{}")},
       {{"PATCH entity-tag-assignments/t/n/tags/k",
         R"({"entity_type":"t","entity_name":"n","tag_key":"k","tag_assignment":{}})"}},
       "ok {}"},
      {"delete",
       [](auto& c) {
         // Delete sends no body, and the empty 200 reply becomes "ok nothing".
         return call<ops::delete_entity_tag_assignment>(
             c, {.entity_type = "t", .entity_name = "n", .tag_key = "k"});
       },
       {reply(200, "")},
       {{"DELETE entity-tag-assignments/t/n/tags/k", std::nullopt}},
       "ok nothing"},
      {"one page: a zero limit sent, the reply's token returned and not followed",
       [](auto& c) {
         // A limit of 0 is set, so it is still sent as max_results=0. The reply's token "more" is
         // returned in the outcome, and no second request is made.
         return call<ops::list_entity_tag_assignments>(
             c, {.entity_type = "t", .entity_name = "n", .max_results = 0});
       },
       {reply(200, R"({"tag_assignments":[{"tag_key":"a"}],"next_page_token":"more"})")},
       {{"GET entity-tag-assignments/t/n/tags?max_results=0", std::nullopt}},
       R"(ok {"tag_assignments":[{"tag_key":"a"}],"next_page_token":"more"})"},
      {"one page: no query; a reply without assignments",
       [](auto& c) {
         // The unknown field "other" is dropped, and a reply without assignments comes back as "ok
         // {}".
         return call<ops::list_entity_tag_assignments>(c, {.entity_type = "t", .entity_name = "n"});
       },
       {reply(200, R"({"other":1})")},
       {{"GET entity-tag-assignments/t/n/tags", std::nullopt}},
       "ok {}"},
      {"one page: an empty token is sent; the array form of a page",
       [](auto& c) {
         // An empty page_token is still sent, as "page_token=" after max_results. The array reply
         // [[items],"t1"] is read by position into tag_assignments and next_page_token.
         return call<ops::list_entity_tag_assignments>(
             c, {.entity_type = "t", .entity_name = "n", .max_results = 3, .page_token = ""});
       },
       {reply(200, R"([[{"tag_key":"a"}],"t1"])")},
       {{"GET entity-tag-assignments/t/n/tags?max_results=3&page_token=", std::nullopt}},
       R"(ok {"tag_assignments":[{"tag_key":"a"}],"next_page_token":"t1"})"},
      {"one page: a repeated token fails",
       [](auto& c) {
         // A reply that names next_page_token twice is refused. The error gives the position of
         // the second key, column 40.
         return call<ops::list_entity_tag_assignments>(c, {.entity_type = "t", .entity_name = "n"});
       },
       {reply(200, R"({"next_page_token":"a","next_page_token":"b"})")},
       {{"GET entity-tag-assignments/t/n/tags", std::nullopt}},
       "error Malformed response: duplicate field `next_page_token` at line 1 column 40"},
  };
  // The error outcome comes from reading the reply, since the request itself went out as expected.
  run_rows(rows);
}

// Rows for policies. The path is built from the securable type and full name, with the policy name
// added for get, update and delete. Policy type {1} is written as POLICY_TYPE_ROW_FILTER and {2}
// as POLICY_TYPE_COLUMN_MASK. Timestamps are written as quoted strings.
TEST_F(OperationTable, Policies) {
  const Row rows[] = {
      {"create with empty identifiers and a record with nothing to write",
       [](auto& c) {
         // The two empty identifiers give the path "policies//" and are left out of the body. The
         // default record is still written, as "policy_info":{}.
         return test::outcome(send(new_create_policy_builder(c, {"", ""}, {})));
       },
       {reply(200, R"({"name":"p"})")},
       {{"POST policies//", R"({"policy_info":{}})"}},
       R"(ok {"name":"p"})"},
      {"create without a record",
       [](auto& c) { return call<ops::create_policy>(c, {}); },
       {reply(200, "{}")},
       {{"POST policies//", "{}"}},
       "ok {}"},
      {"create on a table repeats the two identifiers; a row filter",
       [](auto& c) {
         // The function variant picks the body key: alternative kRowFilter is written as
         // "row_filter". The field using_ is written as "using", and the kAlias argument as
         // {"alias":"a"}. The second match column, left at its defaults, comes out as {}.
         PolicyInfo info{.name = "p",
                         .policy_type = {1},
                         .to_principals = {"u"},
                         .when_condition = "",
                         .match_columns = {{.alias = "a"}, {}},
                         .created_at = 5,
                         .function = PolicyInfoFunction{
                             std::in_place_index<PolicyInfo::kRowFilter>,
                             FunctionRef{.function_name = "f",
                                         .using_ = {FunctionArg{FunctionArgValue{
                                             std::in_place_index<FunctionArg::kAlias>, "a"}}}}}};
         // The pair {"table","c.s.t"} fills both the path and the body's on_securable_type and
         // on_securable_fullname, which come before policy_info.
         return test::outcome(send(new_create_policy_builder(c, {"table", "c.s.t"}, info)));
       },
       {reply(
           200,
           R"({"name":"p","policy_type":"POLICY_TYPE_ROW_FILTER","row_filter":{"function_name":"f"}})")},
       {{"POST policies/table/c.s.t",
         R"({"on_securable_type":"table","on_securable_fullname":"c.s.t","policy_info":{"name":"p","policy_type":"POLICY_TYPE_ROW_FILTER","to_principals":["u"],"when_condition":"","match_columns":[{"alias":"a"},{}],"created_at":"5","row_filter":{"function_name":"f","using":[{"alias":"a"}]}}})"}},
       R"(ok {"name":"p","policy_type":"POLICY_TYPE_ROW_FILTER","row_filter":{"function_name":"f"}})"},
      {"get addresses the three values separately",
       [](auto& c) {
         // The same builder makes get and delete, chosen by its operation parameter. The type,
         // full name and policy name each form their own part of the path.
         return test::outcome(
             send(new_get_or_delete_policy_builder<ops::get_policy>(c, {"table", "c.s.t"}, "p")));
       },
       {reply(200, R"({"name":"p","on_securable_type":"table"})")},
       {{"GET policies/table/c.s.t/p", std::nullopt}},
       R"(ok {"name":"p","on_securable_type":"table"})"},
      {"update with a column mask as the record's last key",
       [](auto& c) {
         // Alternative kColumnMask is written as "column_mask", the last key of policy_info, after
         // updated_at "0". The kConstant argument holding "" is written as {"constant":""}, and
         // the default FunctionArg as {}.
         PolicyInfo info{
             .name = "p",
             .policy_type = {2},
             .except_principals = {"x"},
             .comment = "c",
             .updated_at = 0,
             .function = PolicyInfoFunction{
                 std::in_place_index<PolicyInfo::kColumnMask>,
                 FunctionRef{.function_name = "m",
                             .using_ = {FunctionArg{FunctionArgValue{
                                            std::in_place_index<FunctionArg::kConstant>, ""}},
                                        FunctionArg{}}}}};
         // The update body repeats both identifiers and the policy name before policy_info.
         auto b = new_update_policy_builder(c, {"table", "c.s.t"}, "p", info);
         // A set mask is written last, after the record.
         b.request.update_mask = "comment";
         return test::outcome(send(std::move(b)));
       },
       {reply(200,
              R"({"name":"p","column_mask":{"function_name":"m","using":[{"constant":""}]}})")},
       {{"PATCH policies/table/c.s.t/p",
         R"({"on_securable_type":"table","on_securable_fullname":"c.s.t","name":"p","policy_info":{"name":"p","policy_type":"POLICY_TYPE_COLUMN_MASK","except_principals":["x"],"comment":"c","updated_at":"0","column_mask":{"function_name":"m","using":[{"constant":""},{}]}},"update_mask":"comment"})"}},
       R"(ok {"name":"p","column_mask":{"function_name":"m","using":[{"constant":""}]}})"},
      {"update without a mask; an unknown policy type goes bare",
       [](auto& c) {
         // Policy type 9 has no name, so it is written as the bare number 9. With no mask set,
         // update_mask is left out.
         return test::outcome(
             send(new_update_policy_builder(c, {"schema", "c.s"}, "p", {.policy_type = {9}})));
       },
       {reply(200, "{}")},
       {{"PATCH policies/schema/c.s/p",
         R"({"on_securable_type":"schema","on_securable_fullname":"c.s","name":"p","policy_info":{"policy_type":9}})"}},
       "ok {}"},
      {"delete",
       [](auto& c) {
         // Delete sends no body, and the reply "{not json" is not read, so the outcome is "ok
         // nothing".
         return test::outcome(send(
             new_get_or_delete_policy_builder<ops::delete_policy>(c, {"table", "c.s.t"}, "p")));
       },
       {reply(200, "{not json")},
       {{"DELETE policies/table/c.s.t/p", std::nullopt}},
       "ok nothing"},
  };
  // The policy rows run through the same table runner as the other groups.
  run_rows(rows);
}

}  // namespace
