// The temporary credential, read from text and from a parsed value, and the
// two readers agreeing on every reply that both accept.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <random>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "uc-proto/json.hpp"
#include "uc-proto/temporary_credential_record.hpp"

namespace {

namespace uc = qb::uc;
using TC = uc::TemporaryCredential;
using Outcome = std::variant<TC, std::string>;

// Builds the expected record for cases that set only the oneof. expiration_time defaults to 0 and
// url to empty, matching what the readers produce when those keys are absent or null.
TC with(uc::TemporaryCredentialCredentials credentials, std::int64_t expiration = 0,
        std::string url = "") {
  return TC{expiration, std::move(url), std::move(credentials)};
}

// Decodes directly from the text. A refusal becomes its message, which carries the " at line L
// column C" suffix that the text reader adds.
Outcome from_text(std::string_view text) {
  auto read = uc::decode_temporary_credential_json(text);
  if (read) return *read;
  return read.error().text();
}

Outcome from_value(std::string_view text) {
  auto tree = qb::json::parse(text);
  if (!tree) return "parse: " + tree.error().text();
  auto read = uc::decode_temporary_credential_from_value(std::move(*tree));
  if (read) return *read;
  EXPECT_FALSE(read.error().position.has_value());
  return read.error().text();
}

// Compares one outcome with its expectation. When a record was wanted but a refusal came back, the
// assertion prints the refusal's text.
void expect(const Outcome& got, const Outcome& want, std::string_view text) {
  if (const TC* record = std::get_if<TC>(&want)) {
    ASSERT_TRUE(std::holds_alternative<TC>(got)) << text << ": " << std::get<std::string>(got);
    EXPECT_TRUE(std::get<TC>(got) == *record) << text;
  } else {
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << text;
    EXPECT_EQ(std::get<std::string>(got), std::get<std::string>(want)) << text;
  }
}

// The token record shared by several cases whose only credential is gcp_oauth_token with
// oauth_token "t".
const uc::GcpOauthToken kGcp{"t"};

// The text reader's rules. A repeated top-level key keeps its last value, and a later null resets
// expiration_time to 0. A quoted decimal reads as an integer. A null oneof member counts as unset
// in either order. Unknown or camelCase keys such as scope, azureAad and sasToken are ignored. Two
// non-null members, or one member given twice, are refused at the second one. A member's type
// error wins over the oneof conflict. aws_temp_credentials also reads from an array by position,
// with missing items defaulted. A repeated key inside a nested record is refused even when its
// first value is null.
TEST(UcTemporaryCredential, ReadFromText) {
  const std::string twice = "multiple oneof fields set for 'credentials'";
  struct Case {
    std::string text;
    Outcome outcome;
  };
  std::vector<Case> cases = {
      {"{}", TC{}},
      {" {} ", TC{}},
      {"[]", "invalid type: sequence, expected struct TemporaryCredential at line 1 column 1"},
      {"null", "invalid type: null, expected struct TemporaryCredential at line 1 column 4"},
      {R"({"url":"a","url":"b"})", TC{.url = "b"}},
      {R"({"expiration_time":5,"expiration_time":null})", TC{}},
      {R"({"expiration_time":"1700"})", TC{.expiration_time = 1700}},
      {R"({"azure_aad":null,"gcp_oauth_token":{"oauth_token":"t"}})", with(kGcp)},
      {R"({"gcp_oauth_token":{"oauth_token":"t"},"azure_aad":null})", with(kGcp)},
      {R"({"gcp_oauth_token":{"oauth_token":"t","scope":["x"]}})", with(kGcp)},
      {R"({"gcp_oauth_token":{},"azure_aad":{}})", twice + " at line 1 column 36"},
      {R"({"azure_aad":{},"azure_aad":{}})", twice + " at line 1 column 30"},
      {R"({"azure_aad":{},"aws_temp_credentials":1})",
       "invalid type: integer `1`, expected struct AwsTemporaryCredentials at line 1 column 40"},
      {R"({"aws_temp_credentials":["k","p","s","t"]})",
       with(uc::AwsTemporaryCredentials{"k", "p", "s", "t"})},
      {R"({"aws_temp_credentials":["k"]})",
       with(uc::AwsTemporaryCredentials{.access_key_id = "k"})},
      {R"({"aws_temp_credentials":["k","p","s","t","u"]})",
       "trailing characters at line 1 column 42"},
      {R"({"aws_temp_credentials":"k"})",
       "invalid type: string \"k\", expected struct AwsTemporaryCredentials at line 1 column 27"},
      {R"({"azure_aad":{"aad_token":null,"aad_token":"a"}})",
       "duplicate field `aad_token` at line 1 column 42"},
      {R"({"azureAad":{"aad_token":"a"}})", TC{}},
      {R"({"azure_user_delegation_sas":{"sasToken":"x"},"r2TempCredentials":null})",
       with(uc::AzureUserDelegationSas{})},
      {R"({"r2_temp_credentials":{"access_key_id":"a","session_token":null}})",
       with(uc::R2TemporaryCredentials{.access_key_id = "a"})},
      {R"({"url":1})", "invalid type: integer `1`, expected a string or null at line 1 column 8"},
      {"{} {}", "trailing characters at line 1 column 4"},
  };
  for (const Case& c : cases) expect(from_text(c.text), c.outcome, c.text);
}

// Rules of the value reader, where they differ from the text reader. Floats and quoted exponents
// such as 1e3 and "1e3" give 1000 when the value is integral. 4503599627370495.0 is accepted while
// 4503599627370496.0 is refused. An integer above the i64 range gets its own message. An over-long
// array is refused as "invalid length". Errors carry no position.
TEST(UcTemporaryCredential, ReadFromParsedValue) {
  // The wording of what an i64 field accepts, shared by the messages of several cases that refuse
  // expiration_time.
  const std::string i64 = "an i64 as a quoted decimal string, integer, float, or null";
  struct Case {
    std::string text;
    Outcome outcome;
  };
  std::vector<Case> cases = {
      {"{}", TC{}},
      {R"({"expiration_time":1000})", TC{.expiration_time = 1000}},
      {R"({"expiration_time":"1000"})", TC{.expiration_time = 1000}},
      {R"({"expiration_time":1e3})", TC{.expiration_time = 1000}},
      {R"({"expiration_time":"1e3"})", TC{.expiration_time = 1000}},
      {R"({"expiration_time":null})", TC{}},
      {R"({"expiration_time":4503599627370495.0})", TC{.expiration_time = 4503599627370495}},
      {R"({"expiration_time":4503599627370496.0})",
       "invalid value: floating point `4503599627370496.0`, expected " + i64},
      {R"({"expiration_time":1.5})", "invalid value: floating point `1.5`, expected " + i64},
      {R"({"expiration_time":"1.5"})", "invalid value: string \"1.5\", expected " + i64},
      {R"({"expiration_time":""})", "invalid value: string \"\", expected " + i64},
      {R"({"expiration_time":true})", "invalid type: boolean `true`, expected " + i64},
      {R"({"expiration_time":[]})", "invalid type: sequence, expected " + i64},
      {R"({"expiration_time":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected an i64 value"},
      {R"({"url":null})", TC{}},
      {R"({"url":2})", "invalid type: integer `2`, expected a string or null"},
      {R"({"azure_aad":null,"gcp_oauth_token":{"oauth_token":"t"}})", with(kGcp)},
      {R"({"azure_aad":{},"gcp_oauth_token":{}})", "multiple oneof fields set for 'credentials'"},
      {R"({"gcp_oauth_token":{},"azure_aad":{}})", "multiple oneof fields set for 'credentials'"},
      {R"({"azure_aad":{},"aws_temp_credentials":5})",
       "invalid type: integer `5`, expected struct AwsTemporaryCredentials"},
      {R"({"azureAad":{"aad_token":"a"}})", TC{}},
      {R"({"aws_temp_credentials":[]})", with(uc::AwsTemporaryCredentials{})},
      {R"({"aws_temp_credentials":["k","p"]})",
       with(uc::AwsTemporaryCredentials{.access_key_id = "k", .access_point = "p"})},
      {R"({"aws_temp_credentials":["a","b","c","d","e"]})",
       "invalid length 5, expected fewer elements in array"},
      {R"({"azure_user_delegation_sas":{"sas_token":null,"sasToken":"x"}})",
       with(uc::AzureUserDelegationSas{})},
      {"[]", "invalid type: sequence, expected struct TemporaryCredential"},
      {R"("x")", "invalid type: string \"x\", expected struct TemporaryCredential"},
      {"null", "invalid type: null, expected struct TemporaryCredential"},
      // A parsed object holds each key once, with its last value.
      {R"({"url":"a","url":"b"})", TC{.url = "b"}},
      {R"({"azure_aad":{"aad_token":"a","aad_token":"b"}})", with(uc::AzureAad{"b"})},
  };
  for (const Case& c : cases) expect(from_value(c.text), c.outcome, c.text);
}

// Replies built from the record's own pieces, well and badly formed.
class ReplyMaker {
 public:
  // A fixed seed makes mt19937 yield the same sequence of replies on every run, so a failing input
  // can be reproduced.
  explicit ReplyMaker(unsigned seed) : rng_(seed) {}

  // About one reply in twenty is a non-object or broken text. The rest are objects of zero to four
  // members, with keys drawn from the record's own fields plus the camelCase key azureAad and the
  // unknown key extra.
  std::string reply() {
    if (pick(20) == 0) return pick_of({"[]", "null", "\"x\"", "1", "{", "{}}"});
    std::string out = "{";
    // pick(5) yields 0 to 4. A drawn key that repeats is skipped, so an object may end up with
    // fewer members than drawn.
    int members = static_cast<int>(pick(5));
    std::vector<std::string> used;
    for (int i = 0; i < members; ++i) {
      std::string key = pick_of({"expiration_time", "url", "azure_user_delegation_sas",
                                 "azure_aad", "aws_temp_credentials", "gcp_oauth_token",
                                 "r2_temp_credentials", "azureAad", "extra"});
      // A repeated key differs by design between the two readers (the parsed
      // object keeps the last value only); the readers must agree otherwise.
      if (std::find(used.begin(), used.end(), key) != used.end()) continue;
      used.push_back(key);
      // After "{" the size is 1, so a comma is written only before the second and later members.
      if (out.size() > 1) out += ",";
      out += "\"" + key + "\":" + value_for(key);
    }
    return out + "}";
  }

 private:
  // Uniform over [0, n-1]. Every caller passes n of at least 1, since n - 1 on a zero size_t would
  // wrap to the largest value.
  std::size_t pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(
      rng_); }
  std::string pick_of(std::initializer_list<const char*> options) {
    return *(options.begin() + pick(options.size()));
  }
  // The values chosen to reach each reader's edges: null, an empty string, a string with an
  // escape, quoted numbers, a negative number, an integral and a fractional float, a float too
  // large for i64, a boolean, empty containers, and 9223372036854775808, which is one past the i64
  // maximum.
  std::string scalar() {
    return pick_of({"null", "\"\"", "\"a\\u00e9\"", "\"12\"", "\"1e3\"", "7", "-3", "1.0", "1.5",
                    "1e30", "true", "[]", "{}", "9223372036854775808"});
  }
  // Half the time this builds an array of zero to five scalars, which exercises the positional
  // form and its length limit. Otherwise it builds an object of up to three distinct keys, taken
  // from the credential records' field names plus unknown keys.
  std::string kind_record() {
    std::string out;
    if (pick(2) == 0) {
      out = "[";
      std::size_t n = pick(6);
      for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + scalar();
      return out + "]";
    }
    out = "{";
    std::vector<std::string> used;
    std::size_t n = pick(4);
    for (std::size_t i = 0; i < n; ++i) {
      std::string key =
          pick_of({"sas_token", "aad_token", "access_key_id", "access_point", "secret_access_key",
                   "session_token", "oauth_token", "x", "sasToken"});
      if (std::find(used.begin(), used.end(), key) != used.end()) continue;
      used.push_back(key);
      // used already holds the current key, so a size above 1 means a member was written before
      // and a comma is needed.
      out += used.size() > 1 ? "," : "";
      out += "\"" + key + "\":" + scalar();
    }
    return out + "}";
  }
  std::string value_for(const std::string& key) {
    // These keys hold scalars in the record. For the oneof keys, one time in four a scalar is
    // written instead of a record, to reach the "expected struct" refusal.
    if (key == "expiration_time" || key == "url" || key == "extra") return scalar();
    return pick(4) == 0 ? scalar() : kind_record();
  }

  std::mt19937 rng_;
};

// Sends 20000 generated replies through both readers. Records accepted by both must be equal, and
// refusals must match in text apart from the known differences.
TEST(UcTemporaryCredential, TextAndValueReadersAgree) {
  ReplyMaker maker(12345);
  int both = 0;
  for (int i = 0; i < 20000; ++i) {
    std::string text = maker.reply();
    Outcome a = from_text(text);
    Outcome b = from_value(text);
    if (std::holds_alternative<TC>(a) && std::holds_alternative<TC>(b)) {
      ++both;
      EXPECT_TRUE(std::get<TC>(a) == std::get<TC>(b)) << text;
    } else {
      // Both refuse, with the same message, the text reader adding its
      // position; only an over-long array form is worded apart.
      ASSERT_FALSE(std::holds_alternative<TC>(a) || std::holds_alternative<TC>(b)) << text;
      const std::string& ta = std::get<std::string>(a);
      const std::string& tb = std::get<std::string>(b);
      // An array longer than the record is worded apart by the two readers: the value reader says
      // "invalid length ...", the text reader "trailing characters ...".
      if (tb.starts_with("invalid length")) {
        EXPECT_TRUE(ta.starts_with("trailing characters")) << text << "\n" << ta;
      } else if (!tb.starts_with("parse: ")) {
        // The text reader's message must be the value reader's message followed by " at line ",
        // that is, the same refusal plus its position.
        EXPECT_TRUE(ta.starts_with(tb + " at line ")) << text << "\n" << ta << "\n" << tb;
      }
    }
  }
  // At least 2000 of the 20000 replies must be accepted by both readers, so the equality check
  // compares real records rather than only refusals.
  EXPECT_GT(both, 2000);
}

}  // namespace
