// The mapping of libcurl failures onto retry classes, and which classes are
// retried for idempotent and other requests.
#include <curl/curl.h>
#include <gtest/gtest.h>

#include <cerrno>

#include "http/error.hpp"

namespace {

using qb::http::FailureClass;

struct Case {
  CURLcode code;
  int os_errno;
  bool connected;
  FailureClass expected;
  bool retry_post;
  bool retry_get;
};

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
    SCOPED_TRACE(curl_easy_strerror(c.code));
    SCOPED_TRACE(c.os_errno);
    FailureClass got = qb::http::classify_curl_failure(c.code, c.os_errno, c.connected);
    EXPECT_EQ(qb::http::failure_class_name(got), qb::http::failure_class_name(c.expected));
    EXPECT_EQ(qb::http::is_retryable(got, /*idempotent=*/false), c.retry_post);
    EXPECT_EQ(qb::http::is_retryable(got, /*idempotent=*/true), c.retry_get);
  }
}

}  // namespace
