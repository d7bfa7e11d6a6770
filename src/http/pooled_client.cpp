// PooledClient: making a pool, and sending a request through it (the
// calling thread builds the transfer, then performs it on a lane of its own
// (or, where libcurl cannot open one, hands it to the pool's worker) and
// waits for the response head).
#include "http/pooled_client.hpp"

#include <cstdio>
#include <mutex>
#include <optional>

#include "http/curl_setup.hpp"
#include "http/pool_core.hpp"
#include "http/transfer.hpp"
#include "platform/runtime/interrupt.hpp"
#include "platform/runtime/module_runtime.hpp"
#include "platform/text/debug_escape.hpp"

namespace qb::http {

using detail::Transfer;

bool set_up_process() { return detail::ensure_curl_global(); }

std::expected<PooledClient, ClientError> PooledClient::create(PoolSettings settings) {
  if (!detail::ensure_curl_global()) {
    return std::unexpected(
        ClientError::other(ClientError::Kind::Builder, "", FailureClass::Other, kSetUpFailedText));
  }
  CURLM* multi = detail::new_multi(settings.max_host_connections);
  if (multi == nullptr) {
    return std::unexpected(ClientError::other(ClientError::Kind::Builder, "", FailureClass::Other,
                                              "libcurl could not create a connection pool"));
  }
  return PooledClient(std::make_shared<detail::PoolCore>(settings, multi));
}

namespace {

ClientError refused(const Request& request) {
  return ClientError::other(ClientError::Kind::Request, request.url.href(), FailureClass::Other,
                            "libcurl refused the request's settings");
}

// Gives the transfer to the pool's worker (where no lane could be opened);
// the failure (the transfer is then gone) or nothing.
std::optional<ClientError> hand_to_worker(Transfer* t, const Request& request,
                                          detail::PoolCore& core) {
  t->easy = curl_easy_init();
  if (t->easy != nullptr) t->header_list = detail::header_list(request.headers);
  detail::CallOptions fresh;
  if (t->easy == nullptr || t->header_list == nullptr ||
      !detail::configure_handle(t->easy, core, request.url.scheme() == "https") ||
      !detail::configure_call(t, request, t->header_list, fresh)) {
    delete t;
    return refused(request);
  }
  t->driver = core.driver_here();
  if (t->driver == nullptr) {
    delete t;
    return ClientError::other(ClientError::Kind::Request, request.url.href(), FailureClass::Other,
                              "libcurl could not create a connection pool");
  }
  rt::Reactor& reactor = t->driver->bind();
  t->touch();
  t->submit_task.task.run = [](rt::Task* task) {
    Transfer* t = detail::TransferTask::of(task);
    detail::PoolDriver* driver = t->driver;
    if (!driver->attached()) driver->attach(driver->bound.load(std::memory_order_acquire));
    driver->add(t);
  };
  // The worker's thread may have ended for want of work: the transfer goes
  // only to one that is certain to run it (never to a runtime kept from
  // before a fork, whose workers serve only the parent).
  if (auto posted = reactor.post_with_thread(&t->submit_task.task); !posted) {
    delete t;
    return ClientError::other(ClientError::Kind::Request, request.url.href(), FailureClass::Other,
                              std::move(posted.error().message));
  }
  return std::nullopt;
}

}  // namespace

std::expected<Response, ClientError> PooledClient::send(const Request& request) const {
  // Every attempt polls the call's interrupter when due, so that a run of
  // instant replies (an endless listing, fast retries) stays stoppable; a
  // call whose signal handler raised sends nothing more.
  if (rt::poll_if_due()) {
    return std::unexpected(ClientError::other(ClientError::Kind::Request, request.url.href(),
                                              FailureClass::Other, rt::stopped_text()));
  }
  if (request.body && !method_may_carry_body(request.method)) {
    return std::unexpected(ClientError::other(ClientError::Kind::Request, request.url.href(),
                                              FailureClass::Other, body_refusal(request.method)));
  }
  auto* t = new Transfer();
  t->pool = core_;
  t->url = std::string(request.url.href());
  // The call goes on a lane of the calling thread, waiting for one when
  // the pool holds its bound.
  const detail::LaneTake taken =
      core_->settings.lanes ? core_->lanes_here()->take(*core_) : detail::LaneTake{};
  if (taken.end != detail::WaitEnd::Ready) {
    ClientError error = detail::wait_error(*t, taken.end, ClientError::Kind::Request);
    delete t;
    return std::unexpected(std::move(error));
  }
  t->lane = taken.lane;
  if (t->lane != nullptr) {
    detail::lane_serve(t);
    t->easy = t->lane->easy;
    t->touch();
    curl_slist* headers = detail::lane_headers(*t->lane, request.headers);
    if (headers == nullptr || !detail::configure_call(t, request, headers, t->lane->carried) ||
        !detail::lane_start(t)) {
      detail::lane_release(t);
      return std::unexpected(refused(request));
    }
  } else if (auto failed = hand_to_worker(t, request, *core_)) {
    return std::unexpected(std::move(*failed));
  }

  std::unique_lock lock(t->mutex);
  const auto end = detail::wait_for(*t, lock, [t] { return t->head_ready || t->finished; });
  if (end == detail::WaitEnd::Forked || !t->head_ready) {
    ClientError error = end == detail::WaitEnd::Ready
                            ? detail::transfer_error(*t, ClientError::Kind::Request)
                            : detail::wait_error(*t, end, ClientError::Kind::Request);
    if (lock.owns_lock()) lock.unlock();  // not after a fork: the lock is the parent's
    detail::release_reader(t);            // after a fork: left to the parent
    return std::unexpected(std::move(error));
  }
  Response response;
  response.status = t->status;
  response.version = detail::version_text(t->http_version);
  response.headers = std::move(t->headers);
  response.url = t->url;
  lock.unlock();
  response.body = Body(t);
  return response;
}

const TrustSetting& PooledClient::trust() const noexcept { return core_->trust; }

const PoolSettings& PooledClient::settings() const noexcept { return core_->settings; }

void PooledClient::serve_roots(const std::string& pem) const noexcept {
  core_->streamed_roots.store(&pem, std::memory_order_release);
}

bool PooledClient::serves_roots() const noexcept {
  return core_->streamed_roots.load(std::memory_order_acquire) != nullptr;
}

std::string PooledClient::debug_text() const {
  std::string t = "PooledClient { pool: ";
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", static_cast<const void*>(core_.get()));
  t += buf;
  const TrustSetting& trust = core_->trust;
  if (!trust.ca_file.empty()) t += ", ca_file: " + text::debug_string(trust.ca_file);
  if (!trust.ca_dir.empty()) t += ", ca_dir: " + text::debug_string(trust.ca_dir);
  return t + " }";
}

}  // namespace qb::http
