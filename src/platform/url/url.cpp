// URLs over ada (see url.hpp). ada parses and serializes; this file keeps
// the value semantics, the 4 GB limit and the failure reasons.
#include "platform/url/url.hpp"

#include <ada.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "platform/text/form.hpp"
#include "platform/url/failure.hpp"
#include "platform/url/plain_reference.hpp"
#include "platform/url/userinfo.hpp"

namespace qb::url {

struct Url::Impl {
  ada::url_aggregator url;
};

struct UrlAccess {
  static Url make(ada::url_aggregator&& url) {
    return Url(std::make_unique<Url::Impl>(Url::Impl{std::move(url)}));
  }
  static const ada::url_aggregator& ada(const Url& url) noexcept { return url.impl_->url; }
  static ada::url_aggregator& ada(Url& url) noexcept { return url.impl_->url; }
};

namespace {

// ada keeps offsets in 32 bits, and so refuses longer inputs.
constexpr std::size_t kMaxUrlBytes = std::numeric_limits<std::uint32_t>::max();

UrlError failure(std::string_view input, const detail::BaseInfo* base) {
  // Every refusal of the standard's parser is one of the steps that
  // find_failure examines; should it see none, the host is the likeliest
  // culprit, and its IDNA processing the most opaque part of it.
  return UrlError{detail::find_failure(input, base).value_or(UrlErrorKind::IdnaError)};
}

std::string_view component(const ada::url_aggregator& url, std::uint32_t start, std::uint32_t end) {
  const std::string_view href = url.get_href();
  return href.substr(start, end - start);
}

// A base that a plain reference (plain_reference.hpp) extends by appending:
// http or https (special, with a host, and no drive letters as in file
// URLs), a path ending in "/" (the parser drops only the empty segment after
// it), and no query or fragment (a joined path leaves those of the base
// behind, where the pathname setter would keep them).
bool is_plain_base(const ada::url_aggregator& base) noexcept {
  return (base.type == ada::scheme::HTTP || base.type == ada::scheme::HTTPS) &&
         !base.has_opaque_path && !base.has_search() && !base.has_hash() &&
         base.get_pathname().ends_with('/');
}

// The join of a plain reference to a plain base: the base with the path
// "base path + reference". The pathname setter reparses that whole path as
// the parser would have parsed the reference after the base path: a
// serialized path holds no dot segment and nothing the path state would
// change again, and the reference holds none either. Well under half the
// parser's cost, most of it the setter's walk over the path.
Url append_plainly(const ada::url_aggregator& base, std::string_view reference) {
  const std::string_view base_path = base.get_pathname();
  const std::size_t size = base_path.size() + reference.size();
  // The setter copies its input, so the path needs no allocation of its own
  // unless it is unusually long.
  std::array<char, 512> small;
  std::string large;
  char* path = small.data();
  if (size > small.size()) {
    large.resize(size);
    path = large.data();
  }
  std::memcpy(path, base_path.data(), base_path.size());
  std::memcpy(path + base_path.size(), reference.data(), reference.size());
  ada::url_aggregator joined = base;
  (void)joined.set_pathname(std::string_view(path, size));
  return UrlAccess::make(std::move(joined));
}

}  // namespace

Url::Url(std::unique_ptr<Impl> impl) noexcept : impl_(std::move(impl)) {}
Url::Url(const Url& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Url::Url(Url&& other) noexcept = default;
Url& Url::operator=(const Url& other) {
  if (this != &other) impl_ = std::make_unique<Impl>(*other.impl_);
  return *this;
}
Url& Url::operator=(Url&& other) noexcept = default;
Url::~Url() = default;

std::string_view Url::href() const noexcept { return impl_->url.get_href(); }

std::string_view Url::scheme() const noexcept {
  const std::string_view protocol = impl_->url.get_protocol();
  return protocol.substr(0, protocol.size() - 1);
}

std::string_view Url::host() const noexcept { return impl_->url.get_hostname(); }

std::string_view Url::path() const noexcept { return impl_->url.get_pathname(); }

std::string_view Url::query() const noexcept {
  const auto& url = impl_->url;
  if (!url.has_search()) return {};
  const ada::url_components& c = url.get_components();
  const std::uint32_t end = c.hash_start == ada::url_components::omitted
                                ? static_cast<std::uint32_t>(url.get_href().size())
                                : c.hash_start;
  return component(url, c.search_start + 1, end);
}

bool Url::has_query() const noexcept { return impl_->url.has_search(); }

std::string_view Url::fragment() const noexcept {
  const auto& url = impl_->url;
  if (!url.has_hash()) return {};
  return url.get_href().substr(url.get_components().hash_start + 1);
}

bool Url::has_fragment() const noexcept { return impl_->url.has_hash(); }

bool Url::has_opaque_path() const noexcept { return impl_->url.has_opaque_path; }

std::expected<Url, UrlError> parse_url(std::string_view input) {
  if (input.size() > kMaxUrlBytes) return std::unexpected(UrlError{UrlErrorKind::Overflow});
  auto parsed = ada::parse<ada::url_aggregator>(input);
  if (!parsed) return std::unexpected(failure(input, nullptr));
  return UrlAccess::make(std::move(*parsed));
}

std::expected<Url, UrlError> join_url(const Url& base, std::string_view reference) {
  if (reference.size() > kMaxUrlBytes - base.href().size()) {
    return std::unexpected(UrlError{UrlErrorKind::Overflow});
  }
  const ada::url_aggregator& base_url = UrlAccess::ada(base);
  if (is_plain_base(base_url) && detail::is_plain_reference(reference)) {
    return append_plainly(base_url, reference);
  }
  auto parsed = ada::parse<ada::url_aggregator>(reference, &base_url);
  if (!parsed) {
    const detail::BaseInfo info{base.scheme(), base.has_opaque_path()};
    return std::unexpected(failure(reference, &info));
  }
  return UrlAccess::make(std::move(*parsed));
}

void set_path(Url& url, std::string_view path) {
  if (url.has_opaque_path()) return;
  (void)UrlAccess::ada(url).set_pathname(path);
}

std::expected<void, UrlError> set_host(Url& url, std::string_view host) {
  if (url.has_opaque_path())
    return std::unexpected(UrlError{UrlErrorKind::SetHostOnCannotBeABaseUrl});
  const bool special = UrlAccess::ada(url).is_special();
  if (host.empty() && special && url.scheme() != "file") {
    return std::unexpected(UrlError{UrlErrorKind::EmptyHost});
  }
  if (!host.empty()) {
    // The whole text must be one host: the setter itself would stop at the
    // first "/", "?", "#" or ":" and keep what came before. Those characters
    // (and "@", "\") are forbidden in every host, but may hide a valid host
    // when judged in a URL.
    if (host.starts_with('[') ? !host.ends_with(']')
                              : host.find_first_of(":/?#@\\") != std::string_view::npos) {
      return std::unexpected(UrlError{host.starts_with('[')
                                          ? UrlErrorKind::InvalidIpv6Address
                                          : UrlErrorKind::InvalidDomainCharacter});
    }
    if (auto reason = detail::host_failure(host, special))
      return std::unexpected(UrlError{*reason});
  }
  if (!UrlAccess::ada(url).set_hostname(host)) {
    return std::unexpected(UrlError{UrlErrorKind::InvalidDomainCharacter});
  }
  return {};
}

Url without_userinfo(Url url) {
  ada::url_aggregator& u = UrlAccess::ada(url);
  if (u.has_credentials()) {
    u.set_username("");
    u.set_password("");
  }
  return url;
}

Url with_trailing_slash(Url url) {
  const std::string_view path = url.path();
  if (url.has_opaque_path() || path.ends_with('/')) return url;
  set_path(url, std::string(path) + "/");
  return url;
}

void append_query_pair(Url& url, std::string_view key, std::string_view value) {
  std::string query(url.query());
  qb::text::append_form_pair(query, key, value);
  // The setter drops one leading "?", which a query may itself begin with.
  UrlAccess::ada(url).set_search("?" + query);
}

}  // namespace qb::url
