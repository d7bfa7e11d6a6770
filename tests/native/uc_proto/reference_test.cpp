// Catalog and storage URLs turned into references, and every refusal's text.
#include "uc-proto/reference.hpp"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

namespace uc = qb::uc;
using Vol = uc::UcReference::Volume;
using Tab = uc::UcReference::Table;

// A Path is given by its serialized text.
struct PathText {
  std::string href;
};
using Want = std::variant<Vol, Tab, PathText, std::string>;

// The Want alternative a case carries chooses the check. A std::string means a refusal whose full
// text must match exactly; Vol, Tab or PathText means a success of that reference kind with those
// fields.
TEST(UcReference, EveryFormAndRefusal) {
  const std::string kinds =
      "unknown securable kind `{}`; expected `Volumes` or `Tables` (case-insensitive)";
  struct Case {
    std::string text;
    Want want;
  };
  // The cases trace the parser's rules. The uc scheme and the Volumes/Tables kind match in any
  // case, but names keep theirs. Empty segments from repeated slashes are dropped. uc drops a
  // query and fragment, while vol+dbfs keeps "?x=1" in the sub-path. Names are percent-decoded and
  // must decode to valid UTF-8, but a volume's sub-path stays encoded. A lone "%" or "+" stays
  // literal. vol+dbfs is accepted only in lower case and only for Volumes. Other schemes such as
  // s3, http and file become a Path, and ftp is refused.
  std::vector<Case> cases = {
      {"uc:///Volumes/main/raw/files/2024/a.csv", Vol{"main", "raw", "files", "2024/a.csv"}},
      {"uc:///volumes/main/raw/files", Vol{"main", "raw", "files", ""}},
      {"UC:///VOLUMES/Main/Raw/Files", Vol{"Main", "Raw", "Files", ""}},
      {"uc:/Volumes/main/raw/files/x", Vol{"main", "raw", "files", "x"}},
      {"uc:Volumes/main/raw/files",
       "Invalid Argument: invalid uc URL `uc:Volumes/main/raw/files`: expected an absolute path, "
       "got `Volumes/main/raw/files`"},
      {"uc://host/Volumes/a/b/c",
       "Invalid Argument: invalid uc URL `uc://host/Volumes/a/b/c`: `uc` URLs must use an empty "
       "authority (e.g. `uc:///Volumes/...`), got host `host`"},
      {"uc:///Volumes//main///raw/files//a//b/", Vol{"main", "raw", "files", "a/b"}},
      {"uc:///Volumes/main/raw/files/d?x=1#frag", Vol{"main", "raw", "files", "d"}},
      {"vol+dbfs:/Volumes/main/raw/files/d?x=1", Vol{"main", "raw", "files", "d?x=1"}},
      {"vol+dbfs:Volumes/m/r/f", Vol{"m", "r", "f", ""}},
      {"vol+dbfs:///Volumes/m/r/f/%41", Vol{"m", "r", "f", "%41"}},
      {"uc:///Tables/main/sales/orders", Tab{"main", "sales", "orders"}},
      {"uc:///tables/a/b",
       "Invalid Argument: invalid uc URL `uc:///tables/a/b`: `uc:///Tables/<catalog>/<schema>/"
       "<table>` requires exactly three name segments"},
      {"uc:///Tables/a/b/c/d",
       "Invalid Argument: invalid uc URL `uc:///Tables/a/b/c/d`: `uc:///Tables/<catalog>/"
       "<schema>/<table>` requires exactly three name segments"},
      {"uc:///Volumes/a/b",
       "Invalid Argument: invalid uc URL `uc:///Volumes/a/b`: `uc:///Volumes/<catalog>/<schema>/"
       "<volume>[/<path>]` requires all three names"},
      {"uc:///Models/a/b/c",
       "Invalid Argument: invalid uc URL `uc:///Models/a/b/c`: unknown securable kind `Models`; "
       "expected `Volumes` or `Tables` (case-insensitive)"},
      {"uc:///Models",
       "Invalid Argument: invalid uc URL `uc:///Models`: unknown securable kind `Models`; "
       "expected `Volumes` or `Tables` (case-insensitive)"},
      {"uc:///",
       "Invalid Argument: invalid uc URL `uc:///`: empty path; expected `/Volumes/...` or "
       "`/Tables/...`"},
      {"uc:///Volumes/my%20cat/raw/files/a%20b", Vol{"my cat", "raw", "files", "a%20b"}},
      {"uc:///Volumes/my cat/raw/files", Vol{"my cat", "raw", "files", ""}},
      {"uc:///Volumes/%FF/raw/files",
       "Invalid Argument: invalid uc URL `uc:///Volumes/%FF/raw/files`: invalid percent-encoding "
       "in `%FF`: invalid utf-8 sequence of 1 bytes from index 0"},
      {"uc:///Volumes/a%E2%82/raw/files",
       "Invalid Argument: invalid uc URL `uc:///Volumes/a%E2%82/raw/files`: invalid "
       "percent-encoding in `a%E2%82`: incomplete utf-8 byte sequence from index 1"},
      {"uc:///Tables/c/s/%e2%82%ac", Tab{"c", "s", "\xe2\x82\xac"}},
      {"uc:///Volumes/100%/raw/files", Vol{"100%", "raw", "files", ""}},
      {"uc:///Volumes/a+b/raw/files", Vol{"a+b", "raw", "files", ""}},
      {"vol+dbfs:/Tables/a/b/c",
       "Invalid Argument: invalid vol+dbfs URL `vol+dbfs:/Tables/a/b/c`: expected "
       "`vol+dbfs:/Volumes/<catalog>/<schema>/<volume>[/<path>]`"},
      {"vol+dbfs:",
       "Invalid Argument: invalid vol+dbfs URL `vol+dbfs:`: empty path; expected `/Volumes/...` "
       "or `/Tables/...`"},
      {"vol+dbfs:/Volumes/%C3/b/c",
       "Invalid Argument: invalid vol+dbfs URL `vol+dbfs:/Volumes/%C3/b/c`: invalid "
       "percent-encoding in `%C3`: incomplete utf-8 byte sequence from index 0"},
      {"Vol+dbfs:/Volumes/a/b/c",
       "Invalid Argument: unsupported URL scheme `vol+dbfs` (expected `uc`, `vol+dbfs`, or a "
       "cloud scheme like `s3`/`gs`/`abfss`)"},
      {"s3://bucket/dir/file", PathText{"s3://bucket/dir/file"}},
      {"HTTPS://Example.COM/a b", PathText{"https://example.com/a%20b"}},
      {"http://h/x?q#f", PathText{"http://h/x?q#f"}},
      {"abfss://c@acct.dfs.core.windows.net/p", PathText{"abfss://c@acct.dfs.core.windows.net/p"}},
      {"file:///tmp/x", PathText{"file:///tmp/x"}},
      {"ftp://h/x",
       "Invalid Argument: unsupported URL scheme `ftp` (expected `uc`, `vol+dbfs`, or a cloud "
       "scheme like `s3`/`gs`/`abfss`)"},
      {"a b", "Invalid Argument: could not parse `a b`: relative URL without a base"},
      {"", "Invalid Argument: could not parse ``: relative URL without a base"},
      {"https://h:99999/", "Invalid Argument: could not parse `https://h:99999/`: invalid port "
                           "number"},
  };
  for (const Case& c : cases) {
    auto got = uc::parse_uc_reference(c.text);
    // A string want expects failure. The error kind must be InvalidArgument and its text must
    // match word for word, and continue skips the success checks below.
    if (const auto* text = std::get_if<std::string>(&c.want)) {
      ASSERT_FALSE(got.has_value()) << c.text;
      EXPECT_TRUE(std::holds_alternative<uc::UcProtoError::InvalidArgument>(got.error().kind));
      EXPECT_EQ(got.error().text(), *text);
      continue;
    }
    // On an unexpected refusal, the message streams the parser's error text beside the input so
    // the failing case shows its reason.
    ASSERT_TRUE(got.has_value()) << c.text << ": " << got.error().text();
    if (const auto* vol = std::get_if<Vol>(&c.want)) {
      ASSERT_TRUE(std::holds_alternative<Vol>(got->value)) << c.text;
      EXPECT_EQ(std::get<Vol>(got->value), *vol) << c.text;
    } else if (const auto* tab = std::get_if<Tab>(&c.want)) {
      ASSERT_TRUE(std::holds_alternative<Tab>(got->value)) << c.text;
      EXPECT_EQ(std::get<Tab>(got->value), *tab) << c.text;
    } else {
      // Only PathText is left at this point, so a cloud, web or file URL must come back as the
      // Path alternative and not as a catalog reference.
      ASSERT_TRUE(std::holds_alternative<uc::UcReference::Path>(got->value)) << c.text;
      EXPECT_EQ(std::get<uc::UcReference::Path>(got->value).url.href(),
                std::get<PathText>(c.want).href);
    }
  }
}

}  // namespace

namespace {

// Pins the text() of each UcProtoError variant. SerDe appends " at line L column C" when the JSON
// error carries a position and prints the bare message when the position is nullopt. InvalidUrl
// prefixes the URL error kind's own text with "invalid url: ".
TEST(UcProtoError, Texts) {
  using E = uc::UcProtoError;
  qb::json::Error json{"trailing characters", qb::json::Position{2, 5}};
  std::vector<std::pair<E, std::string>> cases = {
      {E{E::NotFound{}}, "Entity not found."},
      {E{E::AlreadyExists{}}, "Already exists"},
      {E{E::InvalidTableLocation{"x"}}, "Invalid table location: x"},
      {E{E::InvalidArgument{"x"}}, "Invalid Argument: x"},
      {E{E::Unauthenticated{"x"}}, "Unauthenticated: x"},
      {E{E::InvalidIdentifier{{"bad uuid"}}}, "Invalid identifier: bad uuid"},
      {E{E::Generic{"x"}}, "Generic error: x"},
      {E{E::SerDe{json}}, "trailing characters at line 2 column 5"},
      {E{E::SerDe{{"no position", std::nullopt}}}, "no position"},
      {E{E::InvalidUrl{{qb::url::UrlErrorKind::InvalidPort}}}, "invalid url: invalid port number"},
      {E{E::Conflict{}}, "Conflict"},
  };
  // Each case compares the error's whole rendered text, so a change to any wording or prefix fails
  // the test.
  for (const auto& [error, text] : cases) EXPECT_EQ(error.text(), text);
}

}  // namespace
