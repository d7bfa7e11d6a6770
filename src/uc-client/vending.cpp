// The four vending flows, composed from rows of the request road.
#include "uc-client/vending.hpp"

#include <format>

#include "platform/json/read.hpp"
#include "platform/url/userinfo.hpp"
#include "uc-client/operations.hpp"
#include "uc-client/road.hpp"
#include "uc-proto/json.hpp"

namespace qb::uc {

namespace {

// Turns a caller's object name or storage path into a temporary credential by chaining a lookup
// request and a credential request through `run`. Each flow returns the first error either request
// produces. Each credential row is a copy of an ops row, re-set by `vending` so its reply body is
// parsed to a JSON value and decoded here. Table and volume flows also return the looked-up
// object's parsed UUID, and the path flow returns the parsed URL. After a successful credential
// request, fill_url copies the looked-up storage location into an empty url.
std::expected<TemporaryCredential, json::Error> decode_from_value(std::string_view body) {
  auto tree = json::parse(body);
  if (!tree) return std::unexpected(tree.error());
  return decode_temporary_credential_from_value(std::move(*tree));
}

// A credential row sent the vending way: unclassified, read through a value.
template <class Op>
constexpr Op vending(Op op) {
  op.mode = SendMode::Unmapped;
  // A parse failure is returned as the parser's own error, unchanged; only a well-formed body
  // reaches the credential decoder.
  op.decode = &decode_from_value;
  return op;
}

// `vending` takes the ops row by value, so only these copies change and the ops rows keep their
// own mode and decoder for any other caller.
constexpr auto table_credential = vending(ops::generate_temporary_table_credentials);
constexpr auto volume_credential = vending(ops::generate_temporary_volume_credentials);
constexpr auto path_credential = vending(ops::generate_temporary_path_credentials);
constexpr auto model_version_credential =
    vending(ops::generate_temporary_model_version_credentials);

// Only the 26 ASCII capitals change, and every other byte passes through as is, so "Read_WRITE"
// becomes "read_write".
std::string ascii_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Read maps to operation 1, read-write to 2 in every operation enum.
std::int32_t operation_number(Access access) { return access == Access::Read ? 1 : 2; }

// A url the server sent is never overwritten, and a missing or empty location leaves an empty url
// empty.
void fill_url(TemporaryCredential& credential, const std::optional<std::string>& location) {
  if (credential.url.empty() && location && !location->empty()) credential.url = *location;
}

// Callers run this before the credential request, so an id that fails to parse stops the flow with
// an InvalidIdentifier carrying the parser's error.
std::expected<text::Uuid, UcClientError> parse_id(const std::string& id) {
  auto uuid = text::parse_uuid(id);
  if (!uuid) {
    return std::unexpected(
        UcClientError{UcClientError::Common{{UcProtoError::InvalidIdentifier{uuid.error()}}}});
  }
  return *uuid;
}

}  // namespace

// "write" is an alias only for volume and model-version targets: "WRITE" with Volume gives
// ReadWrite, while with Table it falls through to the error. The message quotes the caller's text,
// not the lower-cased copy.
std::expected<Access, std::string> parse_access(std::string_view text, VendTarget target) {
  const std::string lower = ascii_lower(text);
  if (lower == "read") return Access::Read;
  if (lower == "read_write") return Access::ReadWrite;
  if (lower == "write" && target != VendTarget::Table) return Access::ReadWrite;
  return std::unexpected(
      std::format("Invalid operation: {}. Must be 'read' or 'read_write'", text));
}

// There is no "write" alias here; "write" is refused.
std::expected<PathAccess, std::string> parse_path_access(std::string_view text) {
  const std::string lower = ascii_lower(text);
  if (lower == "read") return PathAccess::Read;
  if (lower == "read_write") return PathAccess::ReadWrite;
  if (lower == "create_table") return PathAccess::CreateTable;
  return std::unexpected(
      std::format("Invalid operation: {}. Must be 'read', 'read_write', or 'create_table'", text));
}

std::expected<std::pair<TemporaryCredential, text::Uuid>, UcClientError>
vend_temporary_table_credential(const UcRestClient& client, std::string_view full_name,
                                Access access) {
  // If the lookup fails, its error is returned and no credential request is sent.
  auto table = run(ops::get_table, client,
                   {.full_name = std::string(full_name),
                    .include_delta_metadata = false,
                    .include_browse = false,
                    .include_manifest_capabilities = false});
  if (!table) return std::unexpected(std::move(table).error());
  // The same string is both checked by parse_id and sent as table_id, so the returned UUID always
  // matches the id the credential was asked for.
  const std::string id = table->table_id.value_or("");
  auto uuid = parse_id(id);
  if (!uuid) return std::unexpected(std::move(uuid).error());
  auto credential =
      run(table_credential, client, {.table_id = id, .operation = {operation_number(access)}});
  if (!credential) return std::unexpected(std::move(credential).error());
  // Only a credential whose url is empty takes the table's optional storage_location.
  fill_url(*credential, table->storage_location);
  return std::pair{std::move(*credential), *uuid};
}

std::expected<std::pair<TemporaryCredential, text::Uuid>, UcClientError>
vend_temporary_volume_credential(const UcRestClient& client, std::string_view full_name,
                                 Access access) {
  auto volume =
      run(ops::get_volume, client, {.name = std::string(full_name), .include_browse = false});
  if (!volume) return std::unexpected(std::move(volume).error());
  auto uuid = parse_id(volume->volume_id);
  if (!uuid) return std::unexpected(std::move(uuid).error());
  // The request sends volume_id in its original string form; the parsed UUID is only returned to
  // the caller.
  auto credential = run(volume_credential, client,
                        {.volume_id = volume->volume_id, .operation = {operation_number(access)}});
  if (!credential) return std::unexpected(std::move(credential).error());
  fill_url(*credential, volume->storage_location);
  return std::pair{std::move(*credential), *uuid};
}

std::expected<std::pair<TemporaryCredential, url::Url>, UcClientError>
vend_temporary_path_credential(const UcRestClient& client, std::string_view path, PathAccess access,
                               std::optional<bool> dry_run) {
  // The path is checked locally, and either failure is reported as a RequestError before any
  // request is sent.
  auto target = url::parse_url(path);
  if (!target) {
    return std::unexpected(UcClientError{UcClientError::RequestError{
        http::ClientError::builder("invalid URL: " + std::string(target.error().text()))}});
  }
  // The message prints the URL as url::without_userinfo gives it, not the caller's raw text.
  if (target->host().empty()) {
    return std::unexpected(UcClientError{UcClientError::RequestError{
        http::ClientError::builder("URL has no host: " +
                                   std::string(url::without_userinfo(*target).href()))}});
  }
  // Read maps to 1, ReadWrite to 2 and CreateTable to 3. This mapping is separate from
  // operation_number, which has no third value.
  const std::int32_t number = access == PathAccess::Read        ? 1
                              : access == PathAccess::ReadWrite ? 2
                                                                : 3;
  auto credential =
      run(path_credential, client,
          {.url = std::string(target->href()), .operation = {number}, .dry_run = dry_run});
  if (!credential) return std::unexpected(std::move(credential).error());
  // No lookup is made in this flow, so the url is never filled in.
  return std::pair{std::move(*credential), std::move(*target)};
}

std::expected<TemporaryCredential, UcClientError> vend_temporary_model_version_credential(
    const UcRestClient& client, std::string_view full_name, std::int64_t version, Access access) {
  std::vector<std::string_view> parts;
  // Splits on every dot: "a.b.c" gives three parts and "a.b" gives two. On the last part find
  // returns npos, and substr then takes the rest of the string. "a..b" gives "a", "" and "b",
  // which passes the count check.
  for (std::size_t start = 0;;) {
    const std::size_t dot = full_name.find('.', start);
    parts.push_back(full_name.substr(start, dot - start));
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  // The count is checked before either request is sent.
  if (parts.size() != 3) {
    return std::unexpected(UcClientError{UcClientError::Common{{UcProtoError::InvalidArgument{
        "full_name must be a three-level catalog.schema.model name"}}}});
  }
  // The lookup only supplies a fallback location; its failure is not the
  // caller's concern.
  std::optional<std::string> location;
  // The lookup costs one request even when it fails. A reply without storage_location leaves the
  // location unset.
  if (auto found = run(ops::get_model_version, client,
                       {.full_name = std::string(full_name), .version = version})) {
    location = std::move(found->storage_location);
  }
  // The three names come from the caller's split text, not from the lookup reply.
  auto credential = run(model_version_credential, client,
                        {.catalog_name = std::string(parts[0]),
                         .schema_name = std::string(parts[1]),
                         .model_name = std::string(parts[2]),
                         .version = version,
                         .operation = {operation_number(access)}});
  if (!credential) return std::unexpected(std::move(credential).error());
  // When the lookup failed, location is nullopt and the url stays as the server sent it.
  fill_url(*credential, location);
  return std::move(*credential);
}

}  // namespace qb::uc
