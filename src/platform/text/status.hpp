// HTTP status codes as they appear in error texts: the number, a space and
// the standard reason phrase ("404 Not Found"), or "<unknown status code>"
// after the space for a number that has none.
//
// The one reason-phrase table of the system is the IANA HTTP Status Code
// Registry in the wording of RFC 9110 and the RFCs it cites ("413 Content Too
// Large", "422 Unprocessable Content"), without the entries the registry
// marks unused (306, 418) or temporary.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qb::text {

std::optional<std::string_view> reason_phrase(std::uint16_t status) noexcept;

std::string status_text(std::uint16_t status);

}  // namespace qb::text
