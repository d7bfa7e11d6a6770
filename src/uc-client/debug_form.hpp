// The debug forms of the client's errors: a variant name, then its fields
// either unnamed ("Name(value)") or named ("Name { a: 1, b: 2 }"), in a
// compact one-line form and a pretty form with one field per line, indented
// by four spaces and followed by a comma. Values are nested forms or leaf
// texts that are already in their own debug form (quoted strings, numbers,
// the debug texts of the transport's and the parsers' errors).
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
  // A value that is already debug text.
  static DebugForm leaf(std::string text);
  // A text shown in quotes with its escapes.
  static DebugForm quoted(std::string_view text);

  std::string compact() const;
  std::string pretty() const;

 private:
  enum class Shape { Leaf, Unit, Tuple, Fields };
  void render(std::string& out, bool pretty, int indent) const;

  Shape shape_ = Shape::Leaf;
  std::string text_;  // the leaf's text or the variant's name
  std::vector<std::pair<std::string_view, std::shared_ptr<const DebugForm>>> children_;
};

}  // namespace qb::uc
