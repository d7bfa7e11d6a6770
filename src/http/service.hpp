// The request service: one HTTP exchange, from a built request to the
// response head. `PooledRequestService` sends through the pooled client and
// reports every failure of it as `ExchangeFailed`; it never looks at the
// status. Tests implement the interface to script exchanges.
#pragma once

#include <expected>
#include <string>

#include "http/http_error.hpp"
#include "http/pooled_client.hpp"
#include "http/request.hpp"
#include "http/response.hpp"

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
  std::expected<Response, HttpError> call(const Request& request) const override {
    auto response = client_.send(request);
    if (!response) return std::unexpected(HttpError::exchange_failed(std::move(response).error()));
    return std::move(*response);
  }

 private:
  PooledClient client_;
};

}  // namespace qb::http
