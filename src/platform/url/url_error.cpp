// The texts and names of URL failures, one row per kind.
#include "platform/url/url_error.hpp"

#include <array>

namespace qb::url {
namespace {

// One row per failure kind: the kind itself, the name that debug_name returns and the message that
// text returns.
struct KindInfo {
  UrlErrorKind kind;
  std::string_view name;
  std::string_view text;
};

// The table is indexed by the kind's numeric value, so row i must describe the kind whose value is
// i. A row left out of the ten would be value-initialized with kind value 0 at its index, which
// the check below rejects.
constexpr std::array<KindInfo, 10> kKinds = {{
    {UrlErrorKind::EmptyHost, "EmptyHost", "empty host"},
    {UrlErrorKind::IdnaError, "IdnaError", "invalid international domain name"},
    {UrlErrorKind::InvalidPort, "InvalidPort", "invalid port number"},
    {UrlErrorKind::InvalidIpv4Address, "InvalidIpv4Address", "invalid IPv4 address"},
    {UrlErrorKind::InvalidIpv6Address, "InvalidIpv6Address", "invalid IPv6 address"},
    {UrlErrorKind::InvalidDomainCharacter, "InvalidDomainCharacter", "invalid domain character"},
    {UrlErrorKind::RelativeUrlWithoutBase, "RelativeUrlWithoutBase", "relative URL without a base"},
    {UrlErrorKind::RelativeUrlWithCannotBeABaseBase, "RelativeUrlWithCannotBeABaseBase",
     "relative URL with a cannot-be-a-base base"},
    {UrlErrorKind::SetHostOnCannotBeABaseUrl, "SetHostOnCannotBeABaseUrl",
     "a cannot-be-a-base URL doesn\u2019t have a host to set"},
    {UrlErrorKind::Overflow, "Overflow", "URLs more than 4 GB are not supported"},
}};

// Runs at compile time. For example, swapping the first two rows puts IdnaError at index 0, so the
// check returns false and the static_assert stops the build.
constexpr bool rows_in_kind_order() {
  for (std::size_t i = 0; i < kKinds.size(); ++i) {
    if (static_cast<std::size_t>(kKinds[i].kind) != i) return false;
  }
  return true;
}
static_assert(rows_in_kind_order());

}  // namespace

// A direct index with no search; the static_assert guarantees that the row found belongs to this
// kind.
std::string_view UrlError::text() const noexcept {
  return kKinds[static_cast<std::size_t>(kind)].text;
}

// The same lookup as text, returning the enumerator's spelled name.
std::string_view UrlError::debug_name() const noexcept {
  return kKinds[static_cast<std::size_t>(kind)].name;
}

}  // namespace qb::url
