// Records of catalogs, schemas, volumes, external locations, registered
// models, model versions and secrets, as the server returns them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "uc-proto/enums.hpp"
#include "uc-proto/equality.hpp"

namespace qb::uc {

// Plain records, one per kind of catalog object, each paired below with a rec::Describe
// specialization that gives its type name as text and a tuple of field entries. Each entry pairs a
// key string, spelled the same as the member, with a member pointer. Members without std::optional
// cannot be absent and hold their default until set, while optional members can be absent. Every
// Describe lists each member of its record exactly once, in declaration order. A new member
// therefore needs a matching field line, or it is left out of the description. Only Secret::values
// is marked redacted.
struct Catalog {
  std::string name;
  std::optional<std::string> id;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  rec::Map<std::string> properties;
  std::optional<std::string> storage_root;
  std::optional<std::string> provider_name;
  std::optional<std::string> share_name;
  // Optional here, while Volume::volume_type and ModelVersion::status are always present.
  std::optional<rec::OpenEnum<CatalogType>> catalog_type;
  // A catalog carries both storage_root and storage_location, and either may be absent
  // independently.
  std::optional<std::string> storage_location;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  // A tri-state value: unset is distinct from false.
  std::optional<bool> browse_only;
};

struct Schema {
  std::string name;
  std::string catalog_name;
  std::string full_name;
  std::optional<std::string> comment;
  rec::Map<std::string> properties;
  std::optional<std::string> owner;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> schema_id;
  std::optional<std::string> storage_root;
  std::optional<std::string> storage_location;
};

// Unlike Catalog::id, the id and storage_location are plain strings here. The vending volume flow
// reads volume_id directly and passes storage_location to fill_url.
struct Volume {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string full_name;
  std::string storage_location;
  // The vending volume flow parses this as a UUID. A value that does not parse fails that flow
  // with InvalidIdentifier.
  std::string volume_id;
  rec::OpenEnum<VolumeType> volume_type;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<bool> browse_only;
  std::optional<std::string> metastore_id;
};

struct ExternalLocation {
  std::string name;
  std::string url;
  std::string credential_name;
  // Defaults to false, so a record built without setting it reads as writable.
  bool read_only = false;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
  // credential_id is a plain string, while external_location_id is optional.
  std::string credential_id;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<bool> browse_only;
  std::optional<std::string> external_location_id;
};

struct RegisteredModel {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  std::string full_name;
  // The only location a registered model carries, and it may be absent.
  std::optional<std::string> storage_location;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::string> id;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> metastore_id;
  std::optional<bool> browse_only;
};

struct ModelVersion {
  std::string model_name;
  std::string catalog_name;
  std::string schema_name;
  // Defaults to 0 and has the same std::int64_t type that the model-version vending flow takes as
  // its version.
  std::int64_t version = 0;
  std::string source;
  std::optional<std::string> run_id;
  rec::OpenEnum<ModelVersionStatus> status;
  // The model-version vending flow uses this as the fallback url for an empty credential url.
  std::optional<std::string> storage_location;
  std::optional<std::string> comment;
  std::optional<std::string> id;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> metastore_id;
  std::optional<bool> browse_only;
};

// `values` holds the secret material: debug text shows "[REDACTED]".
struct Secret {
  std::string name;
  std::optional<std::string> id;
  // keys and values are separate members, and nothing in the record keeps them in step.
  std::vector<std::string> keys;
  std::int64_t version = 0;
  // Redaction applies only to the described form. The member holds the plain strings, so copying a
  // Secret copies the secret material.
  rec::Map<std::string> values;
  std::optional<std::string> comment;
  std::optional<std::string> owner;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> metastore_id;
};

}  // namespace qb::uc

namespace qb::rec {

// All 15 Catalog members are listed, in declaration order.
template <>
struct Describe<uc::Catalog> {
  static constexpr std::string_view name = "Catalog";
  // Built as a constexpr tuple, so each field(...) call must be usable at compile time.
  static constexpr auto fields = std::tuple{
      field("name", &uc::Catalog::name),
      field("id", &uc::Catalog::id),
      field("owner", &uc::Catalog::owner),
      field("comment", &uc::Catalog::comment),
      field("properties", &uc::Catalog::properties),
      field("storage_root", &uc::Catalog::storage_root),
      field("provider_name", &uc::Catalog::provider_name),
      field("share_name", &uc::Catalog::share_name),
      field("catalog_type", &uc::Catalog::catalog_type),
      field("storage_location", &uc::Catalog::storage_location),
      field("created_at", &uc::Catalog::created_at),
      field("created_by", &uc::Catalog::created_by),
      field("updated_at", &uc::Catalog::updated_at),
      field("updated_by", &uc::Catalog::updated_by),
      field("browse_only", &uc::Catalog::browse_only),
  };
};

// All 13 Schema members are listed, in declaration order.
template <>
struct Describe<uc::Schema> {
  static constexpr std::string_view name = "Schema";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Schema::name),
      field("catalog_name", &uc::Schema::catalog_name),
      field("full_name", &uc::Schema::full_name),
      field("comment", &uc::Schema::comment),
      field("properties", &uc::Schema::properties),
      field("owner", &uc::Schema::owner),
      field("created_at", &uc::Schema::created_at),
      field("created_by", &uc::Schema::created_by),
      field("updated_at", &uc::Schema::updated_at),
      field("updated_by", &uc::Schema::updated_by),
      field("schema_id", &uc::Schema::schema_id),
      field("storage_root", &uc::Schema::storage_root),
      field("storage_location", &uc::Schema::storage_location),
  };
};

// All 15 Volume members are listed, in declaration order.
template <>
struct Describe<uc::Volume> {
  static constexpr std::string_view name = "Volume";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Volume::name),
      field("catalog_name", &uc::Volume::catalog_name),
      field("schema_name", &uc::Volume::schema_name),
      field("full_name", &uc::Volume::full_name),
      field("storage_location", &uc::Volume::storage_location),
      field("volume_id", &uc::Volume::volume_id),
      field("volume_type", &uc::Volume::volume_type),
      field("owner", &uc::Volume::owner),
      field("comment", &uc::Volume::comment),
      field("created_at", &uc::Volume::created_at),
      field("created_by", &uc::Volume::created_by),
      field("updated_at", &uc::Volume::updated_at),
      field("updated_by", &uc::Volume::updated_by),
      field("browse_only", &uc::Volume::browse_only),
      field("metastore_id", &uc::Volume::metastore_id),
  };
};

// All 13 ExternalLocation members are listed, in declaration order, read_only included.
template <>
struct Describe<uc::ExternalLocation> {
  static constexpr std::string_view name = "ExternalLocation";
  static constexpr auto fields = std::tuple{
      field("name", &uc::ExternalLocation::name),
      field("url", &uc::ExternalLocation::url),
      field("credential_name", &uc::ExternalLocation::credential_name),
      field("read_only", &uc::ExternalLocation::read_only),
      field("comment", &uc::ExternalLocation::comment),
      field("owner", &uc::ExternalLocation::owner),
      field("credential_id", &uc::ExternalLocation::credential_id),
      field("created_at", &uc::ExternalLocation::created_at),
      field("created_by", &uc::ExternalLocation::created_by),
      field("updated_at", &uc::ExternalLocation::updated_at),
      field("updated_by", &uc::ExternalLocation::updated_by),
      field("browse_only", &uc::ExternalLocation::browse_only),
      field("external_location_id", &uc::ExternalLocation::external_location_id),
  };
};

// All 14 RegisteredModel members are listed, in declaration order.
template <>
struct Describe<uc::RegisteredModel> {
  static constexpr std::string_view name = "RegisteredModel";
  static constexpr auto fields = std::tuple{
      field("name", &uc::RegisteredModel::name),
      field("catalog_name", &uc::RegisteredModel::catalog_name),
      field("schema_name", &uc::RegisteredModel::schema_name),
      field("full_name", &uc::RegisteredModel::full_name),
      field("storage_location", &uc::RegisteredModel::storage_location),
      field("owner", &uc::RegisteredModel::owner),
      field("comment", &uc::RegisteredModel::comment),
      field("id", &uc::RegisteredModel::id),
      field("created_at", &uc::RegisteredModel::created_at),
      field("created_by", &uc::RegisteredModel::created_by),
      field("updated_at", &uc::RegisteredModel::updated_at),
      field("updated_by", &uc::RegisteredModel::updated_by),
      field("metastore_id", &uc::RegisteredModel::metastore_id),
      field("browse_only", &uc::RegisteredModel::browse_only),
  };
};

// All 16 ModelVersion members are listed, in declaration order, version included.
template <>
struct Describe<uc::ModelVersion> {
  static constexpr std::string_view name = "ModelVersion";
  static constexpr auto fields = std::tuple{
      field("model_name", &uc::ModelVersion::model_name),
      field("catalog_name", &uc::ModelVersion::catalog_name),
      field("schema_name", &uc::ModelVersion::schema_name),
      field("version", &uc::ModelVersion::version),
      field("source", &uc::ModelVersion::source),
      field("run_id", &uc::ModelVersion::run_id),
      field("status", &uc::ModelVersion::status),
      field("storage_location", &uc::ModelVersion::storage_location),
      field("comment", &uc::ModelVersion::comment),
      field("id", &uc::ModelVersion::id),
      field("created_at", &uc::ModelVersion::created_at),
      field("created_by", &uc::ModelVersion::created_by),
      field("updated_at", &uc::ModelVersion::updated_at),
      field("updated_by", &uc::ModelVersion::updated_by),
      field("metastore_id", &uc::ModelVersion::metastore_id),
      field("browse_only", &uc::ModelVersion::browse_only),
  };
};

// All 12 Secret members are listed. values is the only entry in this file that passes an option,
// {.redacted = true}.
template <>
struct Describe<uc::Secret> {
  static constexpr std::string_view name = "Secret";
  static constexpr auto fields = std::tuple{
      field("name", &uc::Secret::name),
      field("id", &uc::Secret::id),
      field("keys", &uc::Secret::keys),
      field("version", &uc::Secret::version),
      field("values", &uc::Secret::values, {.redacted = true}),
      field("comment", &uc::Secret::comment),
      field("owner", &uc::Secret::owner),
      field("created_at", &uc::Secret::created_at),
      field("created_by", &uc::Secret::created_by),
      field("updated_at", &uc::Secret::updated_at),
      field("updated_by", &uc::Secret::updated_by),
      field("metastore_id", &uc::Secret::metastore_id),
  };
};

}  // namespace qb::rec
