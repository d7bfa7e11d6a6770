// The request service: one HTTP exchange, from a built request to the
// response head. `PooledRequestService` sends through the pooled client and
// reports every failure of it as `ExchangeFailed`; it never looks at the
// status. A client under a trust setting that no handshake could get past
// (trust_store.hpp) has its HTTPS requests refused before anything is sent,
// by a failure that is not retried. The setting is judged once, by the
// first HTTPS request: a client that makes none never looks at the files
// it names. A file that is not a regular one is read then, with the
// request's wait, and served to the pool from memory (streamed_roots.hpp).
// Tests implement the interface to script exchanges.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "http/http_error.hpp"
#include "http/pooled_client.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/trust_store.hpp"
#include "platform/runtime/process_cell.hpp"

namespace qb::http {

class RequestService {
 public:
  virtual ~RequestService() = default;
  virtual std::string debug_text() const = 0;
  virtual std::expected<Response, HttpError> call(const Request& request) const = 0;
};

class PooledRequestService final : public RequestService {
 public:
  explicit PooledRequestService(PooledClient client) : client_(std::move(client)) {}

  std::string debug_text() const override {
    return "PooledRequestService(" + client_.debug_text() + ")";
  }
  std::expected<Response, HttpError> call(const Request& request) const override;

 private:
  PooledClient client_;
  // What the trust setting the pool was made under is, judged by the first
  // HTTPS request (of each process: a child forked while a thread judged
  // does not wait on it).
  mutable ProcessCell<TrustSetting::Judgement> judgement_;

  // Nothing when an HTTPS request may go; else its refusal.
  std::optional<ClientError> trust_refusal(const Request& request) const;
};

}  // namespace qb::http
