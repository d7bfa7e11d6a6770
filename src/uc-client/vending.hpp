// Temporary credential vending: from a table, volume or model-version name,
// or a storage path, to a credential. Each flow is a lookup row and a
// credential row of the request road put together:
//
//   table:          GET tables/{name} (three flags false)  -> POST temporary-table-credentials
//   volume:         GET volumes/{name} (include_browse false) -> POST temporary-volume-credentials
//   path:           the path parsed as a URL with a host     -> POST temporary-path-credentials
//   model version:  GET models/{name}/versions/{v} (failure ignored)
//                                                   -> POST temporary-model-version-credentials
//
// The credential requests are sent unclassified: a refusal is read by the
// service's error body, so callers get the API kind its error_code names.
// An empty `url` in the reply is filled from the looked-up storage location.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>

#include "platform/text/uuid.hpp"
#include "platform/url/url.hpp"
#include "uc-client/error.hpp"
#include "uc-client/handle.hpp"
#include "uc-proto/temporary_credential_record.hpp"

namespace qb::uc {

enum class Access : std::uint8_t { Read, ReadWrite };
enum class PathAccess : std::uint8_t { Read, ReadWrite, CreateTable };

// The operation texts callers give (compared after ASCII lower-casing):
// "read", "read_write", and "write" for volumes and model versions. The error
// is the message of the refusal.
enum class VendTarget : std::uint8_t { Table, Volume, ModelVersion };
std::expected<Access, std::string> parse_access(std::string_view text, VendTarget target);
// "read", "read_write" or "create_table".
std::expected<PathAccess, std::string> parse_path_access(std::string_view text);

std::expected<std::pair<TemporaryCredential, text::Uuid>, UcClientError>
vend_temporary_table_credential(const UcRestClient& client, std::string_view full_name,
                                Access access);

std::expected<std::pair<TemporaryCredential, text::Uuid>, UcClientError>
vend_temporary_volume_credential(const UcRestClient& client, std::string_view full_name,
                                 Access access);

std::expected<std::pair<TemporaryCredential, url::Url>, UcClientError>
vend_temporary_path_credential(const UcRestClient& client, std::string_view path, PathAccess access,
                               std::optional<bool> dry_run);

std::expected<TemporaryCredential, UcClientError> vend_temporary_model_version_credential(
    const UcRestClient& client, std::string_view full_name, std::int64_t version, Access access);

}  // namespace qb::uc
