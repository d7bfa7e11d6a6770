// Construction of the client handle.
#include "uc-client/handle.hpp"

#include <utility>

namespace qb::uc {

// Both arguments are moved into the handle, after with_trailing_slash has given the base URL's
// path its final "/".
UcRestClient new_uc_rest_client(http::HttpClient http, url::Url base_url) {
  return UcRestClient{url::with_trailing_slash(std::move(base_url)), std::move(http)};
}

UcRestClient new_temporary_credentials_rest_client(http::HttpClient http, url::Url base_url) {
  return new_uc_rest_client(std::move(http), url::with_trailing_slash(std::move(base_url)));
}

}  // namespace qb::uc
