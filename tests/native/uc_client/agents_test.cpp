// Agents and agent skills against the recording server: one row per
// operation and the edge cases of their enums, lists and scoping keys.
#include "governance_support.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::call;
using test::drain;
using test::OperationTable;
using test::reply;
using test::Row;

// Each row gives a label, the call to make, and the replies scripted for the server. It then gives
// the requests the server must record, in order, each as a method and a target below the base path
// with its JSON body or none. Last comes the expected outcome text.
TEST_F(OperationTable, Agents) {
  const Row rows[] = {
      {"create leaves out the unspecified protocol and empty capabilities",
       [](auto& c) {
         // Neither the protocol nor the capabilities is set, so the body holds only the four named
         // fields; the "MCP" protocol in the reply is still decoded and shown in the outcome.
         return call<ops::create_agent>(
             c, {.catalog_name = "c", .schema_name = "s", .name = "a", .endpoint = "e"});
       },
       {reply(200, R"({"name":"a","invocation_protocol":"MCP"})")},
       {{"POST agents", R"({"catalog_name":"c","schema_name":"s","name":"a","endpoint":"e"})"}},
       R"(ok {"name":"a","invocation_protocol":"MCP"})"},
      {"create of every field",
       [](auto& c) {
         // Protocol 5 goes out by its name "REST", and an empty description is kept as "".
         // input_schema travels as a JSON string with escaped quotes, not as a nested object. The
         // next row shows a number with no name, 6, sent as the bare number.
         return call<ops::create_agent>(c, {.catalog_name = "c",
                                            .schema_name = "s",
                                            .name = "a",
                                            .invocation_protocol = {5},
                                            .endpoint = "https://x",
                                            .description = "",
                                            .capabilities = {"x", "y"},
                                            .input_schema = R"({"type":"object"})",
                                            .comment = "m"});
       },
       {reply(200, R"({"name":"a"})")},
       {{"POST agents",
         R"({"catalog_name":"c","schema_name":"s","name":"a","invocation_protocol":"REST","endpoint":"https://x","description":"","capabilities":["x","y"],"input_schema":"{\"type\":\"object\"}","comment":"m"})"}},
       R"(ok {"name":"a"})"},
      {"create with a protocol number that is no member",
       [](auto& c) { return call<ops::create_agent>(c, {.invocation_protocol = {6}}); },
       {reply(200, "{}")},
       {{"POST agents", R"({"invocation_protocol":6})"}},
       "ok {}"},
      {"get without the flag",
       [](auto& c) { return call<ops::get_agent>(c, {.name = "c.s.a"}); },
       {reply(200, R"({"name":"a","full_name":"c.s.a"})")},
       {{"GET agents/c.s.a", std::nullopt}},
       R"(ok {"name":"a","full_name":"c.s.a"})"},
      {"get with the flag false",
       [](auto& c) { return call<ops::get_agent>(c, {.name = "c.s.a", .include_browse = false}); },
       {reply(200, "{}")},
       {{"GET agents/c.s.a?include_browse=false", std::nullopt}},
       "ok {}"},
      {"update with the unspecified protocol sends it by name",
       [](auto& c) {
         // On update the unspecified protocol 0 is sent by its full name, while create leaves it
         // out. The full name "c.s.a" fills both the path and the body's "name".
         return call<ops::update_agent>(
             c, {.name = "c.s.a", .invocation_protocol = rec::OpenEnum<InvocationProtocol>{0}});
       },
       {reply(200, "{}")},
       {{"PATCH agents/c.s.a",
         R"({"name":"c.s.a","invocation_protocol":"INVOCATION_PROTOCOL_UNSPECIFIED"})"}},
       "ok {}"},
      {"update with only an empty endpoint",
       [](auto& c) { return call<ops::update_agent>(c, {.name = "c.s.a", .endpoint = ""}); },
       {reply(200, "{}")},
       {{"PATCH agents/c.s.a", R"({"name":"c.s.a","endpoint":""})"}},
       "ok {}"},
      {"update of every field; empty capabilities left out",
       [](auto& c) {
         // Protocol 2 goes out as "A2A", and an empty input_schema is still sent as "", while
         // capabilities, never set, do not appear. In the delete row that follows, an "<html>"
         // reply body still yields "ok nothing", so a body that is not JSON does not fail a
         // delete.
         return call<ops::update_agent>(
             c, {.name = "c.s.a",
                 .new_name = "b",
                 .invocation_protocol = rec::OpenEnum<InvocationProtocol>{2},
                 .endpoint = "e",
                 .description = "d",
                 .input_schema = "",
                 .comment = "m",
                 .owner = "o"});
       },
       {reply(200, R"({"name":"b"})")},
       {{"PATCH agents/c.s.a",
         R"({"name":"c.s.a","new_name":"b","invocation_protocol":"A2A","endpoint":"e","description":"d","input_schema":"","comment":"m","owner":"o"})"}},
       R"(ok {"name":"b"})"},
      {"delete",
       [](auto& c) { return call<ops::delete_agent>(c, {.name = "c.s.a"}); },
       {reply(200, "<html>")},
       {{"DELETE agents/c.s.a", std::nullopt}},
       "ok nothing"},
      {"list for an empty catalog name still sends it",
       [](auto& c) {
         // An empty catalog name is sent as "catalog_name=" rather than dropped. pages follows the
         // first reply's token "t" into a second request, and the second reply, with no token,
         // ends the listing. collect then joins the items of both pages.
         return test::outcome(
             collect(pages(new_schema_scoped_list_builder<ops::list_agents>(c, "", "s"))));
       },
       {reply(200, R"({"agents":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"agents":[{"name":"b"}]})")},
       {{"GET agents?catalog_name=&schema_name=s", std::nullopt},
        {"GET agents?catalog_name=&schema_name=s&page_token=t", std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
      {"list with a limit and the flag: the token between them",
       [](auto& c) {
         // With a limit and the flag set, the second query places page_token after max_results and
         // before include_browse. The empty second page adds no item, so only "a" is listed.
         return drain<ops::list_agents>(
             c,
             {.catalog_name = "c", .schema_name = "s", .max_results = 10, .include_browse = true});
       },
       {reply(200, R"({"agents":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"agents":[]})")},
       {{"GET agents?catalog_name=c&schema_name=s&max_results=10&include_browse=true",
         std::nullopt},
        {"GET agents?catalog_name=c&schema_name=s&max_results=10&page_token=t&include_browse=true",
         std::nullopt}},
       R"(ok list {"name":"a"})"},
  };
  run_rows(rows);
}

TEST_F(OperationTable, AgentSkills) {
  const Row rows[] = {
      {"create leaves out the unspecified type, empty metadata and empty tools",
       [](auto& c) {
         // The type, metadata and allowed_tools are left unset, and none of them appears in the
         // body; "MANAGED" in the reply is decoded all the same.
         return call<ops::create_agent_skill>(
             c, {.catalog_name = "c", .schema_name = "s", .name = "k"});
       },
       {reply(200, R"({"name":"k","agent_skill_type":"MANAGED"})")},
       {{"POST agent-skills", R"({"catalog_name":"c","schema_name":"s","name":"k"})"}},
       R"(ok {"name":"k","agent_skill_type":"MANAGED"})"},
      {"create of every field; metadata replaced, not merged",
       [](auto& c) {
         // Type 1 goes out as "EXTERNAL", and an empty license is kept as "".
         Builder<ops::create_agent_skill> b{c,
                                            {.catalog_name = "c",
                                             .schema_name = "s",
                                             .name = "k",
                                             .agent_skill_type = {1},
                                             .storage_location = "s3://b/k",
                                             .description = "d",
                                             .license = "",
                                             .allowed_tools = {"t1", "t2"},
                                             .metadata = {{"old", "x"}},
                                             .comment = "m"}};
         // The setter takes the builder by value and returns it, so the builder is moved in and
         // assigned back. The map it is given replaces the {"old","x"} entry rather than adding to
         // it, so only {"k":"v"} is sent.
         b = set_create_agent_skill_metadata(std::move(b), {{"k", "v"}});
         return test::outcome(send(std::move(b)));
       },
       {reply(200, R"({"name":"k"})")},
       {{"POST agent-skills",
         R"({"catalog_name":"c","schema_name":"s","name":"k","agent_skill_type":"EXTERNAL","storage_location":"s3://b/k","description":"d","license":"","allowed_tools":["t1","t2"],"metadata":{"k":"v"},"comment":"m"})"}},
       R"(ok {"name":"k"})"},
      {"create with an empty metadata map and a type number that is no member",
       [](auto& c) {
         // Type -1 has no member name, so it goes out as the bare number -1.
         Builder<ops::create_agent_skill> b{c,
                                            {.agent_skill_type = {-1}, .metadata = {{"a", "b"}}}};
         // Setting an empty map drops the earlier {"a","b"} entry, and an empty map is left out of
         // the body entirely.
         return test::outcome(send(set_create_agent_skill_metadata(std::move(b), {})));
       },
       {reply(200, "{}")},
       {{"POST agent-skills", R"({"agent_skill_type":-1})"}},
       "ok {}"},
      {"get without the flag",
       [](auto& c) { return call<ops::get_agent_skill>(c, {.name = "c.s.k"}); },
       {reply(200, R"({"name":"k","allowed_tools":["t"]})")},
       {{"GET agent-skills/c.s.k", std::nullopt}},
       R"(ok {"name":"k","allowed_tools":["t"]})"},
      {"update with empty tools left out",
       [](auto& c) {
         // allowed_tools is left empty and so omitted, while an empty description is sent as "".
         return call<ops::update_agent_skill>(
             c,
             {.name = "c.s.k", .new_name = "j", .description = "", .comment = "m", .owner = "o"});
       },
       {reply(200, R"({"name":"j"})")},
       {{"PATCH agent-skills/c.s.k",
         R"({"name":"c.s.k","new_name":"j","description":"","comment":"m","owner":"o"})"}},
       R"(ok {"name":"j"})"},
      {"update with tools",
       [](auto& c) {
         // Non-empty tools go out as a JSON array. The delete row after this one gets a 204 with
         // an empty body and still yields "ok nothing".
         return call<ops::update_agent_skill>(c, {.name = "c.s.k", .allowed_tools = {"t"}});
       },
       {reply(200, "{}")},
       {{"PATCH agent-skills/c.s.k", R"({"name":"c.s.k","allowed_tools":["t"]})"}},
       "ok {}"},
      {"delete",
       [](auto& c) { return call<ops::delete_agent_skill>(c, {.name = "c.s.k"}); },
       {reply(204, "")},
       {{"DELETE agent-skills/c.s.k", std::nullopt}},
       "ok nothing"},
      {"list for an empty schema name with a limit and the flag false",
       [](auto& c) {
         // The empty schema name is kept in the query as "schema_name=".
         auto b = new_schema_scoped_list_builder<ops::list_agent_skills>(c, "c", "");
         b.request.max_results = 10;
         // Fields set on the builder's request after construction reach the query like any other
         // field. include_browse=false is written out, not omitted.
         b.request.include_browse = false;
         // The second reply's next_page_token is "", and paging stops there just as it does with
         // no token, so exactly two requests are made.
         return test::outcome(collect(pages(std::move(b))));
       },
       {reply(200, R"({"agent_skills":[{"name":"a"}],"next_page_token":"t"})"),
        reply(200, R"({"agent_skills":[{"name":"b"}],"next_page_token":""})")},
       {{"GET agent-skills?catalog_name=c&schema_name=&max_results=10&include_browse=false",
         std::nullopt},
        {"GET "
         "agent-skills?catalog_name=c&schema_name=&max_results=10&page_token=t&include_browse="
         "false",
         std::nullopt}},
       R"(ok list {"name":"a"} {"name":"b"})"},
      {"a page under the wrong items key holds no records",
       [](auto& c) {
         // The reply lists its records under "agentSkills", not "agent_skills". Decoding does not
         // fail on it but finds no records, so the outcome is an empty list.
         return drain<ops::list_agent_skills>(c, {.catalog_name = "c", .schema_name = "s"});
       },
       {reply(200, R"({"agentSkills":[{"name":"a"}]})")},
       {{"GET agent-skills?catalog_name=c&schema_name=s", std::nullopt}},
       "ok list"},
  };
  run_rows(rows);
}

}  // namespace
