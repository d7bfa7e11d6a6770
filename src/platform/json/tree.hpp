// A parsed JSON value, and a source that reads records out of one.
//
// Some replies are parsed first and read into records afterwards. A Tree
// keeps what the record readers need to apply the same rules as on text:
// numbers classified as on reading, object members in order, a key that
// occurs twice held once with its last value (at its first place). Reading
// from a tree moves its strings into the record; its errors have no position,
// and an array form longer than its record fails with "invalid length".
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/json/error.hpp"
#include "platform/json/reader.hpp"
#include "platform/memory/budget.hpp"

namespace qb::json {

class Tree {
 public:
  struct Member;
  using Array = std::vector<Tree>;
  using Object = std::vector<Member>;
  using Variant = std::variant<std::nullptr_t, bool, Number, std::string, Array, Object>;

  Variant value;
};

struct Tree::Member {
  std::string key;
  Tree value;
};

// Merges repeated keys of a parsed object: the first place, the last value.
void merge_repeated_keys(Tree::Object& members);

// The record readers' source interface over a Tree (see Reader).
class TreeSource {
 public:
  explicit TreeSource(Tree& root) noexcept : current_(&root) {}

  Token peek() const noexcept;
  bool null() noexcept { return true; }
  bool boolean(bool& out) noexcept;
  bool number(Number& out) noexcept;
  bool string(std::string_view& out) noexcept;
  bool string(std::string& out) noexcept;  // moves the text out of the tree

  bool begin_array();
  Next next_element(bool& first);
  bool end_array_form();
  bool begin_object();
  Next next_key(bool& first, std::string_view& key);
  bool colon() noexcept { return true; }
  bool skip_value() noexcept { return true; }
  bool finish() noexcept { return true; }

  bool invalid_type(Expected expected);
  bool type_error(std::string_view found, Expected expected);
  bool value_error(std::string_view found, Expected expected);
  bool fail(std::string message);

  // The memory the records read from the tree may take, as on text.
  bool charge(std::size_t bytes) {
    return memory_.charge(bytes) || fail(mem::kDecodedReplyLimitText);
  }
  mem::Budget& memory() noexcept { return memory_; }

  Error take_error() noexcept { return std::move(error_); }

 private:
  struct Frame {
    Tree* node;
    std::size_t next;
  };
  Tree* current_;
  std::vector<Frame> frames_;
  mem::Budget memory_;
  Error error_;
};

}  // namespace qb::json
