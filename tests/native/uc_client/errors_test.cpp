// Error replies read by parse_api_error_body, the conversions from the
// transport's failures, and the texts and debug forms users see.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

#include "http/error_body.hpp"
#include "uc-client/error.hpp"

namespace {

using namespace qb;
using uc::UcApiError;
using uc::UcClientError;

TEST(ParseApiErrorBody, ReadsCodeAndMessageOrKeepsTheBody) {
  struct Case {
    std::uint16_t status;
    std::optional<std::string_view> body;
    std::string text;
  };
  // In the readable bodies, the code may sit under "error_code" or "errorCode", and whitespace
  // around the object is allowed. Other fields such as "details" are skipped whatever they nest,
  // and a two-element array [code, message] also counts. Each known code gets its fixed phrase,
  // and an empty message is kept as it is.
  const Case cases[] = {
      {404, R"({"error_code":"RESOURCE_NOT_FOUND","message":"no such catalog"})",
       "API error: Resource not found: no such catalog"},
      {403, R"( {"errorCode":"PERMISSION_DENIED","message":"m"} )",
       "API error: Permission denied: m"},
      {400, R"({"details":[{"a":[1,{"b":null}]}],"message":"x","error_code":"INTERNAL_ERROR"})",
       "API error: Internal server error: x"},
      {503, R"(["TEMPORARILY_UNAVAILABLE","busy"])", "API error: Temporarily unavailable: busy"},
      {429, R"({"error_code":"REQUEST_LIMIT_EXCEEDED","message":""})",
       "API error: Request limit exceeded: "},
      {400, R"({"error_code":"INVALID_PARAMETER_VALUE","message":"bad"})",
       "API error: Invalid parameter: bad"},
      {401, R"({"error_code":"UNAUTHENTICATED","message":"who"})",
       "API error: Unauthenticated: who"},
      {409, R"({"error_code":"RESOURCE_ALREADY_EXISTS","message":"dup"})",
       "API error: Resource already exists: dup"},
      // Codes compare exactly; an unknown one keeps status and code.
      {404, R"({"error_code":"resource_not_found","message":"m"})",
       "API error: API error 404: [resource_not_found] m"},
      {500, R"({"error_code":"","message":"m"})", "API error: API error 500: [] m"},
      // Everything unreadable: Other with an empty code and the body itself.
      {400, R"({"error_code":"A","errorCode":"B","message":"m"})",
       R"(API error: API error 400: [] {"error_code":"A","errorCode":"B","message":"m"})"},
      {400, R"({"error_code":"A","error_code":"B","message":"m"})",
       R"(API error: API error 400: [] {"error_code":"A","error_code":"B","message":"m"})"},
      {400, R"(["TEMPORARILY_UNAVAILABLE"])",
       R"(API error: API error 400: [] ["TEMPORARILY_UNAVAILABLE"])"},
      {400, R"(["A","b","c"])", R"(API error: API error 400: [] ["A","b","c"])"},
      {400, R"({"error_code":"INTERNAL_ERROR"})",
       R"(API error: API error 400: [] {"error_code":"INTERNAL_ERROR"})"},
      {400, R"({"error_code":"INTERNAL_ERROR","message":"m"} x)",
       R"(API error: API error 400: [] {"error_code":"INTERNAL_ERROR","message":"m"} x)"},
      {400, R"({"error_code":1,"message":"m"})",
       R"(API error: API error 400: [] {"error_code":1,"message":"m"})"},
      {400, R"({"error_code":null,"message":"m"})",
       R"(API error: API error 400: [] {"error_code":null,"message":"m"})"},
      {400, "\"INTERNAL_ERROR\"", "API error: API error 400: [] \"INTERNAL_ERROR\""},
      {502, "bad \xff gateway", "API error: API error 502: [] bad \xEF\xBF\xBD gateway"},
      {404, "", "API error: API error 404: [] "},
      {404, std::nullopt, "API error: API error 404: [] "},
  };
  for (const Case& c : cases) {
    UcClientError e = uc::parse_api_error_body(c.status, c.body);
    // Every case, readable or not, comes back as the Api variant: a body that cannot be read never
    // turns into another kind of error.
    ASSERT_NE(e.get_if<UcClientError::Api>(), nullptr);
    // In the unreadable texts the body is kept whole, except that the byte 0xFF, which is not
    // UTF-8, is written as U+FFFD. An absent body prints exactly like an empty one.
    EXPECT_EQ(e.text(), c.text) << c.body.value_or("<none>");
  }
}

// Builds an HttpError of the given kind whose source is a RetryError::Client holding the status
// and body, shared through a pointer to const.
http::HttpError http_error(http::HttpError::Kind kind, std::uint16_t status, std::string body) {
  return http::HttpError::with_source(
      kind, std::make_shared<const http::RetryError>(http::RetryError::Client{status, body}));
}

// Only NotFound, AlreadyExists, PermissionDenied and Unauthenticated become Api variants, each
// with its own lead phrase. Precondition, NotModified and Generic stay wrapped as ClientError.
TEST(UcErrorFromHttpError, FourKindsBecomeApiErrorsTheRestStayClientErrors) {
  using K = http::HttpError::Kind;
  struct Case {
    K kind;
    std::uint16_t status;
    std::string debug_head;  // the converted error's debug text starts so
  };
  const Case cases[] = {
      {K::NotFound, 404, "Api(NotFound(\"Object not found: Client error with status 404"},
      {K::AlreadyExists, 409,
       "Api(AlreadyExists(\"Object at location already exists: Client error with status 409"},
      {K::PermissionDenied, 403,
       "Api(PermissionDenied(\"The operation lacked the necessary privileges to complete: "},
      {K::Unauthenticated, 401,
       "Api(Unauthenticated(\"The operation lacked valid authentication credentials: "},
      {K::Precondition, 412, "ClientError { source: Precondition"},
      {K::NotModified, 304, "ClientError { source: NotModified"},
      {K::Generic, 400, "ClientError { source: Generic"},
  };
  for (const Case& c : cases) {
    http::HttpError source = http_error(c.kind, c.status, "the body");
    // The source text is taken before the move, since source is consumed by the conversion.
    const std::string source_text = source.text();
    UcClientError e = uc::uc_error_from_http_error(std::move(source));
    EXPECT_TRUE(e.debug_text().starts_with(c.debug_head)) << e.debug_text();
    // Either way, the converted text ends with the source's own text, so the body "the body" is
    // never lost.
    EXPECT_TRUE(e.text().ends_with(source_text)) << e.text();
    EXPECT_NE(e.text().find("the body"), std::string::npos);
  }
}

TEST(UcErrorFromRetryError, RefusalsAreReadByTheirBodyOthersByStatus) {
  using R = http::RetryError;
  // Wraps a RetryError value in UnmappedSendError and converts it.
  auto unmapped = [](R::Value v) {
    return uc::uc_error_from_retry_error(http::UnmappedSendError(R(std::move(v))));
  };

  // A refusal with a body: the service's code decides the kind.
  EXPECT_EQ(
      unmapped(R::Client{400, R"({"error_code":"INVALID_PARAMETER_VALUE","message":"m"})"}).text(),
      "API error: Invalid parameter: m");
  // A refusal without a body still becomes Other with its status and an empty code and message.
  EXPECT_EQ(unmapped(R::Client{503, std::nullopt}).text(), "API error: API error 503: [] ");
  // Retries exhausted on a status: the last reply's body decides; without
  // one, Other with that status, nothing else.
  auto exhausted_after = [&](std::optional<std::string> body) {
    // The exhausted retry ends in a status error from the last reply. Its status 503 and its body
    // are what the conversion reads, not the attempt counts or the durations.
    return unmapped(R::RetriesExhausted{
        3, 3, std::chrono::seconds(1), std::chrono::seconds(2),
        http::ClientError::status("http://127.0.0.1:1/x", 503, std::move(body))});
  };
  EXPECT_EQ(exhausted_after(R"({"error_code":"TEMPORARILY_UNAVAILABLE","message":"busy"})").text(),
            "API error: Temporarily unavailable: busy");
  // A body that is not an error reply is kept as the message under Other, with an empty code.
  EXPECT_EQ(exhausted_after("down").text(), "API error: API error 503: [] down");
  EXPECT_EQ(exhausted_after(std::nullopt).debug_text(),
            R"(Api(Other { status: 503, error_code: "", message: "" }))");
  // Without a status: classified, a client error.
  auto redirect = unmapped(R::BareRedirect{});
  // A bare redirect carries no status, so it is classified by kind, lands on Generic and stays a
  // ClientError.
  ASSERT_NE(redirect.get_if<UcClientError::ClientError>(), nullptr);
  EXPECT_EQ(redirect.get_if<UcClientError::ClientError>()->source.kind(),
            http::HttpError::Kind::Generic);
  // The signer's refusal stays what it is.
  auto signer = uc::uc_error_from_retry_error(http::UnmappedSendError(
      http::HttpError::refused(http::ClientError::invalid_header_value("authorization"))));
  // A request refused before it was sent, here for an invalid authorization header value, is not
  // reinterpreted as an API error.
  ASSERT_NE(signer.get_if<UcClientError::ClientError>(), nullptr);
  EXPECT_TRUE(signer.text().starts_with("Client Error: ")) << signer.text();
}

TEST(UcErrorFromRetryError, ABodyCutForItsTextIsStillReadWholeByItsCode) {
  using R = http::RetryError;
  // kLimit is how many bytes of a body its text keeps before error_body_text cuts it.
  constexpr std::size_t kLimit = http::kErrorBodyTextLimit;
  // Returns the body's cut text together with a shared copy of the whole body, the pair that the
  // retry error carries.
  auto cut = [](const std::string& body) {
    return std::pair{http::error_body_text(std::string_view(body)),
                     std::make_shared<const std::string>(body)};
  };
  // These texts run past kLimit, so the sizes are compared first and a mismatch prints only the
  // head and tail.
  auto expect_text = [](const UcClientError& e, const std::string& expected) {
    const std::string text = e.text();
    EXPECT_EQ(text.size(), expected.size());
    EXPECT_TRUE(text == expected) << text.substr(0, 80) << " ... " << text.substr(text.size() - 40);
  };
  // The code is read from the whole body; the message keeps what a text keeps.
  const auto [text, whole] = cut(R"({"error_code":"TEMPORARILY_UNAVAILABLE","message":")" +
                                 std::string(kLimit + 10, 'm') + R"("})");
  // The message holds kLimit + 10 bytes, so its text keeps kLimit of them and counts the other 10.
  // The body's cut text stops inside the message and is not readable JSON, so the code can only
  // come from the whole copy.
  const std::string api_text =
      "API error: Temporarily unavailable: " + std::string(kLimit, 'm') + "... (10 more bytes)";
  auto unmapped = [](R retry) {
    return uc::uc_error_from_retry_error(http::UnmappedSendError(std::move(retry)));
  };
  // The RetryError is built from the cut text, with the whole body attached beside it.
  expect_text(unmapped(R(R::Client{400, text}, whole)), api_text);
  auto exhausted = [&](std::optional<std::string> body, std::shared_ptr<const std::string> all) {
    return R(R::RetriesExhausted{10, 10, std::chrono::seconds(1), std::chrono::seconds(180),
                                 http::ClientError::status("http://127.0.0.1:1/x", 503, body)},
             all);
  };
  // Classifying by status first and then converting the HttpError gives the same text as the
  // direct conversion.
  expect_text(
      uc::uc_error_from_http_error(http::classify_request_error_by_status(exhausted(text, whole))),
      api_text);
  // A cut body that is no error reply: its cut text.
  const auto [junk_text, junk] = cut(std::string(kLimit + 1, 'x'));
  // A body of kLimit + 1 bytes of "x" is not an error reply, so Other keeps its cut text: kLimit
  // bytes followed by "... (1 more byte)", singular for one.
  expect_text(unmapped(exhausted(junk_text, junk)),
              "API error: API error 503: [] " + std::string(kLimit, 'x') + "... (1 more byte)");
}

// Covers each UcClientError variant in its one-line text and in its compact debug form; the debug
// form escapes quotes inside strings.
TEST(UcClientErrorText, EveryVariantInBothDebugForms) {
  struct Case {
    UcClientError error;
    std::string text;
    std::string debug;
  };
  const Case cases[] = {
      {{UcClientError::Api{{UcApiError::Other{404, "X", "m"}}}},
       "API error: API error 404: [X] m",
       R"(Api(Other { status: 404, error_code: "X", message: "m" }))"},
      {{UcClientError::Api{{UcApiError::NotFound{"say \"hi\""}}}},
       "API error: Resource not found: say \"hi\"",
       R"(Api(NotFound("say \"hi\"")))"},
      {{UcClientError::Common{{uc::UcProtoError::InvalidArgument{"three"}}}},
       "Common Error: Invalid Argument: three",
       R"(Common { source: InvalidArgument("three") })"},
      {{UcClientError::Common{{uc::UcProtoError::NotFound{}}}},
       "Common Error: Entity not found.",
       "Common { source: NotFound }"},
      {{UcClientError::MalformedResponse{{"expected value", json::Position{1, 2}}}},
       "Malformed response: expected value at line 1 column 2",
       R"(MalformedResponse { source: Error("expected value", line: 1, column: 2) })"},
      {{UcClientError::MalformedUrl{{url::UrlErrorKind::RelativeUrlWithoutBase}}},
       "Malformed url: relative URL without a base",
       "MalformedUrl { source: RelativeUrlWithoutBase }"},
      {{UcClientError::Generic{"g"}}, "Generic error: g", R"(Generic("g"))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error.text(), c.text);
    EXPECT_EQ(c.error.debug_text(), c.debug);
  }
}

// Pretty debug puts each field on its own line and indents four spaces per level. It ends every
// field with a comma, nested closings included.
TEST(UcClientErrorText, PrettyDebugPutsEachFieldOnItsOwnLine) {
  UcClientError other{UcClientError::Api{{UcApiError::Other{409, "C", "m"}}}};
  EXPECT_EQ(other.debug_text(true),
            "Api(\n"
            "    Other {\n"
            "        status: 409,\n"
            "        error_code: \"C\",\n"
            "        message: \"m\",\n"
            "    },\n"
            ")");
  UcClientError common{UcClientError::Common{{uc::UcProtoError::Conflict{}}}};
  // A source with no fields prints as its bare name.
  EXPECT_EQ(common.debug_text(true), "Common {\n    source: Conflict,\n}");
}

// The commas, braces, parentheses and brackets inside the body do not split it: both forms print
// it as one quoted string.
TEST(UcClientErrorText, PrettyDebugLaysOutTheTransportsNestedErrorsToo) {
  // The body holds every character the layout reacts to: it stays one string.
  UcClientError refused{UcClientError::ClientError{
      http_error(http::HttpError::Kind::Generic, 400, "a, b { c } (d) [e]")}};
  EXPECT_EQ(refused.debug_text(),
            R"(ClientError { source: Generic { source: Client { status: 400, )"
            R"(body: Some("a, b { c } (d) [e]") } } })");
  // In the pretty form, Some( opens its own level, holding the string on one line with a trailing
  // comma.
  EXPECT_EQ(refused.debug_text(true),
            "ClientError {\n"
            "    source: Generic {\n"
            "        source: Client {\n"
            "            status: 400,\n"
            "            body: Some(\n"
            "                \"a, b { c } (d) [e]\",\n"
            "            ),\n"
            "        },\n"
            "    },\n"
            "}");
  UcClientError bare{UcClientError::ClientError{
      http::HttpError::with_source(http::HttpError::Kind::Generic,
                                   std::make_shared<const http::RetryError>(
                                       http::RetryError::Client{304, std::nullopt}))}};
  // An absent body prints as None, with no parentheses.
  EXPECT_EQ(bare.debug_text(true),
            "ClientError {\n"
            "    source: Generic {\n"
            "        source: Client {\n"
            "            status: 304,\n"
            "            body: None,\n"
            "        },\n"
            "    },\n"
            "}");
}

}  // namespace
