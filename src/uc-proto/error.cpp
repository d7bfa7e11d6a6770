// Texts of the record layer's errors.
#include "uc-proto/error.hpp"

#include <format>

namespace qb::uc {

namespace {

// There is one overload per alternative of UcProtoError::Kind. std::visit needs every alternative
// covered, so a kind added without an overload here fails to compile.
struct Text {
  std::string operator()(const UcProtoError::NotFound&) const { return "Entity not found."; }
  std::string operator()(const UcProtoError::AlreadyExists&) const { return "Already exists"; }
  std::string operator()(const UcProtoError::InvalidTableLocation& e) const {
    return std::format("Invalid table location: {}", e.message);
  }
  std::string operator()(const UcProtoError::InvalidArgument& e) const {
    return std::format("Invalid Argument: {}", e.message);
  }
  std::string operator()(const UcProtoError::Unauthenticated& e) const {
    return std::format("Unauthenticated: {}", e.message);
  }
  std::string operator()(const UcProtoError::InvalidIdentifier& e) const {
    return std::format("Invalid identifier: {}", e.error.text());
  }
  std::string operator()(const UcProtoError::Generic& e) const {
    return std::format("Generic error: {}", e.message);
  }
  // A SerDe error shows the JSON error's own text with no prefix, unlike the message-carrying
  // kinds.
  std::string operator()(const UcProtoError::SerDe& e) const { return e.error.text(); }
  std::string operator()(const UcProtoError::InvalidUrl& e) const {
    return std::format("invalid url: {}", e.error.text());
  }
  std::string operator()(const UcProtoError::Conflict&) const { return "Conflict"; }
};

}  // namespace

// The result depends on the held alternative; for example, InvalidArgument{"bad name"} gives
// "Invalid Argument: bad name".
std::string UcProtoError::text() const { return std::visit(Text{}, kind); }

}  // namespace qb::uc
