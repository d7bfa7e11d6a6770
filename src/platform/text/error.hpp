// The failure of a text codec (UUID, base64, path segment): its text is all a
// caller can do anything with, and it is written exactly where the failure
// is found.
#pragma once

#include <string>

namespace qb::text {

struct Error {
  std::string message;

  const std::string& text() const noexcept { return message; }
  friend bool operator==(const Error&, const Error&) = default;
};

}  // namespace qb::text
