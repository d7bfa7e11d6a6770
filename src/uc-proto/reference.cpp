// Catalog and storage URL references.
#include "uc-proto/reference.hpp"

#include <array>
#include <format>
#include <utility>
#include <vector>

#include "platform/text/percent.hpp"
#include "platform/text/utf8.hpp"

namespace qb::uc {

namespace {

using Segments = std::vector<std::string_view>;
using Securable = std::variant<UcReference::Volume, UcReference::Table>;

constexpr std::string_view kVolumePrefix = "vol+dbfs:";

// Compared exactly against the parsed scheme. A URL whose scheme is one of these 13 becomes a Path
// that holds the parsed URL, and its host and path are not checked.
constexpr std::array<std::string_view, 13> kStorageSchemes = {
    "s3", "s3a", "gs", "gcs", "abfs", "abfss", "az", "azure", "adl", "r2", "http", "https", "file"};

// Wraps every failure in this file as InvalidArgument, which is the only error kind
// parse_uc_reference returns.
UcProtoError invalid_argument(std::string message) {
  return UcProtoError{UcProtoError::InvalidArgument{std::move(message)}};
}

// The non-empty pieces of `text` between "/".
Segments split_segments(std::string_view text) {
  // Empty pieces are dropped, so leading, trailing and doubled slashes vanish. For example,
  // "/Volumes//c/s/v/" gives Volumes, c, s, v. An empty or all-slash input gives no segments.
  Segments out;
  while (!text.empty()) {
    std::size_t slash = text.find('/');
    std::string_view piece = text.substr(0, slash);
    if (!piece.empty()) out.push_back(piece);
    if (slash == std::string_view::npos) break;
    text.remove_prefix(slash + 1);
  }
  return out;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Only ASCII A to Z is folded, by adding 32 ('A' is 65 and 'a' is 97). Every other byte,
    // including each byte of a multi-byte UTF-8 sequence, must match exactly.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

std::expected<std::string, std::string> decode_name(std::string_view segment) {
  // Decoding comes first, and the UTF-8 check runs on the decoded bytes. So "%FF" decodes to the
  // single byte 0xFF, which fails the check, while a plain ASCII name passes unchanged.
  std::string decoded = text::percent_decode(segment);
  if (auto valid = text::validate_utf8(decoded); !valid) {
    return std::unexpected(
        std::format("invalid percent-encoding in `{}`: {}", segment, valid.error().text()));
  }
  return decoded;
}

// Decodes segments[1..3] into the three names, in order.
std::expected<std::array<std::string, 3>, std::string> decode_names(const Segments& segments) {
  std::array<std::string, 3> names;
  // Requires segments to hold at least four items: index 0 is the kind and 1 to 3 are the names.
  // Both callers in read_segments check the size first. The first name that fails stops the loop,
  // and its message is returned as is.
  for (std::size_t i = 0; i < 3; ++i) {
    auto name = decode_name(segments[i + 1]);
    if (!name) return std::unexpected(std::move(name.error()));
    names[i] = std::move(*name);
  }
  return names;
}

// Joins segments from index `from` onward with "/", without decoding them. With exactly four
// segments and from 4, the result is "", which marks the volume itself. Because split_segments
// already dropped empty pieces, "dir//f/" comes back as "dir/f".
std::string join_path(const Segments& segments, std::size_t from) {
  std::string out;
  for (std::size_t i = from; i < segments.size(); ++i) {
    if (i > from) out.push_back('/');
    out += segments[i];
  }
  return out;
}

// The securable that the path segments name, or why they name none.
std::expected<Securable, std::string> read_segments(const Segments& segments) {
  if (segments.empty()) return std::unexpected(
      "empty path; expected `/Volumes/...` or `/Tables/...`");
  std::string_view kind = segments[0];
  // The kind is matched without case, so "VOLUMES" and "volumes" both work; the names after it
  // keep their case.
  if (equals_ignoring_ascii_case(kind, "volumes")) {
    // A Volumes path needs all three names and may carry more segments as the path inside the
    // volume. For example, Volumes/c/s/v/a/b gives path "a/b".
    if (segments.size() < 4) {
      return std::unexpected(
          "`uc:///Volumes/<catalog>/<schema>/<volume>[/<path>]` requires all three names");
    }
    auto names = decode_names(segments);
    if (!names) return std::unexpected(std::move(names.error()));
    auto& [catalog, schema, volume] = *names;
    return UcReference::Volume{std::move(catalog), std::move(schema), std::move(volume),
                               join_path(segments, 4)};
  }
  if (equals_ignoring_ascii_case(kind, "tables")) {
    // A Tables path takes exactly the three names; an extra segment is an error rather than a
    // path.
    if (segments.size() != 4) {
      return std::unexpected(
          "`uc:///Tables/<catalog>/<schema>/<table>` requires exactly three name segments");
    }
    auto names = decode_names(segments);
    if (!names) return std::unexpected(std::move(names.error()));
    auto& [catalog, schema, table] = *names;
    return UcReference::Table{std::move(catalog), std::move(schema), std::move(table)};
  }
  return std::unexpected(std::format(
      "unknown securable kind `{}`; expected `Volumes` or `Tables` (case-insensitive)", kind));
}

std::expected<UcReference, UcProtoError> parse_volume_path(std::string_view text) {
  // Requires text to start with kVolumePrefix, which parse_uc_reference checks, so this substr
  // never runs past the end.
  std::string_view rest = text.substr(kVolumePrefix.size());
  while (!rest.empty() && rest.front() == '/') rest.remove_prefix(1);
  auto securable = read_segments(split_segments(rest));
  std::string message;
  if (!securable) {
    message = std::move(securable.error());
  } else if (auto* volume = std::get_if<UcReference::Volume>(&*securable)) {
    return UcReference{std::move(*volume)};
  } else {
    message = "expected `vol+dbfs:/Volumes/<catalog>/<schema>/<volume>[/<path>]`";
  }
  return std::unexpected(invalid_argument(std::format("invalid vol+dbfs URL `{}`: {}", text,
      message)));
}

std::expected<Securable, std::string> read_uc_url(const url::Url& url) {
  if (!url.host().empty()) {
    return std::unexpected(std::format(
        "`uc` URLs must use an empty authority (e.g. `uc:///Volumes/...`), got host `{}`",
        url.host()));
  }
  std::string_view path = url.path();
  if (path.empty() || path.front() != '/') {
    return std::unexpected(std::format("expected an absolute path, got `{}`", path));
  }
  return read_segments(split_segments(path));
}

}  // namespace

std::expected<UcReference, UcProtoError> parse_uc_reference(std::string_view text) {
  // The vol+dbfs form is checked before URL parsing, so reading it never depends on how the URL
  // library treats that scheme. The match is case-sensitive.
  if (text.starts_with(kVolumePrefix)) return parse_volume_path(text);
  auto url = url::parse_url(text);
  if (!url) {
    return std::unexpected(
        invalid_argument(std::format("could not parse `{}`: {}", text, url.error().text())));
  }
  std::string_view scheme = url->scheme();
  if (scheme == "uc") {
    auto securable = read_uc_url(*url);
    if (!securable) {
      return std::unexpected(
          invalid_argument(std::format("invalid uc URL `{}`: {}", text, securable.error())));
    }
    // Moves whichever alternative read_uc_url produced, Volume or Table, into the UcReference
    // alternative of the same type.
    return std::visit([](auto&& s) { return UcReference{std::move(s)}; }, std::move(*securable));
  }
  for (std::string_view storage : kStorageSchemes) {
    if (scheme == storage) return UcReference{UcReference::Path{std::move(*url)}};
  }
  return std::unexpected(invalid_argument(std::format(
      "unsupported URL scheme `{}` (expected `uc`, `vol+dbfs`, or a cloud scheme like "
      "`s3`/`gs`/`abfss`)",
      scheme)));
}

}  // namespace qb::uc
