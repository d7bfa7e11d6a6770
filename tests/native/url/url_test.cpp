/*
 * Checks the URL layer's parsing, serialization and editing against hrefs worked out by hand. Each
 * test builds Urls through parsed, then reads their parts or passes them through joins, trailing
 * slashes, path, query and host setters, or userinfo removal, and compares the result's href or
 * parts. Setters change a Url in place, while joins and trailing slashes return new values, so the
 * tests also check that the originals keep their text. The last test strips userinfo from free
 * text too, where only the credentials inside URL-shaped runs go away.
 */
#include "platform/url/url.hpp"
#include "platform/url/userinfo.hpp"

#include <gtest/gtest.h>

namespace {

using qb::url::join_url;
using qb::url::parse_url;
using qb::url::Url;

// The parser's error text is logged together with the input, so a failing case names itself.
Url parsed(std::string_view text) {
  auto url = parse_url(text);
  EXPECT_TRUE(url) << text << ": " << url.error().text();
  return *url;
}

// The cases cover dropping the default port 443, resolving dot segments, percent-encoding spaces
// and quotes, trimming outer spaces and inner tabs and newlines, reading backslashes as slashes,
// and punycode hosts. In "0x7f.1" the hex part gives 127 and the last part 1 fills the remaining
// three bytes, giving 127.0.0.1.
TEST(Url, ParsesAndSerializesByTheStandard) {
  const struct {
    std::string_view input;
    std::string_view href;
  } cases[] = {
      {"https://example.com", "https://example.com/"},
      {"HTTPS://EXAMPLE.com:443/a b/./c/../d?q=\"x\"#f g",
       "https://example.com/a%20b/d?q=%22x%22#f%20g"},
      {"  http://h\t/p\n ", "http://h/p"},
      {"http://h\\a\\b", "http://h/a/b"},
      {"s3://bucket/dir/file", "s3://bucket/dir/file"},
      {"file:///tmp/x", "file:///tmp/x"},
      {"http://caf\u00e9.example/", "http://xn--caf-dma.example/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"mailto:someone@example.com", "mailto:someone@example.com"},
  };
  for (const auto& c : cases) EXPECT_EQ(parsed(c.input).href(), c.href) << c.input;
}

TEST(Url, ExposesTheParts) {
  const Url url = parsed("HTTPS://User@Example.COM:8443/a/b?x=1&y=2#frag");
  EXPECT_EQ(url.scheme(), "https");
  EXPECT_EQ(url.host(), "example.com");
  EXPECT_EQ(url.path(), "/a/b");
  EXPECT_EQ(url.query(), "x=1&y=2");
  EXPECT_TRUE(url.has_query());
  EXPECT_EQ(url.fragment(), "frag");
  EXPECT_FALSE(url.has_opaque_path());

  // A bare host still serializes with path "/". "?#" shows that an empty query is still present,
  // unlike a missing one.
  const Url bare = parsed("http://h");
  EXPECT_EQ(bare.path(), "/");
  EXPECT_FALSE(bare.has_query());
  EXPECT_FALSE(bare.has_fragment());
  EXPECT_EQ(parsed("http://h/?#").query(), "");
  EXPECT_TRUE(parsed("http://h/?#").has_query());

  EXPECT_EQ(parsed("file:///x").host(), "");
  EXPECT_EQ(parsed("uc:///Volumes/a").host(), "");
  EXPECT_EQ(parsed("uc:///Volumes/a").path(), "/Volumes/a");
  EXPECT_TRUE(parsed("data:,x").has_opaque_path());
}

// The base path ends in "/", so plain references resolve under /api/. "?q" replaces the base
// query, while "#f" keeps "a=1" and swaps only the fragment.
TEST(Url, JoinsRelativeReferences) {
  const Url api = parsed("https://h/api/?a=1#top");
  const struct {
    std::string_view reference;
    std::string_view href;
  } cases[] = {
      {"v1/workspaces:ensure", "https://h/api/v1/workspaces:ensure"},
      {"v1/runs/abc", "https://h/api/v1/runs/abc"},
      {"v1/runs/a b", "https://h/api/v1/runs/a%20b"},
      {"v1/runs/../x", "https://h/api/v1/x"},
      {"v1/runs/", "https://h/api/v1/runs/"},
      {"catalogs/a?b#c", "https://h/api/catalogs/a?b#c"},
      {"catalogs/..", "https://h/api/"},
      {"catalogs/a\\b", "https://h/api/catalogs/a/b"},
      {"?q", "https://h/api/?q"},
      {"#f", "https://h/api/?a=1#f"},
      {"//other:81/x", "https://other:81/x"},
      {"/root", "https://h/root"},
      {"ftp://elsewhere/", "ftp://elsewhere/"},
  };
  for (const auto& c : cases) {
    const auto joined = join_url(api, c.reference);
    ASSERT_TRUE(joined) << c.reference << ": " << joined.error().text();
    EXPECT_EQ(joined->href(), c.href) << c.reference;
  }
  // The base is a value: joining left it as it was.
  EXPECT_EQ(api.href(), "https://h/api/?a=1#top");
}

TEST(Url, BaseGetsATrailingSlashOnce) {
  const struct {
    std::string_view base;
    std::string_view href;
  } cases[] = {
      {"https://h/api", "https://h/api/"},
      {"https://h/api/", "https://h/api/"},
      {"https://h", "https://h/"},
      {"https://h/api/catalog?x=1#f", "https://h/api/catalog/?x=1#f"},
      {"foo://h", "foo://h/"},
      {"file:///tmp", "file:///tmp/"},
      {"mailto:a", "mailto:a"},
  };
  // Each base is given the slash twice, and the second call must leave the href as the first one
  // made it.
  for (const auto& c : cases) {
    const Url once = qb::url::with_trailing_slash(parsed(c.base));
    EXPECT_EQ(once.href(), c.href) << c.base;
    EXPECT_EQ(qb::url::with_trailing_slash(once).href(), c.href) << c.base;
  }
  // Without the slash, the join would replace the last segment "api" and give
  // /v1/workspaces:ensure.
  const Url base = qb::url::with_trailing_slash(parsed("http://h/api"));
  EXPECT_EQ(join_url(base, "v1/workspaces:ensure")->path(), "/api/v1/workspaces:ensure");
}

TEST(Url, SetPathReparsesAsAPath) {
  Url url = parsed("https://h/old?q#f");
  const Url before = url;
  // "?" and "#" are escaped as %3F and %23 instead of starting a query or fragment. "/a b/../c"
  // collapses to "/c", and the old "?q#f" stays.
  qb::url::set_path(url, "/a b/../c?d#e");
  EXPECT_EQ(url.href(), "https://h/c%3Fd%23e?q#f");
  EXPECT_EQ(before.href(), "https://h/old?q#f");  // copies do not share changes

  Url opaque = parsed("mailto:a");
  // A Url with an opaque path ignores set_path.
  qb::url::set_path(opaque, "/b");
  EXPECT_EQ(opaque.href(), "mailto:a");
}

TEST(Url, AppendsFormEncodedQueryPairs) {
  Url url = parsed("https://h/api/catalogs#frag");
  qb::url::append_query_pair(url, "max_results", "10");
  EXPECT_EQ(url.href(), "https://h/api/catalogs?max_results=10#frag");
  // Form encoding turns a space into "+", "+" into %2B and "&" into %26, so the value stays a
  // single pair.
  qb::url::append_query_pair(url, "page_token", "a b+c&d");
  EXPECT_EQ(url.href(), "https://h/api/catalogs?max_results=10&page_token=a+b%2Bc%26d#frag");
  qb::url::append_query_pair(url, "caller", "");
  EXPECT_EQ(url.query(), "max_results=10&page_token=a+b%2Bc%26d&caller=");

  // An empty query "?" gets the pair with no leading "&". The query "?a" is kept as it is, and é
  // is written as its UTF-8 bytes %C3%A9.
  Url empty_query = parsed("https://h/x?");
  qb::url::append_query_pair(empty_query, "k", "v");
  EXPECT_EQ(empty_query.href(), "https://h/x?k=v");

  Url question = parsed("https://h/x??a");
  qb::url::append_query_pair(question, "k", "\u00e9");
  EXPECT_EQ(question.href(), "https://h/x??a&k=%C3%A9");
}

TEST(Url, SetHost) {
  Url url = parsed("https://old:8080/p?q");
  ASSERT_TRUE(qb::url::set_host(url, "New.Example"));
  // The new host is lowercased, while the port, path and query stay.
  EXPECT_EQ(url.href(), "https://new.example:8080/p?q");
  ASSERT_TRUE(qb::url::set_host(url, "[::1]"));
  EXPECT_EQ(url.host(), "[::1]");

  Url file = parsed("file://h/x");
  ASSERT_TRUE(qb::url::set_host(file, ""));
  EXPECT_EQ(file.href(), "file:///x");
}

}  // namespace

namespace {

TEST(UrlUserinfo, IsDroppedFromUrlsAndFromTexts) {
  using qb::url::without_userinfo;
  EXPECT_EQ(without_userinfo(parsed("http://user:s3cret@h:8/a?b#c")).href(), "http://h:8/a?b#c");
  EXPECT_EQ(without_userinfo(parsed("https://user@h/")).href(), "https://h/");
  EXPECT_EQ(without_userinfo(parsed("http://h/a@b")).href(), "http://h/a@b");
  const struct {
    std::string_view text;
    std::string_view shown;
  } cases[] = {
      {"request to http://u:p@127.0.0.1:9/c failed", "request to http://127.0.0.1:9/c failed"},
      {"invalid URL \"http://u:p@h:99999/\"", "invalid URL \"http://h:99999/\""},
      {"http://a:b@c@h?x#y", "http://h?x#y"},
      {"x s3://k@bucket/p and http://u:p@h", "x s3://bucket/p and http://h"},
      {"http://h/users/a@b.com", "http://h/users/a@b.com"},
      {"no url: u:p@h", "no url: u:p@h"},
  };
  for (const auto& c : cases) EXPECT_EQ(without_userinfo(c.text), c.shown) << c.text;
}

}  // namespace
