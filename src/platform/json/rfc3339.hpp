// Timestamps as RFC 3339 text, the JSON form of the Timestamp well-known type.
//
// Reading takes `YYYY-MM-DDTHH:MM:SS`, an optional fraction of one to nine
// digits and a zone (`Z` or `+HH:MM` / `-HH:MM`), and fails with a short
// reason ("bad month", "invalid date", ...). Writing gives UTC with `Z` and
// 0, 3, 6 or 9 fraction digits, the fewest that hold `nanos` exactly.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/record/wellknown.hpp"

namespace qb::json {

inline constexpr std::int64_t kMinTimestampSeconds = -62135596800;  // 0001-01-01T00:00:00Z
inline constexpr std::int64_t kMaxTimestampSeconds = 253402300799;  // 9999-12-31T23:59:59Z

// The timestamp, or the reason the text is not one.
std::expected<rec::Timestamp, std::string_view> parse_rfc3339(std::string_view text);

namespace detail {
// The same, field by field and reason by reason: parse_rfc3339 reads the
// usual layout at fixed places and leaves every other text to this one.
// Tests hold the two against each other.
std::expected<rec::Timestamp, std::string_view> parse_rfc3339_reference(std::string_view text);
}  // namespace detail

// Appends the text (without quotes), or returns the error message of a
// timestamp outside 0001-01-01..9999-12-31 or with nanos outside 0..999999999.
std::expected<void, std::string> append_rfc3339(std::string& out, const rec::Timestamp& value);

}  // namespace qb::json
