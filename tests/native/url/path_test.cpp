/*
 * Checks the two encoders that put caller text into request URLs. encode_path_segment confines an
 * argument to a single segment: it encodes slash, backslash, "?", "#", whitespace and even "%", so
 * text is never taken as already encoded, and it refuses dot segments whether written plainly or
 * percent-encoded. encode_resource_name keeps slashes but encodes "?", "#" and spaces, leaves "%"
 * sequences as written, and refuses dot segments and control characters. catalog_path joins an
 * encoded segment onto a base with join_url and reports whether a query or fragment survived the
 * join.
 */
#include "platform/url/path.hpp"

#include <gtest/gtest.h>

#include "platform/url/url.hpp"

namespace {

using qb::url::encode_path_segment;
using qb::url::encode_resource_name;

// The path a Unity Catalog style request reaches with `argument` confined
// to its segment.
std::string catalog_path(std::string_view argument) {
  // The base path ends in "/", so join_url appends "catalogs/<segment>" beneath it instead of
  // replacing its last segment.
  const auto base = *qb::url::parse_url("https://h/api/2.1/unity-catalog/");
  const auto segment = encode_path_segment(argument);
  EXPECT_TRUE(segment) << argument;
  const auto url = qb::url::join_url(base, "catalogs/" + *segment);
  EXPECT_TRUE(url) << argument;
  // Returns the path, plus "?" or "#" if the join produced a query or fragment. Any mark that
  // escaped encoding would split off and show here as a mismatch.
  return std::string(url->path()) + (url->has_query() ? "?" : "") +
         (url->has_fragment() ? "#" : "");
}

TEST(PathSegment, StaysInItsSegment) {
  const struct {
    std::string_view argument;
    std::string_view path;
  } cases[] = {
      {"main", "/api/2.1/unity-catalog/catalogs/main"},
      {"a b", "/api/2.1/unity-catalog/catalogs/a%20b"},
      // A name is never pre-encoded text: its "%" is a character like any other.
      {"a%20b", "/api/2.1/unity-catalog/catalogs/a%2520b"},
      {"50%", "/api/2.1/unity-catalog/catalogs/50%25"},
      {"..%2F..%2Fadmin", "/api/2.1/unity-catalog/catalogs/..%252F..%252Fadmin"},
      {"caf\u00e9", "/api/2.1/unity-catalog/catalogs/caf%C3%A9"},
      {"a/b", "/api/2.1/unity-catalog/catalogs/a%2Fb"},
      {"a\\b", "/api/2.1/unity-catalog/catalogs/a%5Cb"},
      {"a?b#c", "/api/2.1/unity-catalog/catalogs/a%3Fb%23c"},
      {"trailing ", "/api/2.1/unity-catalog/catalogs/trailing%20"},
      {".\t.", "/api/2.1/unity-catalog/catalogs/.%09."},
      {"...", "/api/2.1/unity-catalog/catalogs/..."},
      {"..a", "/api/2.1/unity-catalog/catalogs/..a"},
      {"", "/api/2.1/unity-catalog/catalogs/"},
  };
  for (const auto& c : cases) EXPECT_EQ(catalog_path(c.argument), c.path) << c.argument;
}

TEST(PathSegment, RefusesDotSegments) {
  // Every spelling of "." or ".." is refused, whether written plainly or as "%2e"/"%2E" in any
  // mix. "..." and "..a" from the previous test pass as ordinary names.
  for (std::string_view argument : {".", "..", "%2e", "%2E", ".%2e", "%2E.", "%2e%2E"}) {
    const auto segment = encode_path_segment(argument);
    ASSERT_FALSE(segment) << argument;
    EXPECT_EQ(segment.error().text(), std::format("path argument `{}` is a dot segment", argument));
  }
}

TEST(ResourceName, KeepsSlashesButNotQueriesOrFragments) {
  EXPECT_EQ(encode_resource_name("workspaces/w/runs/r"), "workspaces/w/runs/r");
  EXPECT_EQ(encode_resource_name("runs/r?x#y"), "runs/r%3Fx%23y");
  EXPECT_EQ(encode_resource_name("runs/r "), "runs/r%20");
  // Unlike a path segment, a resource name keeps "%41" as written, and "a..b" and ".x" pass
  // because neither is a whole dot segment.
  EXPECT_EQ(encode_resource_name("runs/a..b/.x/%41"), "runs/a..b/.x/%41");
  const auto base = *qb::url::parse_url("https://h/api/");
  // ":claim" stays inside the final segment because the resource name's "?" and "#" were encoded
  // and no longer start a query or fragment.
  const auto url = qb::url::join_url(base, "v1/" + *encode_resource_name("runs/r?x#y") + ":claim");
  EXPECT_EQ(url->href(), "https://h/api/v1/runs/r%3Fx%23y:claim");
}

TEST(ResourceName, RefusesDotSegmentsAndControlCharacters) {
  const struct {
    std::string_view name;
    std::string_view text;
  } cases[] = {
      {"../../x", R"(resource name "../../x" holds a dot segment)"},
      {"runs/.", R"(resource name "runs/." holds a dot segment)"},
      {"runs/..\\x", R"(resource name "runs/..\\x" holds a dot segment)"},
      {"runs/%2e%2E/x", R"(resource name "runs/%2e%2E/x" holds a dot segment)"},
      {"runs/..%2Fadmin", R"(resource name "runs/..%2Fadmin" holds a dot segment)"},
      {"..", R"(resource name ".." holds a dot segment)"},
      {"a\r\nb", R"(resource name "a\r\nb" holds a control character)"},
      {"runs/\t../x", R"(resource name "runs/\t../x" holds a control character)"},
      {"a\x7f", R"(resource name "a\u{7f}" holds a control character)"},
  };
  for (const auto& c : cases) {
    const auto name = encode_resource_name(c.name);
    ASSERT_FALSE(name) << c.name;
    EXPECT_EQ(name.error().text(), c.text);
  }
}

}  // namespace
