// Failure reasons: ada says only that an input failed; each case here pins
// the reason the URL layer derives, and together the cases produce every
// failure text.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

#include "platform/url/url.hpp"

namespace {

using qb::url::UrlError;
using qb::url::UrlErrorKind;

// The failure texts that each UrlErrorKind renders. The cases below map every input to one of
// them.
constexpr std::string_view kEmptyHost = "empty host";
constexpr std::string_view kIdna = "invalid international domain name";
constexpr std::string_view kPort = "invalid port number";
constexpr std::string_view kIpv4 = "invalid IPv4 address";
constexpr std::string_view kIpv6 = "invalid IPv6 address";
constexpr std::string_view kDomainChar = "invalid domain character";
constexpr std::string_view kNoBase = "relative URL without a base";
constexpr std::string_view kOpaqueBase = "relative URL with a cannot-be-a-base base";

struct Case {
  std::string_view input;
  std::string_view text;
};

// If the input unexpectedly parsed, the assertion prints the href it produced, to show what the
// parser made of it.
void expect_failure(const std::expected<qb::url::Url, UrlError>& result, const Case& c) {
  ASSERT_FALSE(result) << c.input << " parsed as " << result->href();
  EXPECT_EQ(result.error().text(), c.text) << c.input;
}

// Covers every host-related failure. An empty or missing authority gives "empty host". Ports above
// 65535, ports with letters and ports written twice give a port error. Numeric-looking hosts are
// checked as IPv4, so "foo.09" fails as an address. Unbalanced or malformed brackets give an IPv6
// error. Forbidden characters, including a port on a file host, give a domain character error. Bad
// punycode or characters that map to nothing give an international domain name error.
TEST(UrlFailure, ParseGivesTheFailingStepsReason) {
  const Case cases[] = {
      {"", kNoBase},
      {"foo", kNoBase},
      {"  bare words ", kNoBase},
      {"/absolute/path", kNoBase},
      {"1http://h/", kNoBase},  // a scheme starts with a letter
      {"http://", kEmptyHost},
      {"http:", kEmptyHost},
      {"http:#x", kEmptyHost},
      {"http:///", kEmptyHost},
      {"http://?q", kEmptyHost},
      {"http://user@/", kEmptyHost},
      {"http://user@:80/", kEmptyHost},
      {"http://:80/", kEmptyHost},
      {"foo://:80/", kEmptyHost},
      {"foo://u@/", kEmptyHost},
      {"http://h:65536/", kPort},
      {"http://h:99999999999999999999/", kPort},
      {"http://h:1a/", kPort},
      {"http://h:80:80/", kPort},
      {"http://h:-1/", kPort},
      {"foo://h:x/", kPort},
      {"http://1.2.3.256/", kIpv4},
      {"http://1.2.3.4.5/", kIpv4},
      {"http://0x100000000/", kIpv4},
      {"http://foo.09/", kIpv4},
      {"http://[::1/", kIpv6},
      {"http://[::g]/", kIpv6},
      {"http://[::1]x/", kIpv6},
      {"http://[1:2:3:4:5:6:7:8:9]/", kIpv6},
      {"foo://[1:2:3]/", kIpv6},
      {"file://[/", kIpv6},
      {"file:\\\\[::1]:80/", kIpv6},  // a file host has no port: the bracket stays open
      {"http://a<b/", kDomainChar},
      {"http://a b/", kDomainChar},
      {"http://a%25b/", kDomainChar},
      {"http://a%00b/", kDomainChar},
      {"http://a^b:80/", kDomainChar},
      {"foo://a<b/", kDomainChar},
      {"foo://a\\b/", kDomainChar},
      {"file://h:80/", kDomainChar},
      {"file://a|b/", kDomainChar},
      {"http://xn--/", kIdna},
      {"http://xn--a.com/", kIdna},
      {"http://%FF/", kIdna},
      {"http://a\u200db/", kIdna},
      {"http://%C2%AD/", kIdna},  // maps to nothing
      {"http://\u00ad/", kIdna},
  };
  for (const auto& c : cases) expect_failure(qb::url::parse_url(c.input), c);
  // "0x" alone is a hexadecimal zero: this one is an address.
  EXPECT_EQ(qb::url::parse_url("http://1.2.3.0x/")->host(), "1.2.3.0");
}

// join_url refuses any path or empty reference against an opaque base such as mailto or data, but
// a fragment-only reference succeeds. When the reference brings its own authority, it fails for
// the same reasons parse_url gives.
TEST(UrlFailure, JoinKnowsTheBase) {
  const auto http = *qb::url::parse_url("https://h/api/");
  const auto opaque = *qb::url::parse_url("mailto:someone@example.com");
  const auto data = *qb::url::parse_url("data:text/plain,x");
  const auto file = *qb::url::parse_url("file:///tmp/");
  const auto other = *qb::url::parse_url("foo://h/a/");

  expect_failure(qb::url::join_url(opaque, "v1/workspaces:ensure"), {"mailto + path", kOpaqueBase});
  expect_failure(qb::url::join_url(data, "catalogs"), {"data + path", kOpaqueBase});
  expect_failure(qb::url::join_url(opaque, ""), {"mailto + empty", kOpaqueBase});
  EXPECT_EQ(qb::url::join_url(opaque, "#f")->href(), "mailto:someone@example.com#f");

  // A reference starting with "//" replaces the base's authority, so the new host and port are
  // checked: 99999 exceeds 65535.
  expect_failure(qb::url::join_url(http, "//h:99999/"), {"//h:99999/", kPort});
  // With a special base such as https, backslashes act as slashes, so "\\\\h:x" is read as an
  // authority with the bad port x.
  expect_failure(qb::url::join_url(http, "\\\\h:x"), {"\\\\h:x", kPort});
  expect_failure(qb::url::join_url(http, "/\\[::1"), {"/\\[::1", kIpv6});
  expect_failure(qb::url::join_url(http, "https:\\\\a<b"), {"https:\\\\a<b", kDomainChar});
  expect_failure(qb::url::join_url(http, "https:////"), {"https:////", kEmptyHost});
  expect_failure(qb::url::join_url(file, "//a<b/"), {"file //a<b/", kDomainChar});
  expect_failure(qb::url::join_url(other, "//:1/"), {"foo //:1/", kEmptyHost});

  // What is not an authority never fails: a backslash is a plain path
  // character in a non-special URL, and the base's own scheme without "//"
  // is a relative reference.
  EXPECT_EQ(qb::url::join_url(other, "\\\\x:99999")->href(), "foo://h/a/\\\\x:99999");
  EXPECT_EQ(qb::url::join_url(http, "https:x:99999")->href(), "https://h/api/x:99999");
  // In a file URL a drive letter written "C|" is normalized to "C:".
  EXPECT_EQ(qb::url::join_url(file, "C|/x")->href(), "file:///C:/x");
}

// set_host is refused on a cannot-be-a-base URL. On a hierarchical URL, a port or path in the host
// text is not split off; it is refused as a domain character.
TEST(UrlFailure, SetHost) {
  auto opaque = *qb::url::parse_url("mailto:a");
  const auto refused = qb::url::set_host(opaque, "h");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "a cannot-be-a-base URL doesn\u2019t have a host to set");

  auto url = *qb::url::parse_url("https://h/p");
  const Case cases[] = {
      {"", kEmptyHost}, {"a<b", kDomainChar}, {"h:80", kDomainChar}, {"h/p", kDomainChar},
      {"[::1", kIpv6},  {"[::1]:80", kIpv6},  {"1.2.3.256", kIpv4},  {"xn--", kIdna},
  };
  for (const auto& c : cases) {
    const auto result = qb::url::set_host(url, c.input);
    ASSERT_FALSE(result) << c.input;
    EXPECT_EQ(result.error().text(), c.text) << c.input;
  }
  // Every failed set_host leaves the URL exactly as it was.
  EXPECT_EQ(url.href(), "https://h/p");
}

// Inputs of 4 GiB and more are refused before anything reads them: a
// reserved, never touched mapping stands in for the text.
TEST(UrlFailure, RefusesUrlsOfFourGigabytes) {
  // 1 << 32 bytes is 4 GiB, the first size the length check refuses.
  constexpr std::size_t kSize = std::size_t{1} << 32;
  // PROT_NONE with MAP_NORESERVE reserves address space without committing memory. Any read of it
  // would fault, so the test passes only if the length is checked before any byte is read.
  void* memory =
      mmap(nullptr, kSize, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(memory, MAP_FAILED);
  const std::string_view huge(static_cast<const char*>(memory), kSize);

  const auto parsed = qb::url::parse_url(huge);
  ASSERT_FALSE(parsed);
  EXPECT_EQ(parsed.error().text(), "URLs more than 4 GB are not supported");

  const auto base = *qb::url::parse_url("https://h/");
  const auto joined = qb::url::join_url(base, huge.substr(0, kSize - 8));
  ASSERT_FALSE(joined);
  EXPECT_EQ(joined.error().kind, UrlErrorKind::Overflow);
  munmap(memory, kSize);
}

}  // namespace
