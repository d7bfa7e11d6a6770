// Temporary credential vending: the two requests of each flow, the ids and
// URLs handed back, the location filled into an empty `url`, and each
// flow's refusals.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client_fixture.hpp"

namespace {

using namespace qb;
using namespace qb::uc;
using test::ClientTest;
using test::RecordedRequest;
using test::reply;

// The id of the table and volume lookups, as it reads back once parsed: hyphenated and lower case.
// The lookup replies give the same id in other forms.
constexpr std::string_view kId = "0e4a5b6c-7d8e-4f90-a1b2-c3d4e5f6a7b8";

// Adds to ClientTest a way to see what the server received, in a form that can be compared as a
// whole.
class VendingTest : public ClientTest {
 protected:
  // Method and target of each request, and the body of the last.
  std::vector<std::string> lines() {
    // Each line has the form "METHOD target" and then the body, with the body left off when it is
    // empty, so GET lines have no trailing space. For example, "GET tables/t?..." or "POST
    // temporary-table-credentials {...}".
    std::vector<std::string> out;
    for (const RecordedRequest& r : server().requests()) {
      out.push_back(r.method + " " + relative(r) + (r.body.empty() ? "" : " " + r.body));
    }
    return out;
  }
};

// The table flow sends two requests: a GET for the table, then a POST for the credential. The id
// is read from the GET's reply and copied into the POST as written.
TEST_F(VendingTest, TableFlowLooksUpThenAsksByTheIdAsGiven) {
  // The lookup gives the id in upper case and a storage location. The credential reply has an
  // empty `url`, so the storage location must take its place.
  server().script("[" +
                  reply(200, R"({"table_id":"0E4A5B6C-7D8E-4F90-A1B2-C3D4E5F6A7B8",)"
                             R"("storage_location":"s3://bucket/orders"})") +
                  "," + reply(200, R"({"url":"","azure_aad":{"aad_token":"t"}})") + "]");
  auto vended = vend_temporary_table_credential(handle(), "main.sales.orders", Access::Read);
  ASSERT_TRUE(vended) << vended.error().text();
  EXPECT_EQ(vended->first.url, "s3://bucket/orders");
  // The returned id is parsed, so it prints in the hyphenated lower-case form even though the
  // reply gave it in upper case.
  EXPECT_EQ(text::uuid_text(vended->second), kId);
  // The POST body keeps the upper-case id exactly as the lookup gave it, not the parsed form.
  // Access::Read is sent as "READ".
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          "GET tables/main.sales.orders?include_delta_metadata=false&include_browse=false&"
          "include_manifest_capabilities=false",
          R"(POST temporary-table-credentials {"table_id":"0E4A5B6C-7D8E-4F90-A1B2-C3D4E5F6A7B8","operation":"READ"})"}));
}

// The id comes in four forms: 32 bare hex digits, hyphenated upper case, braced, and with a
// urn:uuid: prefix. Each one parses to kId, and each is echoed untouched in the credential
// request.
TEST_F(VendingTest, EveryUuidFormIsAcceptedAndReturnedHyphenatedLowerCase) {
  const std::string forms[] = {
      "0e4a5b6c7d8e4f90a1b2c3d4e5f6a7b8",
      "0E4A5B6C-7D8E-4F90-A1B2-C3D4E5F6A7B8",
      "{0e4a5b6c-7d8e-4f90-a1b2-c3d4e5f6a7b8}",
      "urn:uuid:0e4a5b6c-7d8e-4f90-a1b2-c3d4e5f6a7b8",
  };
  for (const std::string& id : forms) {
    SCOPED_TRACE(id);
    // Clearing before each form keeps both the script and the recorded requests to this pass only,
    // so lines().at(1) is this pass's POST.
    server().clear();
    // The credential reply's `url` is not empty, so it is kept even though the lookup gave no
    // storage location.
    server().script("[" + reply(200, R"({"table_id":")" + id + R"("})") + "," +
                    reply(200, R"({"url":"kept"})") + "]");
    auto vended = vend_temporary_table_credential(handle(), "t", Access::ReadWrite);
    ASSERT_TRUE(vended) << vended.error().text();
    EXPECT_EQ(text::uuid_text(vended->second), kId);
    EXPECT_EQ(vended->first.url, "kept");
    // For tables, Access::ReadWrite is sent as "READ_WRITE".
    EXPECT_EQ(lines().at(1), R"(POST temporary-table-credentials {"table_id":")" + id +
                                 R"(","operation":"READ_WRITE"})");
  }
}

// A lookup whose id fails to parse ends the flow, and the credential request is never sent. A
// missing id or a null id reads as length 0. In "xyz", the first character fails at position 1.
TEST_F(VendingTest, IdsThatAreNotUuidsStopBeforeTheCredentialRequest) {
  // `volume` chooses the volume flow over the table flow. `text` is the exact error text expected.
  struct Case {
    std::string lookup_reply;
    bool volume;
    std::string text;
  };
  const Case cases[] = {
      {"{}", false, "Common Error: Invalid identifier: invalid length: found 0"},
      {R"({"table_id":"xyz"})", false,
       "Common Error: Invalid identifier: invalid character: found `x` at 1"},
      {R"({"volume_id":null})", true, "Common Error: Invalid identifier: invalid length: found 0"},
  };
  for (const Case& c : cases) {
    server().clear();
    server().script("[" + reply(200, c.lookup_reply) + "]");
    // Both results are mapped to the same int, so the two branches of the conditional share one
    // type whatever each flow returns on success.
    auto result =
        c.volume
            ? vend_temporary_volume_credential(handle(), "v", Access::Read).transform([](auto&&) {
                return 0;
              })
            : vend_temporary_table_credential(handle(), "t", Access::Read).transform([](auto&&) {
                return 0;
              });
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().text(), c.text);
    // Only the lookup reached the server.
    EXPECT_EQ(server().requests().size(), 1u);
  }
}

// In the volume flow, a null `url` is filled from the lookup's storage location, just like an
// empty one. A null azure_aad leaves the credential variant at its first alternative. For volumes,
// Access::ReadWrite is sent as "WRITE_VOLUME".
TEST_F(VendingTest, VolumeFlow) {
  server().script("[" +
                  reply(200, std::string(R"({"volume_id":")") + std::string(kId) +
                                 R"(","storage_location":"s3://v"})") +
                  "," + reply(200, R"({"url":null,"azure_aad":null})") + "]");
  auto vended = vend_temporary_volume_credential(handle(), "main.raw.files", Access::ReadWrite);
  ASSERT_TRUE(vended) << vended.error().text();
  EXPECT_EQ(vended->first.url, "s3://v");
  EXPECT_EQ(vended->first.credentials.index(), 0u);
  // The volume lookup carries only include_browse=false, unlike the three flags of the table
  // lookup.
  EXPECT_EQ(lines(), (std::vector<std::string>{
                         "GET volumes/main.raw.files?include_browse=false",
                         std::string(R"(POST temporary-volume-credentials {"volume_id":")") +
                             std::string(kId) + R"(","operation":"WRITE_VOLUME"})"}));
}

// The path flow sends a single POST and no lookup. The URL is normalised before it is sent and
// before it is returned.
TEST_F(VendingTest, PathFlowSendsTheNormalisedUrlAndRefusesRelativeText) {
  server().script("[" + reply(200, R"({"url":""})") + "]");
  // A dry_run of true is written as "dry_run":true. With std::nullopt, the member is left out of
  // the body altogether, as the second request shows.
  auto vended =
      vend_temporary_path_credential(handle(), "s3://bucket/dir/file", PathAccess::Read, true);
  ASSERT_TRUE(vended) << vended.error().text();
  EXPECT_EQ(vended->second.href(), "s3://bucket/dir/file");
  EXPECT_EQ(vended->first.url, "");  // the path flow never fills it
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          R"(POST temporary-path-credentials {"url":"s3://bucket/dir/file","operation":"PATH_READ","dry_run":true})"}));

  server().clear();
  server().script("[" + reply(200, "{}") + "]");
  ASSERT_TRUE(vend_temporary_path_credential(handle(), "HTTPS://Host/a/../b",
                                             PathAccess::CreateTable, std::nullopt));
  EXPECT_EQ(
      lines(),
      (std::vector<std::string>{
          R"(POST temporary-path-credentials {"url":"https://host/b","operation":"PATH_CREATE_TABLE"})"}));

  server().clear();
  // Relative text and a file: URL are refused as RequestError before anything is sent. The check
  // after the loop confirms that no request was recorded.
  for (std::string_view bad : {"dir/file", "file:///tmp/x"}) {
    auto refused = vend_temporary_path_credential(handle(), bad, PathAccess::Read, std::nullopt);
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().get_if<UcClientError::RequestError>(), nullptr)
        << refused.error().debug_text();
  }
  EXPECT_TRUE(server().requests().empty());
}

// The model version lookup only supplies a storage location. A 404 or a body that is not JSON does
// not stop the POST, and `url` then stays empty. The name is split on dots into catalog, schema
// and model.
TEST_F(VendingTest, ModelVersionFlowPostsEvenWhenTheLookupFails) {
  struct Case {
    std::string name;
    std::int64_t version;
    std::string lookup;
    std::vector<std::string> lines;
    std::string url;
  };
  // In the third case, the empty middle part of "a..c" drops schema_name from the body and version
  // 0 drops "version". Version 3 is written as the string "3". The lookup's storage location fills
  // the empty `url`.
  const Case cases[] = {
      {"a.b.c",
       3,
       reply(404, "gone"),
       {"GET models/a.b.c/versions/3",
        R"(POST temporary-model-version-credentials {"catalog_name":"a","schema_name":"b","model_name":"c","version":"3","operation":"READ_MODEL_VERSION"})"},
       ""},
      {"a.b.c",
       3,
       reply(200, "not json"),
       {"GET models/a.b.c/versions/3",
        R"(POST temporary-model-version-credentials {"catalog_name":"a","schema_name":"b","model_name":"c","version":"3","operation":"READ_MODEL_VERSION"})"},
       ""},
      {"a..c",
       0,
       reply(200, R"({"storage_location":"s3://m"})"),
       {"GET models/a..c/versions/0",
        R"(POST temporary-model-version-credentials {"catalog_name":"a","model_name":"c","operation":"READ_MODEL_VERSION"})"},
       "s3://m"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server().clear();
    // The credential reply is the same for every case, with an empty `url`. Only the lookup reply
    // changes.
    server().script("[" + c.lookup + "," + reply(200, R"({"url":""})") + "]");
    auto vended =
        vend_temporary_model_version_credential(handle(), c.name, c.version, Access::Read);
    ASSERT_TRUE(vended) << vended.error().text();
    EXPECT_EQ(vended->url, c.url);
    EXPECT_EQ(lines(), c.lines);
  }
  server().clear();
  // Names with two, four or one part are refused with Invalid Argument before any request is made.
  for (std::string_view bad : {"a.b", "a.b.c.d", "abc"}) {
    auto refused = vend_temporary_model_version_credential(handle(), bad, 1, Access::Read);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().text(),
              "Common Error: Invalid Argument: full_name must be a three-level "
              "catalog.schema.model name");
  }
  EXPECT_TRUE(server().requests().empty());
}

// Errors are read differently depending on which request fails. For the credential request, the
// error_code in the body picks the error. For the lookup, the HTTP status picks it, and the body
// is only quoted.
TEST_F(VendingTest, CredentialRefusalsAreReadByTheirBodyLookupsByStatus) {
  const std::string refusal = R"({"error_code":"INVALID_PARAMETER_VALUE","message":"m"})";
  // The credential request refused: the body's code decides.
  server().script("[" + reply(200, std::string(R"({"table_id":")") + std::string(kId) + "\"}") +
                  "," + reply(400, refusal) + "]");
  auto refused = vend_temporary_table_credential(handle(), "t", Access::Read);
  ASSERT_FALSE(refused);
  // INVALID_PARAMETER_VALUE becomes "Invalid parameter", followed by the body's message.
  EXPECT_EQ(refused.error().text(), "API error: Invalid parameter: m");
  // A credential request whose server errors used up the retries: the last
  // reply's body decides too.
  server().clear();
  const std::string boom = R"({"error_code":"INTERNAL_ERROR","message":"boom"})";
  server().script("[" + reply(200, std::string(R"({"table_id":")") + std::string(kId) + "\"}") +
                  "," + reply(500, boom) + "," + reply(500, boom) + "]");
  auto exhausted = vend_temporary_table_credential(handle(), "t", Access::Read);
  ASSERT_FALSE(exhausted);
  EXPECT_EQ(exhausted.error().text(), "API error: Internal server error: boom");
  // One lookup and two credential attempts. The second 500 ends the flow, and its body gives
  // "Internal server error: boom".
  EXPECT_EQ(server().requests().size(), 3u);
  // The lookup refused: by status, as on every other operation.
  server().clear();
  server().script("[" + reply(400, refusal) + "]");
  auto lookup = vend_temporary_table_credential(handle(), "t", Access::Read);
  ASSERT_FALSE(lookup);
  // The lookup error carries the status line and the raw refusal body, not its parsed message.
  EXPECT_EQ(lookup.error().text(),
            "Client Error: Generic error: Client error with status 400 Bad Request: " + refusal);
  // A credential reply that is not an object.
  server().clear();
  server().script("[" + reply(200, std::string(R"({"table_id":")") + std::string(kId) + "\"}") +
                  "," + reply(200, "[]") + "]");
  auto malformed = vend_temporary_table_credential(handle(), "t", Access::Read);
  ASSERT_FALSE(malformed);
  // A credential reply that is a JSON array rather than an object is reported as
  // MalformedResponse.
  EXPECT_NE(malformed.error().get_if<UcClientError::MalformedResponse>(), nullptr)
      << malformed.error().debug_text();
}

// Operation names are matched without regard to case. "write" is accepted for volumes and model
// versions but refused for tables, and "create_table" is accepted only by the path parser. Every
// refusal echoes the input exactly as given.
TEST(VendingAccess, OperationTexts) {
  EXPECT_EQ(parse_access("READ", VendTarget::Table), Access::Read);
  EXPECT_EQ(parse_access("Read_Write", VendTarget::Table), Access::ReadWrite);
  EXPECT_EQ(parse_access("write", VendTarget::Volume), Access::ReadWrite);
  EXPECT_EQ(parse_access("WRITE", VendTarget::ModelVersion), Access::ReadWrite);
  EXPECT_EQ(parse_access("write", VendTarget::Table).error(),
            "Invalid operation: write. Must be 'read' or 'read_write'");
  EXPECT_EQ(parse_access("create_table", VendTarget::Volume).error(),
            "Invalid operation: create_table. Must be 'read' or 'read_write'");
  EXPECT_EQ(parse_path_access("Create_Table"), PathAccess::CreateTable);
  EXPECT_EQ(parse_path_access("read_write"), PathAccess::ReadWrite);
  EXPECT_EQ(parse_path_access("WRITE").error(),
            "Invalid operation: WRITE. Must be 'read', 'read_write', or 'create_table'");
}

}  // namespace
