// The request service: one HTTP exchange, from a built request to the
// response head. `PooledRequestService` sends through the pooled client and
// reports every failure of it as `ExchangeFailed`; it never looks at the
// status. A client made under a trust setting that no handshake could get
// past (trust_store.hpp) has its HTTPS requests refused before anything is
// sent, by a failure that is not retried. Tests implement the interface to
// script exchanges.
#pragma once

#include <expected>
#include <optional>
#include <string>

#include "http/http_error.hpp"
#include "http/pooled_client.hpp"
#include "http/request.hpp"
#include "http/response.hpp"
#include "http/trust_store.hpp"

namespace qb::http {

class RequestService {
 public:
  virtual ~RequestService() = default;
  virtual std::string debug_text() const = 0;
  virtual std::expected<Response, HttpError> call(const Request& request) const = 0;
};

class PooledRequestService final : public RequestService {
 public:
  // Judges the trust setting the pool was made under.
  explicit PooledRequestService(PooledClient client);

  std::string debug_text() const override {
    return "PooledRequestService(" + client_.debug_text() + ")";
  }
  std::expected<Response, HttpError> call(const Request& request) const override;

 private:
  PooledClient client_;
  // What is wrong with the trust setting, when something is.
  std::optional<std::string> untrustworthy_;
};

}  // namespace qb::http
