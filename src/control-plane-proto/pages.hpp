// The list pages of the four list operations: the page's items and the
// token of the next page (empty when none follows).
#pragma once

#include <string>
#include <tuple>
#include <vector>

#include "control-plane-proto/attempt.hpp"
#include "control-plane-proto/call.hpp"
#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/inference_endpoint.hpp"
#include "control-plane-proto/run.hpp"
#include "platform/record/record.hpp"

namespace qb::cp {

// None of the four pages has an unknown member, and their Describe entries declare none, unlike
// the records they hold.
struct ListRunsResponse {
  std::vector<Run> runs;
  std::string next_page_token;
};

// A page of endpoints; each item keeps its own unknown fields.
struct ListInferenceEndpointsResponse {
  std::vector<InferenceEndpoint> inference_endpoints;
  std::string next_page_token;
};

// A page of Call records.
struct ListCallsResponse {
  std::vector<Call> calls;
  std::string next_page_token;
};

// A page of Attempt records.
struct ListAttemptsResponse {
  std::vector<Attempt> attempts;
  std::string next_page_token;
};

// The token field, alike in every page.
template <class R>
constexpr auto next_page_token_field() {
  // One definition of the token field for all four pages: changing its names here changes every
  // page, so nextPageToken and next_page_token stay alike across list operations.
  return rec::field("next_page_token", &R::next_page_token,
                    {.json = "nextPageToken", .json_alt = "next_page_token"});
}

}  // namespace qb::cp

// runs, calls and attempts are single words, so their fields need no JSON options.
template <>
struct qb::rec::Describe<qb::cp::ListRunsResponse> {
  using R = qb::cp::ListRunsResponse;
  static constexpr std::string_view name = "ListRunsResponse";
  static constexpr auto fields =
      std::tuple{field("runs", &R::runs), qb::cp::next_page_token_field<R>()};
};

template <>
struct qb::rec::Describe<qb::cp::ListInferenceEndpointsResponse> {
  using R = qb::cp::ListInferenceEndpointsResponse;
  static constexpr std::string_view name = "ListInferenceEndpointsResponse";
  // inference_endpoints is two words, so it gets inferenceEndpoints with the snake_case name as
  // the alternative.
  static constexpr auto fields = std::tuple{
      field("inference_endpoints", &R::inference_endpoints,
            {.json = "inferenceEndpoints", .json_alt = "inference_endpoints"}),
      qb::cp::next_page_token_field<R>()};
};

template <>
struct qb::rec::Describe<qb::cp::ListCallsResponse> {
  using R = qb::cp::ListCallsResponse;
  static constexpr std::string_view name = "ListCallsResponse";
  static constexpr auto fields =
      std::tuple{field("calls", &R::calls), qb::cp::next_page_token_field<R>()};
};

template <>
struct qb::rec::Describe<qb::cp::ListAttemptsResponse> {
  using R = qb::cp::ListAttemptsResponse;
  static constexpr std::string_view name = "ListAttemptsResponse";
  static constexpr auto fields =
      std::tuple{field("attempts", &R::attempts), qb::cp::next_page_token_field<R>()};
};
