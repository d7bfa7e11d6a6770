// Catalog and storage URLs turned into references: a volume (and a path in
// it), a table, or a storage location.
//
//   vol+dbfs:/Volumes/<catalog>/<schema>/<volume>[/<path>]   (read without URL parsing)
//   uc:///Volumes/<catalog>/<schema>/<volume>[/<path>]
//   uc:///Tables/<catalog>/<schema>/<table>
//   s3://bucket/key, abfss://..., https://..., file:///...   (a Path)
//
// Names are percent-decoded and must then be UTF-8; the path inside a volume
// is kept as written. Pure: no state, no I/O.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <variant>

#include "platform/url/url.hpp"
#include "uc-proto/error.hpp"

namespace qb::uc {

struct UcReference {
  struct Volume {
    std::string catalog;
    std::string schema;
    std::string volume;
    std::string path;  // "" for the volume itself; segments joined by "/", undecoded
    friend bool operator==(const Volume&, const Volume&) = default;
  };
  struct Table {
    std::string catalog;
    std::string schema;
    std::string table;
    friend bool operator==(const Table&, const Table&) = default;
  };
  struct Path {
    url::Url url;  // as the URL library serializes it
    friend bool operator==(const Path&, const Path&) = default;
  };

  std::variant<Volume, Table, Path> value;
};

// Every failure is UcProtoError::InvalidArgument.
std::expected<UcReference, UcProtoError> parse_uc_reference(std::string_view text);

}  // namespace qb::uc
