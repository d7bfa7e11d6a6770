// The debug forms of the client's errors: a variant name, then its fields
// either unnamed ("Name(value)") or named ("Name { a: 1, b: 2 }"), in a
// compact one-line form and a pretty form with one field per line, indented
// by four spaces and followed by a comma. Values are nested forms or leaf
// texts that are already in their own debug form (quoted strings, numbers,
// the debug texts of the transport's and the parsers' errors).
//
// The transport's errors give their debug text in the compact struct form
// only; a `nested` leaf holds such a text, and the pretty form lays it out
// again by the same rules, so that every level of a nested error gets one
// field per line.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace qb::uc {

class DebugForm {
 public:
  // A bare name ("NotFound").
  static DebugForm unit(std::string_view name);
  // "Name(value)".
  static DebugForm tuple(std::string_view name, DebugForm value);
  // "Name { field: value, ... }".
  static DebugForm fields(std::string_view name,
                          std::vector<std::pair<std::string_view, DebugForm>> fields);
  // A value that is already debug text, printed as it is in both forms.
  static DebugForm leaf(std::string text);
  // A value that is already debug text in the compact struct form, laid out
  // again in the pretty form.
  static DebugForm nested(std::string compact);
  // A text shown in quotes with its escapes.
  static DebugForm quoted(std::string_view text);

  std::string compact() const;
  std::string pretty() const;

 private:
  enum class Shape { Leaf, Nested, Unit, Tuple, Fields };
  void render(std::string& out, bool pretty, int indent) const;

  Shape shape_ = Shape::Leaf;
  std::string text_;  // the leaf's text or the variant's name
  std::vector<std::pair<std::string_view, std::shared_ptr<const DebugForm>>> children_;
};

}  // namespace qb::uc
