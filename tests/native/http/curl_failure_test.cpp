// The mapping of libcurl failures onto retry classes, which classes are
// retried for idempotent and other requests, and the URL an error keeps.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "http/error.hpp"

namespace {

using qb::http::FailureClass;

// One row of the table: a libcurl result code, the OS errno seen with it, whether a connection had
// already been made, the class the failure must map to, and whether that class is retried for a
// non-idempotent request (retry_post) and for an idempotent one (retry_get).
struct Case {
  CURLcode code;
  int os_errno;
  bool connected;
  FailureClass expected;
  bool retry_post;
  bool retry_get;
};

// The same code can land in different classes. CURLE_OPERATION_TIMEDOUT before connecting is
// Connect and is retried for both kinds of request; after connecting it is Timeout and is retried
// only when idempotent. CURLE_RECV_ERROR splits by errno: ETIMEDOUT gives Timeout, ECONNRESET
// gives Reset and ECONNABORTED gives Aborted. Every Other row is retried for neither kind.
constexpr Case kCases[] = {
    {CURLE_COULDNT_CONNECT, ECONNREFUSED, false, FailureClass::Connect, true, true},
    {CURLE_COULDNT_RESOLVE_HOST, 0, false, FailureClass::Connect, true, true},
    {CURLE_SSL_CONNECT_ERROR, 0, false, FailureClass::Connect, true, true},
    {CURLE_PEER_FAILED_VERIFICATION, 0, false, FailureClass::Connect, true, true},
    {CURLE_OPERATION_TIMEDOUT, 0, false, FailureClass::Connect, true, true},
    {CURLE_OPERATION_TIMEDOUT, 0, true, FailureClass::Timeout, false, true},
    {CURLE_RECV_ERROR, ETIMEDOUT, true, FailureClass::Timeout, false, true},
    {CURLE_RECV_ERROR, ECONNRESET, true, FailureClass::Reset, true, true},
    {CURLE_SEND_ERROR, ECONNRESET, true, FailureClass::Reset, true, true},
    {CURLE_RECV_ERROR, ECONNABORTED, true, FailureClass::Aborted, true, true},
    {CURLE_SEND_ERROR, EPIPE, true, FailureClass::BrokenPipe, true, true},
    {CURLE_SEND_ERROR, 0, true, FailureClass::Send, true, true},
    {CURLE_GOT_NOTHING, 0, true, FailureClass::UnexpectedEof, true, true},
    {CURLE_PARTIAL_FILE, 0, true, FailureClass::UnexpectedEof, true, true},
    {CURLE_HTTP2_STREAM, 0, true, FailureClass::Send, true, true},
    {CURLE_WEIRD_SERVER_REPLY, 0, true, FailureClass::Send, true, true},
    {CURLE_READ_ERROR, 0, true, FailureClass::Body, true, true},
    {CURLE_WRITE_ERROR, 0, true, FailureClass::Other, false, false},
    {CURLE_ABORTED_BY_CALLBACK, 0, true, FailureClass::Other, false, false},
    {CURLE_TOO_MANY_REDIRECTS, 0, true, FailureClass::Other, false, false},
    {CURLE_URL_MALFORMAT, 0, false, FailureClass::Other, false, false},
    {CURLE_UNSUPPORTED_PROTOCOL, 0, false, FailureClass::Other, false, false},
    {CURLE_OUT_OF_MEMORY, 0, false, FailureClass::Other, false, false},
    // The trusted roots cannot be loaded: a local setting, not the network.
    {CURLE_SSL_CACERT_BADFILE, 0, true, FailureClass::Other, false, false},
};

TEST(CurlFailure, EachFailureHasItsClassAndRetryRule) {
  for (const Case& c : kCases) {
    // The two traces tag a failing check with libcurl's text for the code and the errno, so the
    // row can be found in the table.
    SCOPED_TRACE(curl_easy_strerror(c.code));
    SCOPED_TRACE(c.os_errno);
    FailureClass got = qb::http::classify_curl_failure(c.code, c.os_errno, c.connected);
    // Classes are compared by their names, so a mismatch prints readable words rather than raw
    // enum values.
    EXPECT_EQ(qb::http::failure_class_name(got), qb::http::failure_class_name(c.expected));
    // idempotent=false stands for the POST column and true for the GET column.
    EXPECT_EQ(qb::http::is_retryable(got, /*idempotent=*/false), c.retry_post);
    EXPECT_EQ(qb::http::is_retryable(got, /*idempotent=*/true), c.retry_get);
  }
}

}  // namespace

namespace {

// A URL carrying a server's page token: kept cut once, whatever the failure
// is later told as.
TEST(ClientErrorText, AServersUrlIsKeptCutOnce) {
  using qb::http::ClientError;
  // 23 bytes of prefix plus 2 << 20 (2,097,152) bytes of token give a URL of 2,097,175 bytes.
  const std::string url = "https://h/c?page_token=" + std::string(2 << 20, 't');
  // The first 1 << 20 (1,048,576) bytes are kept, followed by "... (1048599 more bytes)".
  const std::string cut =
      url.substr(0, 1 << 20) + "... (" + std::to_string(url.size() - (1 << 20)) + " more bytes)";
  ClientError error =
      ClientError::other(ClientError::Kind::Request, url, FailureClass::Connect, "refused");
  EXPECT_EQ(error.text(), "request to " + cut + " failed: refused");
  // Retelling swaps the class and the words but keeps the URL as it was already cut. Cutting that
  // already-cut text again would add a second suffix, and the expected text below would then
  // differ.
  ClientError retold = std::move(error).retold(FailureClass::Other, "roots not loaded");
  EXPECT_EQ(retold.text(), "request to " + cut + " failed: roots not loaded");
  EXPECT_EQ(retold.failure_class(), FailureClass::Other);
}

}  // namespace
