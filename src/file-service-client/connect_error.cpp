// Connect codes, their names, and the call error's texts.
#include "file-service-client/connect_error.hpp"

#include <array>

#include "platform/text/debug_escape.hpp"

namespace qb::fs {

namespace {

// The names are in code order, so the name of code n sits at index n - 1.
constexpr std::array<std::string_view, 16> kCodeNames = {
    "canceled",
    "unknown",
    "invalid_argument",
    "deadline_exceeded",
    "not_found",
    "already_exists",
    "permission_denied",
    "resource_exhausted",
    "failed_precondition",
    "aborted",
    "out_of_range",
    "unimplemented",
    "internal",
    "unavailable",
    "data_loss",
    "unauthenticated",
};

}  // namespace

std::string_view connect_code_name(ConnectCode code) noexcept {
  auto n = static_cast<std::size_t>(code);
  // Any value outside 1..16, such as 0, is reported as "unknown" instead of being read out of
  // range.
  return n >= 1 && n <= kCodeNames.size() ? kCodeNames[n - 1] : "unknown";
}

std::optional<ConnectCode> connect_code_from_name(std::string_view name) noexcept {
  for (std::size_t i = 0; i < kCodeNames.size(); ++i) {
    // Index i maps back to code i + 1; e.g. "not_found" at index 4 gives NotFound, which is 5.
    if (kCodeNames[i] == name) return static_cast<ConnectCode>(i + 1);
  }
  return std::nullopt;
}

std::string ConnectCallError::text() const {
  std::string out(connect_code_name(code));
  if (message) {
    out += ": ";
    out += *message;
  }
  return out;
}

std::string ConnectCallError::debug_text() const {
  std::string out = "ConnectCallError { code: ";
  out += connect_code_name(code);
  out += ", message: ";
  if (message) {
    out += "Some(";
    text::append_debug_string(out, *message);
    out += ")";
  } else {
    out += "None";
  }
  out += ", details: " + std::to_string(details.size()) + " }";
  return out;
}

ConnectCallError call_error_from_transport(http::ErrorBox failure) {
  // Walks the causes from the outermost error; the first call error found is copied out and the
  // rest of the chain, failure included, is dropped.
  for (const http::Error* e = failure.get(); e != nullptr; e = e->cause()) {
    if (auto* call = dynamic_cast<const ConnectCallError*>(e)) return *call;
  }
  ConnectCallError out(ConnectCode::Unavailable, "request failed: " + failure->text());
  // The failure is kept as source so cause() still reaches it.
  out.source = std::move(failure);
  return out;
}

}  // namespace qb::fs
