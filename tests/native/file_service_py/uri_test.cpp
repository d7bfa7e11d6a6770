// Each of the twelve URI refusals from an input that produces it, and URLs
// the clients take.
#include "file-service-client-py/uri.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qb::py::fsmod {
namespace {

// Every input here must be refused: check_uri returns a kind, and uri_error_text gives its text.
// The longest input is 9 + 65,526 = 65,535 bytes, one more than the 65,534 accepted below, and a
// 65-character scheme is refused.
TEST(FsModuleUri, EveryKindHasAnInputAndItsText) {
  struct Case {
    std::string input;
    const char* text;
  };
  const Case cases[] = {
      {"http://h/a|b", "invalid uri character"},
      {"http://h/a b", "invalid uri character"},
      {"1x://h/", "invalid scheme"},
      {"http://a@b@c/", "invalid authority"},
      {"http://[::1/", "invalid authority"},
      {"http://:80/", "invalid authority"},
      {"http://h:99999/", "invalid port"},
      {"http://h:8x/", "invalid port"},
      {"://h/", "invalid format"},
      {"/just/a/path", "scheme missing"},
      {"mailto:a", "authority missing"},
      {"file:///tmp", "authority missing"},
      {"foo://h", "path missing"},
      {"foo://h?q", "path does not start with slash"},
      {"http://h/" + std::string(65526, 'a'), "uri too long"},
      {"", "empty string"},
      {std::string(65, 's') + "://h/", "scheme too long"},
  };
  for (const Case& c : cases) {
    auto kind = check_uri(c.input);
    ASSERT_TRUE(kind) << c.input;
    EXPECT_EQ(uri_error_text(*kind), c.text) << c.input;
  }
}

// check_uri returns nothing for an accepted URL. Port 0, userinfo with a bracketed IPv6 host, and
// the sub-delimiters in the last path are all taken, while port 99999 above is refused.
TEST(FsModuleUri, AcceptsWhatTheUrlParserProduces) {
  for (const char* ok :
       {"http://127.0.0.1:8080/", "https://h/api/?x=1&y=%20#frag", "http://user:pw@[::1]:1/",
        "foo://h/", "http://h:0/", "http://h/~a-b._c!$&'()*+,;=:@/"}) {
    EXPECT_FALSE(check_uri(ok)) << ok;
  }
  EXPECT_FALSE(check_uri("http://h/" + std::string(65525, 'a')));  // 65534 bytes
}

}  // namespace
}  // namespace qb::py::fsmod
