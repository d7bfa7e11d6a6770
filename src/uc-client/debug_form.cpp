// Rendering of the compact and pretty debug forms.
#include "uc-client/debug_form.hpp"

#include <cstddef>
#include <string_view>

#include "platform/text/debug_escape.hpp"

namespace qb::uc {

namespace {

void new_line(std::string& out, int indent) {
  out += '\n';
  out.append(static_cast<std::size_t>(indent), ' ');
}

// Copies the quoted text that starts at `i` (escapes included) and returns
// the position after its closing quote.
std::size_t copy_quoted(std::string_view text, std::size_t i, std::string& out) {
  const std::size_t start = i++;
  while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
  i = i < text.size() ? i + 1 : text.size();
  out.append(text.substr(start, i - start));
  return i;
}

// The pretty layout of a compact debug text: after each opening brace,
// parenthesis or bracket that is not closed at once, every element goes on
// its own line, four spaces further in and followed by a comma; the closing
// one goes on a line of its own at the opening one's indentation. Quoted
// texts are copied as they are.
void relayout(std::string_view text, int indent, std::string& out) {
  int depth = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '"') {
      i = copy_quoted(text, i, out);
      continue;
    }
    const bool opens = c == '{' || c == '(' || c == '[';
    const bool closes_at_once = (c == '{' && next == '}') || (c == '(' && next == ')') ||
                                (c == '[' && next == ']');
    if (opens && !closes_at_once) {
      out += c;
      ++depth;
      new_line(out, indent + 4 * depth);
      i += (c == '{' && next == ' ') ? 2 : 1;
    } else if (closes_at_once) {
      out += c;
      out += next;
      i += 2;
    } else if (depth > 0 && c == ' ' && next == '}') {
      ++i;  // the blank before a closing brace
    } else if (depth > 0 && (c == '}' || c == ')' || c == ']')) {
      out += ',';
      --depth;
      new_line(out, indent + 4 * depth);
      out += c;
      ++i;
    } else if (depth > 0 && c == ',' && next == ' ') {
      out += ',';
      new_line(out, indent + 4 * depth);
      i += 2;
    } else {
      out += c;
      ++i;
    }
  }
}

}  // namespace

DebugForm DebugForm::unit(std::string_view name) {
  DebugForm f;
  f.shape_ = Shape::Unit;
  f.text_ = name;
  return f;
}

DebugForm DebugForm::tuple(std::string_view name, DebugForm value) {
  DebugForm f;
  f.shape_ = Shape::Tuple;
  f.text_ = name;
  f.children_.emplace_back(std::string_view{}, std::make_shared<const DebugForm>(std::move(value)));
  return f;
}

DebugForm DebugForm::fields(std::string_view name,
                            std::vector<std::pair<std::string_view, DebugForm>> fields) {
  DebugForm f;
  f.shape_ = Shape::Fields;
  f.text_ = name;
  for (auto& [key, value] : fields) {
    f.children_.emplace_back(key, std::make_shared<const DebugForm>(std::move(value)));
  }
  return f;
}

DebugForm DebugForm::leaf(std::string text) {
  DebugForm f;
  f.text_ = std::move(text);
  return f;
}

DebugForm DebugForm::nested(std::string compact) {
  DebugForm f = leaf(std::move(compact));
  f.shape_ = Shape::Nested;
  return f;
}

DebugForm DebugForm::quoted(std::string_view text) { return leaf(text::debug_string(text)); }

std::string DebugForm::compact() const {
  std::string out;
  render(out, false, 0);
  return out;
}

std::string DebugForm::pretty() const {
  std::string out;
  render(out, true, 0);
  return out;
}

void DebugForm::render(std::string& out, bool pretty, int indent) const {
  if (shape_ == Shape::Nested && pretty) {
    relayout(text_, indent, out);
    return;
  }
  out += text_;
  if (shape_ == Shape::Leaf || shape_ == Shape::Nested || shape_ == Shape::Unit) return;
  const bool named = shape_ == Shape::Fields;
  if (!pretty) {
    out += named ? " { " : "(";
    bool first = true;
    for (const auto& [key, value] : children_) {
      if (!first) out += ", ";
      first = false;
      if (named) out.append(key).append(": ");
      value->render(out, false, 0);
    }
    out += named ? " }" : ")";
    return;
  }
  const std::string inner(static_cast<std::size_t>(indent + 4), ' ');
  out += named ? " {\n" : "(\n";
  for (const auto& [key, value] : children_) {
    out += inner;
    if (named) out.append(key).append(": ");
    value->render(out, true, indent + 4);
    out += ",\n";
  }
  out.append(static_cast<std::size_t>(indent), ' ');
  out += named ? "}" : ")";
}

}  // namespace qb::uc
