// The key rules of the services' JSON: which keys a field answers to on
// input, and the key it is written under and named by in errors.
//
// Control plane: the field's JSON key (lowerCamelCase) and, where the table
// gives one, a second spelling (snake_case) read as the same field.
// Unity Catalog: the field's snake_case name only; any other spelling is an
// unknown key.
//
// Every other reading and writing rule is the same for all services; the
// departures of single records are their RecordFlags.
#pragma once

#include <string_view>

namespace qb::json {

struct ControlPlane {
  static constexpr std::string_view key(const auto& field) { return field.json_key(); }
  static constexpr std::string_view alt_key(const auto& field) { return field.opt.json_alt; }
};

struct UnityCatalog {
  static constexpr std::string_view key(const auto& field) { return field.name; }
  static constexpr std::string_view alt_key(const auto&) { return {}; }
};

inline constexpr ControlPlane control_plane{};
inline constexpr UnityCatalog unity_catalog{};

}  // namespace qb::json
