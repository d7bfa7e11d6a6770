// Every control-plane operation, described once: its method, its path
// template and the message field that fills it, its reply record, and for
// lists the page record and its items. A message that is a record is sent as
// the JSON body. `send` and `collect_pages` run any row through the one
// request path (exchange.hpp).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "control-plane-client/error.hpp"
#include "control-plane-client/exchange.hpp"
#include "control-plane-client/messages.hpp"
#include "control-plane-client/resource_client.hpp"
#include "control-plane-proto/records.hpp"
#include "http/page_token.hpp"
#include "platform/json/record_writer.hpp"

namespace qb::cpc {

template <class Client, class Message, class Reply>
struct Operation {
  std::string_view method;
  std::string_view path;                       // "{}" marks the inserted field
  std::string Message::*path_field = nullptr;  // none: a fixed path
};

template <class Client, class Message, class Page, class Item>
struct ListOperation {
  std::string_view path;
  std::string Message::*path_field;
  std::vector<Item> Page::*items;
};

namespace ops {

inline constexpr Operation<WorkspaceClient, EnsureWorkspaceRequest, cp::Workspace> ensure_workspace{
    "POST", "v1/workspaces:ensure"};

inline constexpr Operation<RunClient, CreateRunRequest, cp::Run> create_run{
    "POST", "workspace/{}/runs", &CreateRunRequest::workspace_id};
inline constexpr Operation<RunClient, GetRunRequest, cp::Run> get_run{"GET", "v1/runs/{}",
                                                                      &GetRunRequest::id};
inline constexpr Operation<RunClient, CancelRunRequest, cp::Run> cancel_run{
    "POST", "v1/runs/{}/cancel", &CancelRunRequest::id};
inline constexpr ListOperation<RunClient, ListRunsRequest, cp::ListRunsResponse, cp::Run> list_runs{
    "workspace/{}/runs", &ListRunsRequest::workspace_id, &cp::ListRunsResponse::runs};

inline constexpr Operation<InferenceEndpointClient, CreateInferenceEndpointRequest,
                           cp::InferenceEndpoint>
    create_inference_endpoint{"POST", "workspace/{}/inference-endpoints",
                              &CreateInferenceEndpointRequest::workspace_id};
inline constexpr Operation<InferenceEndpointClient, GetInferenceEndpointRequest,
                           cp::InferenceEndpoint>
    get_inference_endpoint{"GET", "{}", &GetInferenceEndpointRequest::name};
inline constexpr Operation<InferenceEndpointClient, DeleteInferenceEndpointRequest, NoReply>
    delete_inference_endpoint{"DELETE", "{}", &DeleteInferenceEndpointRequest::name};
inline constexpr ListOperation<InferenceEndpointClient, ListInferenceEndpointsRequest,
                               cp::ListInferenceEndpointsResponse, cp::InferenceEndpoint>
    list_inference_endpoints{"workspace/{}/inference-endpoints",
                             &ListInferenceEndpointsRequest::workspace_id,
                             &cp::ListInferenceEndpointsResponse::inference_endpoints};

inline constexpr Operation<CallClient, GetCallRequest, cp::Call> get_call{"GET", "v1/{}",
                                                                          &GetCallRequest::name};
inline constexpr Operation<CallClient, CancelCallRequest, cp::Call> cancel_call{
    "POST", "v1/{}:cancel", &CancelCallRequest::name};
inline constexpr Operation<CallClient, CreateCallRequest, cp::Call> create_call{
    "POST", "v1/{}/calls", &CreateCallRequest::run};
inline constexpr ListOperation<CallClient, ListCallsRequest, cp::ListCallsResponse, cp::Call>
    list_calls{"v1/{}/calls", &ListCallsRequest::run, &cp::ListCallsResponse::calls};

inline constexpr Operation<AttemptClient, GetAttemptRequest, cp::Attempt> get_attempt{
    "GET", "v1/{}", &GetAttemptRequest::name};
inline constexpr Operation<AttemptClient, CreateAttemptRequest, cp::Attempt> create_attempt{
    "POST", "v1/{}/attempts", &CreateAttemptRequest::call};
inline constexpr Operation<AttemptClient, MarkAttemptClaimedRequest, cp::Attempt>
    mark_attempt_claimed{"POST", "v1/{}:claim", &MarkAttemptClaimedRequest::name};
inline constexpr Operation<AttemptClient, CompleteAttemptRequest, cp::Attempt> complete_attempt{
    "POST", "v1/{}:complete", &CompleteAttemptRequest::name};
inline constexpr ListOperation<AttemptClient, ListAttemptsRequest, cp::ListAttemptsResponse,
                               cp::Attempt>
    list_attempts{"v1/{}/attempts", &ListAttemptsRequest::call,
                  &cp::ListAttemptsResponse::attempts};

}  // namespace ops

// One request of `op`. A body that cannot be written fails here, before
// anything is sent.
template <class Client, class Message, class Reply>
std::expected<Reply, ControlPlaneClientError> send(const Operation<Client, Message, Reply>& op,
                                                   const Client& client, const Message& message) {
  Exchange exchange{.method = op.method, .path = std::string(op.path)};
  if (op.path_field) {
    auto path = fill_path(op.path, message.*op.path_field);
    if (!path) return std::unexpected(std::move(path.error()));
    exchange.path = std::move(*path);
  }
  if constexpr (rec::Record<Message>) {
    auto body = json::to_json(message, json::ControlPlane{});
    if (!body) return std::unexpected(ControlPlaneClientError::invalid_request_body(body.error()));
    exchange.body = std::move(*body);
  }
  return send_exchange<Reply>(client, std::move(exchange));
}

// The query of one page: page_size (the caller's, on every page), the token
// of the page before, then the operation's own pairs.
template <class Message>
std::vector<std::pair<std::string_view, std::string>> page_query(const Message& message) {
  std::vector<std::pair<std::string_view, std::string>> query;
  if (message.page_size) query.emplace_back("page_size", std::to_string(*message.page_size));
  if (message.page_token) query.emplace_back("page_token", *message.page_token);
  if constexpr (requires { message.caller; }) {
    if (message.caller) query.emplace_back("caller", *message.caller);
  }
  return query;
}

// Every item of every page, in order, or the first page's failure (the items
// gathered before it are dropped). The listing ends after a page whose next
// token is empty, or once the pages have brought `page_size` items or more;
// a page is never cut. A next token this listing sent before fails it
// rather than loop. The count is kept in 64 bits, so no page size (not
// even the most negative 32-bit value) can wrap it into a large budget.
template <class Client, class Message, class Page, class Item>
std::expected<std::vector<Item>, ControlPlaneClientError> collect_pages(
    const ListOperation<Client, Message, Page, Item>& op, const Client& client, Message message) {
  std::vector<Item> items;
  std::optional<std::int64_t> remaining;
  if (message.page_size) remaining = *message.page_size;
  const auto path = fill_path(op.path, message.*op.path_field);
  if (!path) return std::unexpected(std::move(path.error()));
  message.page_token.reset();
  http::SentPageTokens sent;
  for (;;) {
    auto page = send_exchange<Page>(
        client, Exchange{.method = "GET", .path = *path, .query = page_query(message)});
    if (!page) return std::unexpected(std::move(page.error()));
    auto& got = (*page).*op.items;
    bool finished = false;
    if (remaining) {
      *remaining -= static_cast<std::int64_t>(got.size());
      finished = *remaining < 1;
    }
    if (!finished) {
      if (auto repeated = sent.check(page->next_page_token)) {
        return std::unexpected(ControlPlaneClientError::malformed_response(
            json::Error{std::move(*repeated), std::nullopt}));
      }
      finished = page->next_page_token.empty();
      message.page_token = std::move(page->next_page_token);
    }
    http::append_page(items, std::move(got));
    if (finished) return items;
  }
}

}  // namespace qb::cpc
