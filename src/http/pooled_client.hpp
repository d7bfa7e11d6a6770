// The pooled HTTP client: the connections its callers drive themselves
// (lanes, sharing DNS answers and TLS sessions), and one libcurl multi handle
// driven by a worker of the module runtime for calls no lane can take.
// Handles are cheap copies sharing the pool; the pool closes when the last
// handle and the last response that uses it are gone.
//
// After fork() a child never uses its parent's connections: its first
// request abandons the inherited handles (nothing is cleaned up or sent on
// them) and opens a pool of its own, which all copies in the child share. A
// response begun before the fork can be read only in the parent.
//
// `send` builds the transfer on the calling thread and blocks until the
// response head (or the failure) arrives. The calling thread performs the
// transfer itself on an idle connection of the pool, opening another when
// all are busy (so calls overlap) up to the pool's bound, past which it
// waits for one to come free. Over TLS each connection speaks HTTP/2 where
// the server offers it, one call at a time. Every wait of the reader ends at
// the stall limit, and answers the calling thread's interrupter
// (platform/runtime/interrupt.hpp).
// Redirects are not followed and `Expect: 100-continue` is never sent. The
// trusted roots are the system's, or when SSL_CERT_FILE or SSL_CERT_DIR is
// set (not empty) when the pool is made, only the certificates they name.
#pragma once

#include <chrono>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "http/error.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

namespace qb::http {

struct TrustSetting;

namespace detail {
struct PoolCore;
}

// Settings of a pool. The modules use the defaults: no limit on a whole
// transfer (a large download takes as long as it takes) but a stall limit;
// tests set short limits to provoke both.
struct PoolSettings {
  // Limit on a whole transfer, body included.
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::chrono::milliseconds> connect_timeout;
  // An attempt that moves no bytes for this long (connecting included) ends
  // as a timeout: before a connection stands, a connect failure. A transfer
  // that keeps moving bytes is never cut; a body the reader has stopped
  // reading (paused by back-pressure) is not stalled.
  std::chrono::milliseconds stall_limit = std::chrono::seconds(30);
  // Connections open to one host at most, whatever road a call takes. A
  // call that finds them all busy waits for one to come free; the wait ends
  // as a stall only when none of them has moved a byte for the stall limit
  // (their readers hold them unread).
  std::size_t max_host_connections = 32;
  // Tests only: every call goes to the pool's worker, the road otherwise
  // taken only when libcurl cannot open a lane.
  bool lanes = true;
};

// Makes libcurl's process-wide set-up (and OpenSSL's under it) now; false
// when it cannot be made. A pool makes it on first need, but a pool may be
// made detached from the interpreter, where a fork from another thread can
// cut the set-up half-way and leave the child waiting on it for ever: the
// modules make it while they are executed, attached, where no fork comes.
bool set_up_process();
inline constexpr const char* kSetUpFailedText = "libcurl could not be initialised";

class PooledClient {
 public:
  static std::expected<PooledClient, ClientError> create(PoolSettings settings = {});

  RequestBuilder request(std::string_view method, std::string_view url) const {
    return RequestBuilder(method, url);
  }
  RequestBuilder request(std::string_view method, url::Url url) const {
    return RequestBuilder(method, std::move(url));
  }

  std::expected<Response, ClientError> send(const Request& request) const;

  std::string debug_text() const;

  // The trust variables as they were when the pool was made.
  const TrustSetting& trust() const noexcept;
  const PoolSettings& settings() const noexcept;
  // Serves `pem` (which must outlive the pool) to every TLS handshake of the
  // pool from its next call on, in place of the file SSL_CERT_FILE names:
  // roots read from a stream, which libcurl must never open itself.
  void serve_roots(const std::string& pem) const noexcept;
  bool serves_roots() const noexcept;

  // Whether two handles share one pool.
  bool same_pool(const PooledClient& other) const noexcept { return core_ == other.core_; }

 private:
  explicit PooledClient(std::shared_ptr<detail::PoolCore> core) : core_(std::move(core)) {}
  std::shared_ptr<detail::PoolCore> core_;
};

}  // namespace qb::http
