// Rendering of the compact and pretty debug forms.
#include "uc-client/debug_form.hpp"

#include "platform/text/debug_escape.hpp"

namespace qb::uc {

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
  out += text_;
  if (shape_ == Shape::Leaf || shape_ == Shape::Unit) return;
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
