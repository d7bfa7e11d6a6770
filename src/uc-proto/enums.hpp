// The Unity Catalog enums: one tag type each, and its members (number and
// JSON name, which is also the Python member name). Enum fields hold
// rec::OpenEnum<Tag>, so numbers no member has are kept; several enums number
// sparsely (TableType, DataObjectType), and the same name may stand for
// different numbers in different enums (EXTERNAL), so a name is only ever
// looked up in its field's own enum.
#pragma once

#include <string_view>

#include "platform/record/enum_info.hpp"

namespace qb::uc {
// These tags are declared without a body here and serve only as template arguments for EnumInfo
// and rec::OpenEnum. A new enum needs a declaration here and an EnumInfo specialization below.
struct AuthenticationType;
struct ConnectionType;
struct Purpose;
struct AgentSkillType;
struct ModelVersionStatus;
struct InvocationProtocol;
struct DataObjectType;
struct ColumnTypeName;
struct DataSourceFormat;
struct TableType;
struct VolumeType;
struct RoutineBody;
struct SecurityType;
struct ParameterMode;
struct SqlDataAccess;
struct ParameterStyle;
struct FunctionParameterType;
struct ProviderAuthenticationType;
struct PolicyType;
struct HistoryStatus;
struct CatalogType;
struct Action;
struct GenerateTemporaryTableCredentialsRequestOperation;
struct GenerateTemporaryPathCredentialsRequestOperation;
struct GenerateTemporaryVolumeCredentialsRequestOperation;
struct GenerateTemporaryModelVersionCredentialsRequestOperation;
}  // namespace qb::uc

namespace qb::rec {

// Each specialization gives the enum's display name and its members. The array length comes from
// the initializer, and every number is written beside its name, so reordering entries renumbers
// nothing.
template <>
struct EnumInfo<uc::AuthenticationType> {
  static constexpr std::string_view name = "AuthenticationType";
  static constexpr EnumMember members[] = {
      {"AUTHENTICATION_TYPE_UNSPECIFIED", 0},
      {"TOKEN", 1},
      {"OAUTH_CLIENT_CREDENTIALS", 2},
  };
};

// Numbers run densely from 0 to 29 in alphabetical order of name. A member added in its
// alphabetical place still needs an unused number; reusing one would give two names the same
// number.
template <>
struct EnumInfo<uc::ConnectionType> {
  static constexpr std::string_view name = "ConnectionType";
  static constexpr EnumMember members[] = {
      {"CONNECTION_TYPE_UNSPECIFIED", 0},
      {"BIGQUERY", 1},
      {"CONFLUENCE", 2},
      {"DATABRICKS", 3},
      {"DYNAMICS365", 4},
      {"GA4_RAW_DATA", 5},
      {"GITHUB", 6},
      {"GLUE", 7},
      {"HIVE_METASTORE", 8},
      {"HTTP", 9},
      {"HUBSPOT", 10},
      {"JDBC", 11},
      {"META_MARKETING", 12},
      {"MYSQL", 13},
      {"NETSUITE", 14},
      {"ORACLE", 15},
      {"OUTLOOK", 16},
      {"POSTGRESQL", 17},
      {"POWER_BI", 18},
      {"REDSHIFT", 19},
      {"SALESFORCE", 20},
      {"SALESFORCE_DATA_CLOUD", 21},
      {"SERVICENOW", 22},
      {"SMARTSHEET", 23},
      {"SNOWFLAKE", 24},
      {"SQLDW", 25},
      {"SQLSERVER", 26},
      {"TERADATA", 27},
      {"WORKDAY_RAAS", 28},
      {"ZENDESK", 29},
  };
};

// This enum is read into Credential::purpose. A number such as 3 has no member here and is kept as
// that number.
template <>
struct EnumInfo<uc::Purpose> {
  static constexpr std::string_view name = "Purpose";
  static constexpr EnumMember members[] = {
      {"PURPOSE_UNSPECIFIED", 0},
      {"STORAGE", 1},
      {"SERVICE", 2},
  };
};

// Here EXTERNAL is 1 and MANAGED is 2, as in VolumeType. TableType has MANAGED 1 and EXTERNAL 2,
// so looking a name up in the wrong enum would swap them.
template <>
struct EnumInfo<uc::AgentSkillType> {
  static constexpr std::string_view name = "AgentSkillType";
  static constexpr EnumMember members[] = {
      {"AGENT_SKILL_TYPE_UNSPECIFIED", 0},
      {"EXTERNAL", 1},
      {"MANAGED", 2},
  };
};

template <>
struct EnumInfo<uc::ModelVersionStatus> {
  static constexpr std::string_view name = "ModelVersionStatus";
  static constexpr EnumMember members[] = {
      {"MODEL_VERSION_STATUS_UNSPECIFIED", 0},
      {"PENDING_REGISTRATION", 1},
      {"FAILED_REGISTRATION", 2},
      {"READY", 3},
  };
};

// Numbers 0 to 5 are all named. Any other protocol number stays unnamed in an OpenEnum field.
template <>
struct EnumInfo<uc::InvocationProtocol> {
  static constexpr std::string_view name = "InvocationProtocol";
  static constexpr EnumMember members[] = {
      {"INVOCATION_PROTOCOL_UNSPECIFIED", 0},
      {"MCP", 1},
      {"A2A", 2},
      {"OPENAI", 3},
      {"ANTHROPIC", 4},
      {"REST", 5},
  };
};

// Numbers 3 to 9 have no member. An OpenEnum holding 5 keeps 5, and because no name fits, the JSON
// writer encodes it as a bare number.
template <>
struct EnumInfo<uc::DataObjectType> {
  static constexpr std::string_view name = "DataObjectType";
  static constexpr EnumMember members[] = {
      {"DATA_OBJECT_TYPE_UNSPECIFIED", 0},
      {"TABLE", 1},
      {"SCHEMA", 2},
      {"VOLUME", 10},
      {"AGENT_SKILL", 11},
  };
};

// TABLE_TYPE (22) is a member of this enum and is unrelated to the TableType enum. Every number
// from 0 to 22 is named.
template <>
struct EnumInfo<uc::ColumnTypeName> {
  static constexpr std::string_view name = "ColumnTypeName";
  static constexpr EnumMember members[] = {
      {"COLUMN_TYPE_NAME_UNSPECIFIED", 0},
      {"BOOLEAN", 1},
      {"BYTE", 2},
      {"SHORT", 3},
      {"INT", 4},
      {"LONG", 5},
      {"FLOAT", 6},
      {"DOUBLE", 7},
      {"DATE", 8},
      {"TIMESTAMP", 9},
      {"STRING", 10},
      {"BINARY", 11},
      {"DECIMAL", 12},
      {"INTERVAL", 13},
      {"ARRAY", 14},
      {"STRUCT", 15},
      {"MAP", 16},
      {"CHAR", 17},
      {"NULL", 18},
      {"USER_DEFINED_TYPE", 19},
      {"TIMESTAMP_NTZ", 20},
      {"VARIANT", 21},
      {"TABLE_TYPE", 22},
  };
};

// Numbers 0 to 11 are all named. UNITY_CATALOG and DELTASHARING are formats here, not catalog
// kinds, which CatalogType holds.
template <>
struct EnumInfo<uc::DataSourceFormat> {
  static constexpr std::string_view name = "DataSourceFormat";
  static constexpr EnumMember members[] = {
      {"DATA_SOURCE_FORMAT_UNSPECIFIED", 0},
      {"DELTA", 1},
      {"ICEBERG", 2},
      {"HUDI", 3},
      {"PARQUET", 4},
      {"CSV", 5},
      {"JSON", 6},
      {"ORC", 7},
      {"AVRO", 8},
      {"TEXT", 9},
      {"UNITY_CATALOG", 10},
      {"DELTASHARING", 11},
  };
};

// METRIC_VIEW is 9, which leaves 6 to 8 unnamed. RoutineBody also numbers EXTERNAL as 2, while
// VolumeType and AgentSkillType number it 1.
template <>
struct EnumInfo<uc::TableType> {
  static constexpr std::string_view name = "TableType";
  static constexpr EnumMember members[] = {
      {"TABLE_TYPE_UNSPECIFIED", 0},
      {"MANAGED", 1},
      {"EXTERNAL", 2},
      {"VIEW", 3},
      {"MATERIALIZED_VIEW", 4},
      {"STREAMING_TABLE", 5},
      {"METRIC_VIEW", 9},
  };
};

template <>
struct EnumInfo<uc::VolumeType> {
  static constexpr std::string_view name = "VolumeType";
  static constexpr EnumMember members[] = {
      {"VOLUME_TYPE_UNSPECIFIED", 0},
      {"EXTERNAL", 1},
      {"MANAGED", 2},
  };
};

// EXTERNAL is 2 here, the same number it has in TableType. The two are still separate enums and
// are looked up separately.
template <>
struct EnumInfo<uc::RoutineBody> {
  static constexpr std::string_view name = "RoutineBody";
  static constexpr EnumMember members[] = {
      {"ROUTINE_BODY_UNSPECIFIED", 0},
      {"SQL", 1},
      {"EXTERNAL", 2},
  };
};

// SecurityType, ParameterMode and ParameterStyle each name just one value besides 0. Any other
// number survives in an OpenEnum field without a name.
template <>
struct EnumInfo<uc::SecurityType> {
  static constexpr std::string_view name = "SecurityType";
  static constexpr EnumMember members[] = {
      {"SECURITY_TYPE_UNSPECIFIED", 0},
      {"DEFINER", 1},
  };
};

template <>
struct EnumInfo<uc::ParameterMode> {
  static constexpr std::string_view name = "ParameterMode";
  static constexpr EnumMember members[] = {
      {"PARAMETER_MODE_UNSPECIFIED", 0},
      {"IN", 1},
  };
};

template <>
struct EnumInfo<uc::SqlDataAccess> {
  static constexpr std::string_view name = "SqlDataAccess";
  static constexpr EnumMember members[] = {
      {"SQL_DATA_ACCESS_UNSPECIFIED", 0},
      {"CONTAINS_SQL", 1},
      {"READS_SQL_DATA", 2},
      {"NO_SQL", 3},
  };
};

// The member name "S" is used exactly as written, both in JSON and in Python.
template <>
struct EnumInfo<uc::ParameterStyle> {
  static constexpr std::string_view name = "ParameterStyle";
  static constexpr EnumMember members[] = {
      {"PARAMETER_STYLE_UNSPECIFIED", 0},
      {"S", 1},
  };
};

template <>
struct EnumInfo<uc::FunctionParameterType> {
  static constexpr std::string_view name = "FunctionParameterType";
  static constexpr EnumMember members[] = {
      {"FUNCTION_PARAMETER_TYPE_UNSPECIFIED", 0},
      {"COLUMN", 1},
      {"PARAM", 2},
  };
};

// This enum has the same names and numbers as AuthenticationType, but it is a separate tag. The
// two OpenEnum instantiations are therefore distinct types.
template <>
struct EnumInfo<uc::ProviderAuthenticationType> {
  static constexpr std::string_view name = "ProviderAuthenticationType";
  static constexpr EnumMember members[] = {
      {"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED", 0},
      {"TOKEN", 1},
      {"OAUTH_CLIENT_CREDENTIALS", 2},
  };
};

// Every name here keeps the POLICY_TYPE_ prefix, so JSON names carry it too.
template <>
struct EnumInfo<uc::PolicyType> {
  static constexpr std::string_view name = "PolicyType";
  static constexpr EnumMember members[] = {
      {"POLICY_TYPE_UNSPECIFIED", 0},
      {"POLICY_TYPE_ROW_FILTER", 1},
      {"POLICY_TYPE_COLUMN_MASK", 2},
  };
};

// This is the only enum here without an UNSPECIFIED member: 0 is named DISABLED, so a zero value
// is written by that name.
template <>
struct EnumInfo<uc::HistoryStatus> {
  static constexpr std::string_view name = "HistoryStatus";
  static constexpr EnumMember members[] = {
      {"DISABLED", 0},
      {"ENABLED", 1},
  };
};

template <>
struct EnumInfo<uc::CatalogType> {
  static constexpr std::string_view name = "CatalogType";
  static constexpr EnumMember members[] = {
      {"CATALOG_TYPE_UNSPECIFIED", 0},
      {"MANAGED_CATALOG", 1},
      {"DELTASHARING_CATALOG", 2},
      {"SYSTEM_CATALOG", 3},
  };
};

// Numbers 0 to 3 are all named. Any other number is kept by OpenEnum as a number.
template <>
struct EnumInfo<uc::Action> {
  static constexpr std::string_view name = "Action";
  static constexpr EnumMember members[] = {
      {"ACTION_UNSPECIFIED", 0},
      {"ADD", 1},
      {"REMOVE", 2},
      {"UPDATE", 3},
  };
};

// All four operation enums name 0 UNSPECIFIED, but their other names differ (READ, PATH_READ,
// READ_VOLUME, READ_MODEL_VERSION). Each request's operation must therefore be read in its own
// enum.
template <>
struct EnumInfo<uc::GenerateTemporaryTableCredentialsRequestOperation> {
  static constexpr std::string_view name = "GenerateTemporaryTableCredentialsRequestOperation";
  static constexpr EnumMember members[] = {
      {"UNSPECIFIED", 0},
      {"READ", 1},
      {"READ_WRITE", 2},
  };
};

// PATH_CREATE_TABLE (3) is the one operation beyond read and read-write among the four operation
// enums.
template <>
struct EnumInfo<uc::GenerateTemporaryPathCredentialsRequestOperation> {
  static constexpr std::string_view name = "GenerateTemporaryPathCredentialsRequestOperation";
  static constexpr EnumMember members[] = {
      {"UNSPECIFIED", 0},
      {"PATH_READ", 1},
      {"PATH_READ_WRITE", 2},
      {"PATH_CREATE_TABLE", 3},
  };
};

template <>
struct EnumInfo<uc::GenerateTemporaryVolumeCredentialsRequestOperation> {
  static constexpr std::string_view name = "GenerateTemporaryVolumeCredentialsRequestOperation";
  static constexpr EnumMember members[] = {
      {"UNSPECIFIED", 0},
      {"READ_VOLUME", 1},
      {"WRITE_VOLUME", 2},
  };
};

template <>
struct EnumInfo<uc::GenerateTemporaryModelVersionCredentialsRequestOperation> {
  static constexpr std::string_view name = "GenerateTemporaryModelVersionCredentialsRequestOperation";
  static constexpr EnumMember members[] = {
      {"UNSPECIFIED", 0},
      {"READ_MODEL_VERSION", 1},
      {"READ_WRITE_MODEL_VERSION", 2},
  };
};

}  // namespace qb::rec
