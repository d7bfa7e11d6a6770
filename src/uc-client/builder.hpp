// A request builder: a copy of the client handle and the request record of
// one operation row. Callers fill `request`, then consume the builder once:
// `send` runs a single request, `pages` makes the paged stream of a list.
//
//   Builder<ops::get_catalog> b{handle, {.name = "main"}};
//   auto catalog = send(std::move(b));
#pragma once

#include <expected>
#include <type_traits>
#include <utility>

#include "uc-client/handle.hpp"
#include "uc-client/road.hpp"

namespace qb::uc {

template <const auto& Op>
struct Builder {
  using operation_type = std::remove_cvref_t<decltype(Op)>;
  using request_type = typename operation_type::request_type;
  using result_type = typename operation_type::result_type;

  UcRestClient client;
  request_type request{};
};

template <const auto& Op>
std::expected<typename Builder<Op>::result_type, UcClientError> send(Builder<Op> builder) {
  return run(Op, builder.client, builder.request);
}

}  // namespace qb::uc
