// The paged stream of a list operation: pages are fetched one request at a
// time and their records handed out one by one; an error is handed out once
// and ends the stream.
//
// The first page carries no token; each later page carries the token of the
// page before. The caller's `max_results` is sent unchanged on every page and
// is also the stream's budget: no further page is fetched once the records
// received reach it (all records of a fetched page are still handed out). The
// budget is counted in 64 bits, so no limit wraps around. A page without a
// token, or with an empty one, is the last; a page whose token repeats one
// this stream sent before is an error (its records dropped) rather than a
// loop.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "http/page_token.hpp"
#include "uc-client/builder.hpp"

namespace qb::uc {

template <const auto& Op>
class PageStream {
 public:
  using Page = typename Builder<Op>::result_type;
  using Item = typename Page::Item;
  using Result = std::expected<Item, UcClientError>;

  explicit PageStream(Builder<Op> builder) : builder_(std::move(builder)) {
    if (builder_.request.max_results) budget_ = *builder_.request.max_results;
  }

  // The next record, the error that ends the stream, or nothing at its end.
  std::optional<Result> next() {
    std::optional<UcClientError> failed;
    if (!fill(failed)) {
      if (failed) return Result(std::unexpect, std::move(*failed));
      return std::nullopt;
    }
    return Result(std::move(buffer_[index_++]));
  }

  // Every record left of the current page at once (the next page is fetched
  // when none is left), the error that ends the stream, or nothing at its
  // end. A page taken whole is handed on as it was read: no record moves.
  std::optional<std::expected<std::vector<Item>, UcClientError>> next_records() {
    std::optional<UcClientError> failed;
    if (!fill(failed)) {
      if (failed)
        return std::expected<std::vector<Item>, UcClientError>(std::unexpect, std::move(*failed));
      return std::nullopt;
    }
    std::vector<Item> rest;
    if (index_ == 0) {
      rest = std::move(buffer_);
    } else {
      rest.assign(std::make_move_iterator(buffer_.begin() + static_cast<std::ptrdiff_t>(index_)),
                  std::make_move_iterator(buffer_.end()));
    }
    buffer_.clear();
    index_ = 0;
    return rest;
  }

  // No bound is known in advance.
  std::pair<std::size_t, std::optional<std::size_t>> size_hint() const { return {0, std::nullopt}; }

  // Pages requested so far.
  std::size_t pages_fetched() const noexcept { return pages_; }

 private:
  enum class Position { First, Next, Done };

  // Records in the buffer (true), or the end of the stream, with the error
  // that ends it in `failed`.
  bool fill(std::optional<UcClientError>& failed) {
    while (index_ == buffer_.size()) {
      if (position_ == Position::Done) return false;
      if (position_ == Position::Next && token_.empty()) {
        position_ = Position::Done;
        return false;
      }
      if ((failed = fetch())) {
        position_ = Position::Done;
        return false;
      }
    }
    return true;
  }

  std::optional<UcClientError> fetch() {
    auto& request = builder_.request;
    if (position_ == Position::First) {
      request.page_token.reset();
    } else {
      request.page_token = token_;
    }
    ++pages_;
    auto page = run(Op, builder_.client, request);
    if (!page) return std::move(page).error();
    buffer_ = std::move(page->items);
    index_ = 0;
    if (budget_) *budget_ -= static_cast<std::int64_t>(buffer_.size());
    if ((budget_ && *budget_ < 1) || !page->next_page_token) {
      position_ = Position::Done;
      return std::nullopt;
    }
    if (auto repeated = sent_.check(*page->next_page_token)) {
      buffer_.clear();
      return UcClientError{UcClientError::MalformedResponse{{std::move(*repeated), std::nullopt}}};
    }
    position_ = Position::Next;
    token_ = std::move(*page->next_page_token);
    return std::nullopt;
  }

  Builder<Op> builder_;
  std::optional<std::int64_t> budget_;
  Position position_ = Position::First;
  std::string token_;
  http::SentPageTokens sent_;
  std::vector<Item> buffer_;
  std::size_t index_ = 0;
  std::size_t pages_ = 0;
};

template <const auto& Op>
PageStream<Op> pages(Builder<Op> builder) {
  return PageStream<Op>(std::move(builder));
}

// Drains a stream: every record, or the first error (records before it are
// dropped).
template <const auto& Op>
std::expected<std::vector<typename PageStream<Op>::Item>, UcClientError> collect(
    PageStream<Op> stream) {
  std::vector<typename PageStream<Op>::Item> out;
  while (auto records = stream.next_records()) {
    if (!*records) return std::unexpected(std::move(records->error()));
    http::append_page(out, std::move(**records));
  }
  return out;
}

}  // namespace qb::uc
