// The client handle: the service's base URL and the HttpClient every request
// goes through. A handle is a value; a copy shares the signer, the request
// service and the connection pool, and copies the URL and retry settings.
#pragma once

#include <expected>
#include <string>

#include "http/client.hpp"
#include "platform/url/url.hpp"

namespace qb::uc {

struct UcRestClient {
  url::Url base_url;  // its path always ends in "/"
  http::HttpClient http;
};

// The base URL gets a final "/" on its path, so that request paths resolve
// below it instead of replacing its last segment.
UcRestClient new_uc_rest_client(http::HttpClient http, url::Url base_url);
UcRestClient new_temporary_credentials_rest_client(http::HttpClient http, url::Url base_url);
inline UcRestClient clone_uc_rest_client(const UcRestClient& handle) { return handle; }

// The HttpClient for a bearer token is http::new_http_client_with_bearer_token
// (its default retry settings are the catalog's).

}  // namespace qb::uc
