// A pool and its connections: what the copies of one PooledClient share,
// and the driver (the multi handle and its connections) of the current
// process. Internal to the transport.
#pragma once

#include <atomic>
#include <string>

#include "http/lane.hpp"
#include "http/pool_driver.hpp"
#include "http/pooled_client.hpp"
#include "http/trust_store.hpp"

namespace qb::http::detail {

// What the copies of one PooledClient share: the settings, and the driver
// and lanes of the current process, replaced (not destroyed) in a forked
// child so that all copies there share the child's new connections.
struct PoolCore {
  PoolSettings settings;
  // The trusted roots, read from the environment when the pool is made,
  // and the roots read from the stream SSL_CERT_FILE names, once they are
  // (null until then, and for a regular file, which libcurl reads).
  TrustSetting trust;
  std::atomic<const std::string*> streamed_roots{nullptr};
  std::atomic<PoolDriver*> driver;
  std::atomic<LaneSet*> lanes;

  PoolCore(PoolSettings s, CURLM* multi);
  ~PoolCore();

  // This process's driver; null when libcurl cannot make a multi handle.
  PoolDriver* driver_here() noexcept;
  // This process's lanes.
  LaneSet* lanes_here();
};

}  // namespace qb::http::detail
