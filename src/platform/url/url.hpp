// URLs by the WHATWG URL Standard, with ada underneath: parse an absolute
// URL, join a relative reference to a base, set a path or host, append form-
// encoded query pairs, and read the serialization and its parts.
//
// `Url` is a plain value: a copy is a copy of the parsed form (one
// allocation), independent of the original, so copies may move between
// threads freely.
//
//   auto base = qb::url::with_trailing_slash(*qb::url::parse_url("https://h/api"));
//   auto url = qb::url::join_url(base, "v1/runs/" + id);      // https://h/api/v1/runs/...
//   qb::url::append_query_pair(*url, "page_size", "10");       // ...?page_size=10
#pragma once

#include <expected>
#include <memory>
#include <string_view>

#include "platform/url/url_error.hpp"

namespace qb::url {

class Url {
 public:
  struct Impl;

  Url(const Url& other);
  Url(Url&& other) noexcept;
  Url& operator=(const Url& other);
  Url& operator=(Url&& other) noexcept;
  ~Url();

  // The serialization ("https://h/a?b#c").
  std::string_view href() const noexcept;
  // Lower case, without the ":" ("https").
  std::string_view scheme() const noexcept;
  // The serialized host ("example.com", "[::1]", "1.2.3.4"); empty when the
  // URL has no host or an empty one (file:///x).
  std::string_view host() const noexcept;
  // From the first "/" of the path up to the query or fragment; for a URL
  // with an opaque path (mailto:a), that opaque text.
  std::string_view path() const noexcept;
  // The query without its "?"; empty when there is none or it is empty.
  std::string_view query() const noexcept;
  bool has_query() const noexcept;
  // The fragment without its "#".
  std::string_view fragment() const noexcept;
  bool has_fragment() const noexcept;
  // A URL with an opaque path ("mailto:a", "data:,x") cannot be a base for
  // relative references and has no host to set.
  bool has_opaque_path() const noexcept;

  friend bool operator==(const Url& a, const Url& b) noexcept { return a.href() == b.href(); }

 private:
  explicit Url(std::unique_ptr<Impl> impl) noexcept;

  std::unique_ptr<Impl> impl_;  // null only after a move (then only assign or destroy)

  friend struct UrlAccess;
};

// An absolute URL.
std::expected<Url, UrlError> parse_url(std::string_view input);

// `reference` resolved against `base` (a relative path, "?q", "#f", "//host",
// or an absolute URL, which ignores the base).
std::expected<Url, UrlError> join_url(const Url& base, std::string_view reference);

// The URL Standard's pathname setter: the path is parsed as a path (dot
// segments resolved, characters outside the path set percent-encoded). No
// effect on a URL with an opaque path.
void set_path(Url& url, std::string_view path);

// Replaces the host. `host` must be a host alone: no port, path or
// credentials. Fails on a URL with an opaque path, and with the host
// parser's reason for a host the URL's scheme does not accept.
std::expected<void, UrlError> set_host(Url& url, std::string_view host);

// The URL with "/" appended to its path unless the path already ends in one
// ("/api" becomes "/api/", "" becomes "/"); query and fragment are kept. The
// base URL of every client is made this way, so that joining "x" to it
// appends to the base path instead of replacing its last segment.
Url with_trailing_slash(Url url);

// Appends "key=value" to the query, form-encoded (platform/text/form.hpp),
// after an "&" when the query already holds text; the first pair opens the
// query with "?".
void append_query_pair(Url& url, std::string_view key, std::string_view value);

}  // namespace qb::url
