// libcurl configuration: the process-wide initialisation, the limits of a
// pool's multi handle, the options of each transfer's easy handle, and the
// version texts of responses. Internal to the transport.
#pragma once

#include <curl/curl.h>

#include <string>

#include "http/request.hpp"

namespace qb::http::detail {

struct PoolCore;
struct Transfer;

// Initialises libcurl once per process; false when it cannot be.
bool ensure_curl_global();

// A new multi handle with the pool's connection limits; null when libcurl
// cannot make one.
CURLM* new_multi();

// Configures the transfer's easy handle for `r` on the calling thread; only
// the worker touches it afterwards, until the transfer is finished. False
// when libcurl refuses a setting.
bool configure(Transfer* t, const Request& r, const PoolCore& pool);

// "HTTP/1.0", "HTTP/1.1", "HTTP/2" or "HTTP/3" for libcurl's version number.
std::string version_text(long v);

}  // namespace qb::http::detail
