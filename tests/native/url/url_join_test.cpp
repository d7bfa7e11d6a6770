// join_url against ada's own resolution of a reference against a base: the
// short road for plain references must give exactly the parser's URL, and
// every other reference or base must still get the parser's URL or failure.
#include <ada.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "platform/url/plain_reference.hpp"
#include "platform/url/url.hpp"

namespace {

using namespace std::string_view_literals;

// The first bases take the short road for a plain reference (credentials,
// IPv6 and IDNA hosts, ports, escaped and doubled slashes in the path); the
// rest must not (no trailing "/", a query or fragment to drop, other schemes).
constexpr std::string_view kBases[] = {
    "https://h/api/2.1/unity-catalog/",
    "http://127.0.0.1:8080/",
    "HTTP://[::1]:9/x/",
    "https://u:p@caf\u00e9.example/a%20b/c%2eb/\u00e9/",
    "http://h/a//",
    "http://h/a^b|c[d]{e}/",
    "https://h/api",
    "https://h/api/?q=1",
    "https://h/api/#f",
    "https://h/api/?#",
    "ws://h/a/",
    "file:///tmp/",
    "foo://h/a/",
    "mailto:a",
};

void expect_as_parser(std::string_view base_text, std::string_view reference) {
  SCOPED_TRACE(testing::Message() << "base " << base_text << ", reference \"" << reference << '"');
  const auto base = qb::url::parse_url(base_text);
  const auto ada_base = ada::parse<ada::url_aggregator>(base_text);
  ASSERT_TRUE(base && ada_base);
  const auto expected = ada::parse<ada::url_aggregator>(reference, &*ada_base);
  const auto joined = qb::url::join_url(*base, reference);
  ASSERT_EQ(joined.has_value(), expected.has_value());
  if (!expected) return;
  EXPECT_EQ(joined->href(), expected->get_href());
  EXPECT_EQ(joined->host(), expected->get_hostname());
  EXPECT_EQ(joined->path(), expected->get_pathname());
  EXPECT_EQ(joined->has_query(), expected->has_search());
  std::string_view search = expected->get_search();  // "?q", or "" for no or empty query
  if (!search.empty()) search.remove_prefix(1);
  EXPECT_EQ(joined->query(), search);
  EXPECT_EQ(joined->has_fragment(), expected->has_hash());
}

TEST(UrlJoin, AgreesWithTheParser) {
  const struct {
    std::string_view reference;
    bool plain;
  } cases[] = {
      {"catalogs/main", true},
      {"tables/main.default.t/x/y", true},
      {"a.b", true},
      {"..a", true},
      {"a..", true},
      {"x/.../y", true},
      {"a//b/", true},
      {"-._~!$&'()*+,;=@", true},
      {"catalogs/50%25/a%2Fb%3F%23%5C%20%0A%e9", true},
      {"%2d%2F%2f", true},
      {".", false},
      {"..", false},
      {"a/.", false},
      {"a/../b", false},
      {"./a", false},
      {"%2e", false},
      {"%2E", false},
      {".%2E", false},
      {"a%2eb", false},
      {"a%", false},
      {"a%4", false},
      {"a%4g", false},
      {"?q", false},
      {"a?q", false},
      {"#f", false},
      {"a#f", false},
      {":x", false},
      {"a:b", false},
      {"x/a:b", false},
      {"\\x", false},
      {"a\\b", false},
      {" x", false},
      {"x ", false},
      {"a\tb", false},
      {"a\nb", false},
      {"a\0b"sv, false},
      {"a\x7f", false},
      {"", false},
      {"/abs", false},
      {"//other:81/x", false},
      {"http://other/x", false},
      {"caf\u00e9", false},
      {"a\"b<c>", false},
      {"a^b`{c}|[d]", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(qb::url::detail::is_plain_reference(c.reference), c.plain) << c.reference;
    for (const std::string_view base : kBases) expect_as_parser(base, c.reference);
  }
}

// Mostly plain references, with dots, escapes (some of them encoded dots)
// and now and then a byte that must send the reference to the parser.
std::string random_reference(std::mt19937& rng) {
  static constexpr std::string_view kPlain = "abcxyzABCXYZ0189-._~!$&'()*+,;=@";
  static constexpr std::string_view kHex = "0123456789abcdefABCDEF2eE";
  static constexpr std::string_view kOther = ":?#\\ \t\n\x7f\xc3\xa9^|`{}\"<>%/";
  auto pick = [&](std::string_view from) { return from[rng() % from.size()]; };
  std::string out;
  const unsigned segments = 1 + rng() % 5;
  for (unsigned s = 0; s < segments; ++s) {
    if (s > 0) out += '/';
    const unsigned length = rng() % 7;
    for (unsigned i = 0; i < length; ++i) {
      const unsigned kind = rng() % 100;
      if (kind < 70) {
        out += pick(kPlain);
      } else if (kind < 85) {
        out += '.';
      } else if (kind < 97) {
        out += '%';
        out += pick(kHex);
        out += pick(kHex);
      } else {
        out += pick(kOther);
      }
    }
  }
  return out;
}

TEST(UrlJoin, AgreesWithTheParserOnRandomReferences) {
  std::mt19937 rng(20261212);
  int plain = 0;
  for (int i = 0; i < 3000; ++i) {
    const std::string reference = random_reference(rng);
    plain += qb::url::detail::is_plain_reference(reference);
    expect_as_parser(kBases[i % 6], reference);
    expect_as_parser(kBases[6 + i % (std::size(kBases) - 6)], reference);
    if (testing::Test::HasFailure()) break;
  }
  EXPECT_GT(plain, 1000);  // the short road was taken often enough to count
}

}  // namespace
