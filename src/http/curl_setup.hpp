// libcurl configuration: the process-wide initialisation, the limits of a
// pool's multi handle, the options of an easy handle (those it keeps for
// its whole life, and those of one call), the header list a request sends,
// and the version texts of responses. Internal to the transport.
#pragma once

#include <curl/curl.h>

#include <string>

#include "http/request.hpp"

namespace qb::http::detail {

struct Lane;
struct PoolCore;
struct Transfer;

// Initialises libcurl once per process; false when it cannot be.
bool ensure_curl_global();

// A new multi handle opening at most `max_host_connections` connections to
// one host (0: a lane's, which serves one transfer at a time); null when
// libcurl cannot make one.
CURLM* new_multi(std::size_t max_host_connections = 0);

// The options an easy handle keeps from call to call: the callbacks, the
// protocols, no signals, the HTTP version, the buffer and the pool's time
// limits. `tls` handles may wait for a
// connection to multiplex. A lane's handle (`lane` not null) reports to the
// lane's current transfer and keeps its error text in the lane, so those
// options too are set once; a worker's handle is told its transfer per call.
// False when libcurl refuses a setting.
bool configure_handle(CURL* easy, const PoolCore& pool, bool tls, Lane* lane = nullptr);

// What a handle carries over from its previous call: a call that sends the
// same header list or URL, or a plain GET after a plain GET, leaves those
// options as they are. A new handle starts as a plain GET without headers
// or URL.
struct CallOptions {
  curl_slist* headers = nullptr;
  bool plain_get = true;  // GET, no body, no custom method
  std::string url;
  // The trusted roots were set, the streamed ones being `roots` (null: the
  // files the variables name, or the system's).
  bool trust_set = false;
  const std::string* roots = nullptr;
};

// The options of one call on a configured handle: the transfer its
// callbacks report to (on a worker's handle), the trusted roots (set again
// only when the pool's have changed), the URL, the method, the body and
// `headers` (which must outlive the transfer). Unless the handle is left
// as a plain GET, the method and body are set from scratch, so nothing of
// one call (a method, a body) leaks into the next on a reused handle. False
// when libcurl refuses a setting (the handle's options are then unknown, and
// the next call sets them all).
bool configure_call(Transfer* t, const Request& r, curl_slist* headers, CallOptions& carried);

// The header lines of `headers` in libcurl's form, plus the suppression of
// `Expect: 100-continue` and of an invented form content type. The caller
// frees it; null when memory runs out.
curl_slist* header_list(const Headers& headers);

// "HTTP/1.0", "HTTP/1.1", "HTTP/2" or "HTTP/3" for libcurl's version number.
std::string version_text(long v);

}  // namespace qb::http::detail
