// Reading JSON into typed values: the entry points.
//
//   auto run = json::read<Run>(body, json::control_plane);        // whole reply body
//   auto cat = json::read<Catalog>(body, json::unity_catalog);
//   auto tree = json::parse(body);                                // parse first ...
//   auto cred = json::read<TemporaryCredential>(std::move(*tree), json::unity_catalog);
//
// T is a record, a google.protobuf.Value, or any field kind (a list of
// records, ...). A whole body is one value with optional whitespace around
// it; the nesting budget starts at 128 for each read.
#pragma once

#include <expected>
#include <string_view>
#include <utility>

#include "platform/json/error.hpp"
#include "platform/json/kinds.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/record_reader.hpp"
#include "platform/json/rules.hpp"
#include "platform/json/tree.hpp"

namespace qb::json {

// One value of type T read from `reader` (positioned before it, inside a
// larger text); the reader is left just after it. On failure the error is in
// the reader.
template <class T, class Rules = ControlPlane>
bool read_value_at(Reader& reader, T& out, Rules = {}) {
  return detail::read_element<Rules>(reader, out);
}

// A whole body, whose values may take `memory_limit` bytes (budget.hpp).
template <class T, class Rules = ControlPlane>
std::expected<T, Error> read(std::string_view text, Rules rules = {},
                             std::size_t memory_limit = mem::kDecodedReplyLimit) {
  Reader reader(text, memory_limit);
  // Read in place, and return that very object: no move of a whole record.
  std::expected<T, Error> out{std::in_place};
  if (!read_value_at(reader, *out, rules) || !reader.finish()) {
    out = std::unexpected(reader.take_error());
  }
  return out;
}

// A whole body kept as a tree, to be read later.
inline std::expected<Tree, Error> parse(std::string_view text) { return read<Tree>(text); }

// A parsed value read by the same rules; strings are moved out of the tree,
// and errors carry no position.
template <class T, class Rules = ControlPlane>
std::expected<T, Error> read(Tree tree, Rules = {}) {
  TreeSource source(tree);
  T out{};
  if (!detail::read_element<Rules>(source, out)) return std::unexpected(source.take_error());
  return out;
}

}  // namespace qb::json
