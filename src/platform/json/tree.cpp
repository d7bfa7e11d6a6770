// Parsed JSON values and reading records out of them.
#include "platform/json/tree.hpp"

#include <format>

#include "platform/record/map.hpp"

namespace qb::json {

void merge_repeated_keys(Tree::Object& members) {
  // Fewer than two members cannot repeat a key.
  if (members.size() < 2) return;
  // Where each key was first seen. The keys come from the reply: the map
  // places them by a keyed hash, so that chosen keys cannot slow it down.
  rec::Map<std::size_t> place;
  place.reserve(members.size());
  std::size_t kept = 0;
  for (std::size_t k = 0; k < members.size(); ++k) {
    // place maps each first-seen key to its slot in the compacted prefix members[0..kept).
    if (auto [it, added] = place.try_emplace(std::string_view(members[k].key), kept); !added) {
      // A repeat overwrites the value at the first place and drops its own member: {a:1, b:2, a:3}
      // becomes {a:3, b:2}.
      members[it->second].value = std::move(members[k].value);
      continue;
    }
    // Surviving members shift down over the dropped ones, keeping their order.
    if (kept != k) members[kept] = std::move(members[k]);
    ++kept;
  }
  members.resize(kept);
}

Token TreeSource::peek() const noexcept {
  // The indices follow the order of Tree::Variant: null, bool, Number, string, Array, Object.
  switch (current_->value.index()) {
    case 0: return Token::Null;
    case 1: return std::get<bool>(current_->value) ? Token::True : Token::False;
    case 2: return Token::Number;
    case 3: return Token::String;
    case 4: return Token::Array;
    default: return Token::Object;
  }
}

bool TreeSource::boolean(bool& out) noexcept {
  out = std::get<bool>(current_->value);
  return true;
}

bool TreeSource::number(Number& out) noexcept {
  out = std::get<Number>(current_->value);
  return true;
}

bool TreeSource::string(std::string_view& out) noexcept {
  // The view refers to the string inside the tree, so it lasts only as long as that node.
  out = std::get<std::string>(current_->value);
  return true;
}

bool TreeSource::string(std::string& out) noexcept {
  // Leaves the tree's string moved-from, so a second read of the same node does not see the text.
  out = std::move(std::get<std::string>(current_->value));
  return true;
}

bool TreeSource::begin_array() {
  // A frame holds the container and the index of its next child; current_ then moves from child to
  // child.
  frames_.push_back({current_, 0});
  return true;
}

Next TreeSource::next_element(bool&) {
  Frame& frame = frames_.back();
  auto& items = std::get<Tree::Array>(frame.node->value);
  // At the end the frame is popped, so each begin_array or begin_object is closed by reaching End
  // or by end_array_form.
  if (frame.next == items.size()) {
    frames_.pop_back();
    return Next::End;
  }
  current_ = &items[frame.next++];
  return Next::Item;
}

bool TreeSource::end_array_form() {
  Frame& frame = frames_.back();
  std::size_t size = std::get<Tree::Array>(frame.node->value).size();
  // The array form stopped before all elements were read, so the array is longer than the record.
  if (frame.next < size) {
    return fail(std::format("invalid length {}, expected fewer elements in array", size));
  }
  frames_.pop_back();
  return true;
}

bool TreeSource::begin_object() {
  frames_.push_back({current_, 0});
  return true;
}

Next TreeSource::next_key(bool&, std::string_view& key) {
  Frame& frame = frames_.back();
  auto& members = std::get<Tree::Object>(frame.node->value);
  if (frame.next == members.size()) {
    frames_.pop_back();
    return Next::End;
  }
  Tree::Member& member = members[frame.next++];
  key = member.key;
  current_ = &member.value;
  return Next::Item;
}

bool TreeSource::invalid_type(Expected expected) {
  std::string found;
  switch (peek()) {
    case Token::Null: found = "null"; break;
    case Token::True: found = "boolean `true`"; break;
    case Token::False: found = "boolean `false`"; break;
    // Numbers and strings are described by their value, the other kinds by their kind alone.
    case Token::Number: found = std::get<Number>(current_->value).describe(); break;
    case Token::String: found = describe_string(std::get<std::string>(current_->value)); break;
    case Token::Array: found = "sequence"; break;
    default: found = "map"; break;
  }
  return type_error(found, expected);
}

bool TreeSource::type_error(std::string_view found, Expected expected) {
  return fail(invalid_type_message(found, expected));
}

bool TreeSource::value_error(std::string_view found, Expected expected) {
  return fail(invalid_value_message(found, expected));
}

bool TreeSource::fail(std::string message) {
  // Tree errors carry no position, unlike errors read from text.
  error_ = Error{std::move(message), std::nullopt};
  return false;
}

}  // namespace qb::json
