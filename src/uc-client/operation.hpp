// An operation of the catalog service, described once as a table row: its
// method, its path template with the request fields that fill it (each
// confined to its segment), its query parameters, its body, its result and
// the way it is sent. The request road (road.hpp) runs any row; the rows
// themselves are in operations.hpp.
//
//   inline constexpr auto get_catalog = operation<GetCatalogRequest, Catalog>(
//       Method::Get, "catalogs/{}", path(&GetCatalogRequest::name),
//       query(param("include_browse", &GetCatalogRequest::include_browse)));
//
// Query parameters: a plain text field is sent always (also when empty); an
// optional field only when set. Body: none, the listed fields in order (each
// left out while it holds its default, as records are written), or a writer
// of its own. Result: a record read from the reply, `Nothing` (the reply is
// dropped unread), or a page record for list operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/json/error.hpp"
#include "platform/record/record.hpp"

namespace qb::uc {

enum class Method : std::uint8_t { Get, Post, Put, Patch, Delete };

// Which send step carries the request and how its failure is converted.
// (The vending lookups use the classifying step: the transport has one.)
enum class SendMode : std::uint8_t {
  Classifying,  // failures classified by status, then uc_error_from_http_error
  Unmapped,     // refused replies read by their error body (uc_error_from_retry_error)
};

// The result of an operation whose reply body is not read.
struct Nothing {
  friend bool operator==(Nothing, Nothing) = default;
};

template <class Req, class M>
struct QueryParam {
  std::string_view key;
  M Req::*member;
};

// A body writer of its own, for a body the field list cannot express.
template <class Req>
struct CustomBody {
  std::expected<void, json::Error> (*write)(std::string& out, const Req& request);
};

struct NoBody {};

template <class Req, class Result, class Path, class Query, class Body>
struct Operation {
  using request_type = Req;
  using result_type = Result;

  Method method;
  std::string_view path;  // "catalogs/{}": one "{}" per path field, in order
  Path path_fields;       // tuple of member pointers (text or 64-bit integer)
  Query query;            // tuple of QueryParam
  Body body;              // NoBody, tuple of rec::Field, or CustomBody
  SendMode mode = SendMode::Classifying;
  // The reply reader when it is not the result record's own.
  std::expected<Result, json::Error> (*decode)(std::string_view body) = nullptr;
};

// Not constexpr on purpose: calling it in a constant row is a build error.
void path_slots_do_not_match_path_fields();

// Row-building helpers.
template <class Req, class... M>
constexpr auto path(M Req::*... members) {
  return std::tuple<M Req::*...>{members...};
}

template <class Req, class M>
constexpr QueryParam<Req, M> param(std::string_view key, M Req::*member) {
  return {key, member};
}

template <class... P>
constexpr auto query(P... params) {
  return std::tuple<P...>{params...};
}

// Body fields in write order; the JSON key is the field's name.
template <class... F>
constexpr auto body(F... fields) {
  return std::tuple<F...>{fields...};
}

template <class Req, class Result, class Path = std::tuple<>, class Query = std::tuple<>,
          class Body = NoBody>
constexpr auto operation(Method method, std::string_view path_template, Path path_fields = {},
                         Query query_params = {}, Body body_fields = {},
                         SendMode mode = SendMode::Classifying,
                         std::expected<Result, json::Error> (*decode)(std::string_view) = nullptr) {
  std::size_t slots = 0;
  for (std::size_t at = path_template.find("{}"); at != std::string_view::npos;
       at = path_template.find("{}", at + 2)) {
    ++slots;
  }
  // Rows are constants: a template whose slots and fields disagree stops
  // the build here.
  if (slots != std::tuple_size_v<Path>) path_slots_do_not_match_path_fields();
  return Operation<Req, Result, Path, Query, Body>{
      method, path_template, path_fields, query_params, body_fields, mode, decode};
}

// A page of a list operation: its items under the key its spec names, and
// the token of the next page.
//
//   struct CatalogsPage {
//     using Item = Catalog;
//     static constexpr std::string_view name = "ListCatalogsResponse";
//     static constexpr std::string_view items = "catalogs";
//   };
template <class Spec>
struct ListPage {
  using Item = typename Spec::Item;
  std::vector<Item> items;
  std::optional<std::string> next_page_token;
  friend bool operator==(const ListPage&, const ListPage&) = default;
};

template <class T>
inline constexpr bool is_list_page_v = false;
template <class Spec>
inline constexpr bool is_list_page_v<ListPage<Spec>> = true;

}  // namespace qb::uc

template <class Spec>
struct qb::rec::Describe<qb::uc::ListPage<Spec>> {
  static constexpr std::string_view name = Spec::name;
  static constexpr auto fields = std::tuple{
      field(Spec::items, &uc::ListPage<Spec>::items),
      field("next_page_token", &uc::ListPage<Spec>::next_page_token),
  };
};
