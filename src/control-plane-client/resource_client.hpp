// Resource clients: a base URL whose path ends in "/" and a copy of the
// transport value. One type per resource, so that an operation can only be
// sent through the client of its own resource; copies share the transport's
// signer, request service and connection pool.
#pragma once

#include <utility>

#include "http/client.hpp"
#include "platform/url/url.hpp"

namespace qb::cpc {

template <class Tag>
struct ResourceClient {
  url::Url base_url;
  http::HttpClient http;

  // The base path gets its trailing "/" here, so that joining "v1/x" appends
  // to it instead of replacing its last segment ("/api" becomes "/api/").
  static ResourceClient make(http::HttpClient http, url::Url base_url) {
    return ResourceClient{url::with_trailing_slash(std::move(base_url)), std::move(http)};
  }
};

using WorkspaceClient = ResourceClient<struct WorkspaceTag>;
using RunClient = ResourceClient<struct RunTag>;
using CallClient = ResourceClient<struct CallTag>;
using AttemptClient = ResourceClient<struct AttemptTag>;
using InferenceEndpointClient = ResourceClient<struct InferenceEndpointTag>;

}  // namespace qb::cpc
