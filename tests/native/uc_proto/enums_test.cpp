// The twenty-six enum tables, and enum values read and written in JSON.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "uc-proto/enums.hpp"
#include "uc-proto/json.hpp"

namespace {

namespace uc = qb::uc;
using qb::rec::OpenEnum;

// Every member, in order, by name and number.
template <class E>
struct EnumCase {
  // Each member's expected name and number, in the order enum_members returns them.
  std::vector<std::pair<std::string, int>> members;
};

// The size is asserted first, so a failing table stops before indexing past either list. Each
// member's quoted name must then decode to its number through OpenEnum<E> and encode back to the
// identical quoted text.
template <class E>
void check_table(const EnumCase<E>& want) {
  auto members = qb::rec::enum_members<E>();
  ASSERT_EQ(members.size(), want.members.size()) << qb::rec::EnumInfo<E>::name;
  for (std::size_t i = 0; i < members.size(); ++i) {
    EXPECT_EQ(members[i].name, want.members[i].first) << qb::rec::EnumInfo<E>::name;
    EXPECT_EQ(members[i].number, want.members[i].second) << members[i].name;
    // Each name reads as its number in its own enum, and is written back.
    std::string json = "\"" + want.members[i].first + "\"";
    auto read = uc::decode_json<OpenEnum<E>>(json);
    ASSERT_TRUE(read.has_value()) << json;
    EXPECT_EQ(read->value, want.members[i].second) << json;
    std::string out;
    ASSERT_TRUE(uc::encode_json(out, *read));
    EXPECT_EQ(out, json);
  }
}

// The fold runs check_table once per argument, in order. The count of 26 fails if any enum is left
// out of the call.
template <class... E>
void check_tables(const EnumCase<E>&... cases) {
  (check_table(cases), ...);
  EXPECT_EQ(sizeof...(E), 26u);
}

// The numbers are not always consecutive. DataObjectType jumps from 2 to 10, TableType jumps from
// 5 to 9, and HistoryStatus starts at DISABLED rather than an UNSPECIFIED member.
TEST(UcEnums, EveryNameAndNumberOfTheTwentySixEnums) {
  check_tables(
      EnumCase<uc::AuthenticationType>{{{"AUTHENTICATION_TYPE_UNSPECIFIED", 0}, {"TOKEN", 1},
          {"OAUTH_CLIENT_CREDENTIALS", 2}}},
      EnumCase<uc::ConnectionType>{{{"CONNECTION_TYPE_UNSPECIFIED", 0}, {"BIGQUERY", 1},
          {"CONFLUENCE", 2}, {"DATABRICKS", 3}, {"DYNAMICS365", 4}, {"GA4_RAW_DATA", 5}, {"GITHUB",
          6}, {"GLUE", 7}, {"HIVE_METASTORE", 8}, {"HTTP", 9}, {"HUBSPOT", 10}, {"JDBC", 11},
          {"META_MARKETING", 12}, {"MYSQL", 13}, {"NETSUITE", 14}, {"ORACLE", 15}, {"OUTLOOK", 16},
          {"POSTGRESQL", 17}, {"POWER_BI", 18}, {"REDSHIFT", 19}, {"SALESFORCE", 20},
          {"SALESFORCE_DATA_CLOUD", 21}, {"SERVICENOW", 22}, {"SMARTSHEET", 23}, {"SNOWFLAKE", 24},
          {"SQLDW", 25}, {"SQLSERVER", 26}, {"TERADATA", 27}, {"WORKDAY_RAAS", 28}, {"ZENDESK",
          29}}},
      EnumCase<uc::Purpose>{{{"PURPOSE_UNSPECIFIED", 0}, {"STORAGE", 1}, {"SERVICE", 2}}},
      EnumCase<uc::AgentSkillType>{{{"AGENT_SKILL_TYPE_UNSPECIFIED", 0}, {"EXTERNAL", 1},
          {"MANAGED", 2}}},
      EnumCase<uc::ModelVersionStatus>{{{"MODEL_VERSION_STATUS_UNSPECIFIED", 0},
          {"PENDING_REGISTRATION", 1}, {"FAILED_REGISTRATION", 2}, {"READY", 3}}},
      EnumCase<uc::InvocationProtocol>{{{"INVOCATION_PROTOCOL_UNSPECIFIED", 0}, {"MCP", 1}, {"A2A",
          2}, {"OPENAI", 3}, {"ANTHROPIC", 4}, {"REST", 5}}},
      EnumCase<uc::DataObjectType>{{{"DATA_OBJECT_TYPE_UNSPECIFIED", 0}, {"TABLE", 1}, {"SCHEMA",
          2}, {"VOLUME", 10}, {"AGENT_SKILL", 11}}},
      EnumCase<uc::ColumnTypeName>{{{"COLUMN_TYPE_NAME_UNSPECIFIED", 0}, {"BOOLEAN", 1}, {"BYTE",
          2}, {"SHORT", 3}, {"INT", 4}, {"LONG", 5}, {"FLOAT", 6}, {"DOUBLE", 7}, {"DATE", 8},
          {"TIMESTAMP", 9}, {"STRING", 10}, {"BINARY", 11}, {"DECIMAL", 12}, {"INTERVAL", 13},
          {"ARRAY", 14}, {"STRUCT", 15}, {"MAP", 16}, {"CHAR", 17}, {"NULL", 18},
          {"USER_DEFINED_TYPE", 19}, {"TIMESTAMP_NTZ", 20}, {"VARIANT", 21}, {"TABLE_TYPE", 22}}},
      EnumCase<uc::DataSourceFormat>{{{"DATA_SOURCE_FORMAT_UNSPECIFIED", 0}, {"DELTA", 1},
          {"ICEBERG", 2}, {"HUDI", 3}, {"PARQUET", 4}, {"CSV", 5}, {"JSON", 6}, {"ORC", 7},
          {"AVRO", 8}, {"TEXT", 9}, {"UNITY_CATALOG", 10}, {"DELTASHARING", 11}}},
      EnumCase<uc::TableType>{{{"TABLE_TYPE_UNSPECIFIED", 0}, {"MANAGED", 1}, {"EXTERNAL", 2},
          {"VIEW", 3}, {"MATERIALIZED_VIEW", 4}, {"STREAMING_TABLE", 5}, {"METRIC_VIEW", 9}}},
      EnumCase<uc::VolumeType>{{{"VOLUME_TYPE_UNSPECIFIED", 0}, {"EXTERNAL", 1}, {"MANAGED", 2}}},
      EnumCase<uc::RoutineBody>{{{"ROUTINE_BODY_UNSPECIFIED", 0}, {"SQL", 1}, {"EXTERNAL", 2}}},
      EnumCase<uc::SecurityType>{{{"SECURITY_TYPE_UNSPECIFIED", 0}, {"DEFINER", 1}}},
      EnumCase<uc::ParameterMode>{{{"PARAMETER_MODE_UNSPECIFIED", 0}, {"IN", 1}}},
      EnumCase<uc::SqlDataAccess>{{{"SQL_DATA_ACCESS_UNSPECIFIED", 0}, {"CONTAINS_SQL", 1},
          {"READS_SQL_DATA", 2}, {"NO_SQL", 3}}},
      EnumCase<uc::ParameterStyle>{{{"PARAMETER_STYLE_UNSPECIFIED", 0}, {"S", 1}}},
      EnumCase<uc::FunctionParameterType>{{{"FUNCTION_PARAMETER_TYPE_UNSPECIFIED", 0}, {"COLUMN",
          1}, {"PARAM", 2}}},
      EnumCase<uc::ProviderAuthenticationType>{{{"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED", 0},
          {"TOKEN", 1}, {"OAUTH_CLIENT_CREDENTIALS", 2}}},
      EnumCase<uc::PolicyType>{{{"POLICY_TYPE_UNSPECIFIED", 0}, {"POLICY_TYPE_ROW_FILTER", 1},
          {"POLICY_TYPE_COLUMN_MASK", 2}}},
      EnumCase<uc::HistoryStatus>{{{"DISABLED", 0}, {"ENABLED", 1}}},
      EnumCase<uc::CatalogType>{{{"CATALOG_TYPE_UNSPECIFIED", 0}, {"MANAGED_CATALOG", 1},
          {"DELTASHARING_CATALOG", 2}, {"SYSTEM_CATALOG", 3}}},
      EnumCase<uc::Action>{{{"ACTION_UNSPECIFIED", 0}, {"ADD", 1}, {"REMOVE", 2}, {"UPDATE", 3}}},
      EnumCase<uc::GenerateTemporaryTableCredentialsRequestOperation>{{{"UNSPECIFIED", 0}, {"READ",
          1}, {"READ_WRITE", 2}}},
      EnumCase<uc::GenerateTemporaryPathCredentialsRequestOperation>{{{"UNSPECIFIED", 0},
          {"PATH_READ", 1}, {"PATH_READ_WRITE", 2}, {"PATH_CREATE_TABLE", 3}}},
      EnumCase<uc::GenerateTemporaryVolumeCredentialsRequestOperation>{{{"UNSPECIFIED", 0},
          {"READ_VOLUME", 1}, {"WRITE_VOLUME", 2}}},
      EnumCase<uc::GenerateTemporaryModelVersionCredentialsRequestOperation>{{{"UNSPECIFIED", 0},
          {"READ_MODEL_VERSION", 1}, {"READ_WRITE_MODEL_VERSION", 2}}});
}

// Reading accepts three things: a member name, which is case-sensitive and has its escapes
// resolved first; any integer in i32 range, even one that names no member; and null, which reads
// as 0. Everything else is refused with an exact message.
TEST(UcEnums, ReadingRefusesWhatNamesNoMember) {
  using Auth = OpenEnum<uc::AuthenticationType>;
  struct Case {
    std::string json;
    // An int outcome is the value expected after a successful read. A string outcome is the exact
    // error message expected.
    std::variant<int, std::string> outcome;
  };
  // A few cases show how numbers are judged. 1e2 is judged as the float 100.0. An integer too
  // large for 64 bits is read as a float and refused as a float. 2147483648 is a valid integer but
  // falls outside i32. "trux" and "tru" fail in the JSON parser itself.
  std::vector<Case> cases = {
      {"\"TOKEN\"", 1},
      {"\"T\\u004fKEN\"", 1},
      {"null", 0},
      {"7", 7},
      {"-1", -1},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"\"token\"", "invalid value: string \"token\", expected a known enum variant name"},
      {"\"1\"", "invalid value: string \"1\", expected a known enum variant name"},
      {"\"\"", "invalid value: string \"\", expected a known enum variant name"},
      {"\"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED\"",
       "invalid value: string \"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED\", expected a known "
       "enum variant name"},
      {"2147483648", "invalid value: integer `2147483648`, expected an integer in i32 range"},
      {"-2147483649", "invalid value: integer `-2147483649`, expected an integer in i32 range"},
      {"1.0", "invalid type: floating point `1.0`, expected a protobuf enum name string, integer "
              "value, or null"},
      {"1e2", "invalid type: floating point `100.0`, expected a protobuf enum name string, "
              "integer value, or null"},
      {"123456789012345678901234",
       "invalid type: floating point `123456789012345690000000.0`, expected a protobuf enum name "
       "string, integer value, or null"},
      {"true", "invalid type: boolean `true`, expected a protobuf enum name string, integer "
               "value, or null"},
      {"[]", "invalid type: sequence, expected a protobuf enum name string, integer value, or "
             "null"},
      {"{}", "invalid type: map, expected a protobuf enum name string, integer value, or null"},
      {"trux", "expected ident"},
      {"tru", "EOF while parsing a value"},
  };
  for (const Case& c : cases) {
    auto read = uc::decode_json<Auth>(c.json);
    // The alternative held by the outcome decides whether the read must succeed and give that
    // value, or fail with that message.
    if (const int* want = std::get_if<int>(&c.outcome)) {
      ASSERT_TRUE(read.has_value()) << c.json << ": " << read.error().text();
      EXPECT_EQ(read->value, *want) << c.json;
    } else {
      ASSERT_FALSE(read.has_value()) << c.json;
      EXPECT_EQ(read.error().message, std::get<std::string>(c.outcome)) << c.json;
    }
  }
  // The other enum's unspecified name is no member here, but is in its own.
  EXPECT_EQ(uc::decode_json<OpenEnum<uc::ProviderAuthenticationType>>(
                "\"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED\"")
                ->value,
            0);
}

// Names are looked up only in their own enum. EXTERNAL is 2 in TableType but 1 in VolumeType.
// Numbers that fall in a gap, such as TableType's 7 and DataObjectType's 3, have no name.
TEST(UcEnums, SparseNumbersAndNamesLookedUpInTheirOwnEnum) {
  EXPECT_EQ(uc::decode_json<OpenEnum<uc::TableType>>("\"METRIC_VIEW\"")->value, 9);
  EXPECT_EQ(uc::decode_json<OpenEnum<uc::TableType>>("\"EXTERNAL\"")->value, 2);
  EXPECT_EQ(uc::decode_json<OpenEnum<uc::VolumeType>>("\"EXTERNAL\"")->value, 1);
  EXPECT_EQ(uc::decode_json<OpenEnum<uc::DataObjectType>>("\"VOLUME\"")->value, 10);
  EXPECT_EQ(qb::rec::enum_name<uc::TableType>(7), std::nullopt);
  EXPECT_EQ(qb::rec::enum_name<uc::DataObjectType>(3), std::nullopt);
  EXPECT_EQ(qb::rec::enum_name<uc::HistoryStatus>(0), "DISABLED");
}

// Writing gives the quoted name when the number names a member. Any other number, including
// negative ones, is written as a bare JSON integer.
TEST(UcEnums, UnknownNumbersAreWrittenBare) {
  // EXPECT is used rather than ASSERT because gtest's ASSERT macros cannot be used in a lambda
  // that returns a value.
  auto text = [](auto value) {
    std::string out;
    EXPECT_TRUE(uc::encode_json(out, value));
    return out;
  };
  EXPECT_EQ(text(OpenEnum<uc::ColumnTypeName>{0}), "\"COLUMN_TYPE_NAME_UNSPECIFIED\"");
  EXPECT_EQ(text(OpenEnum<uc::ColumnTypeName>{10}), "\"STRING\"");
  EXPECT_EQ(text(OpenEnum<uc::ColumnTypeName>{23}), "23");
  EXPECT_EQ(text(OpenEnum<uc::ColumnTypeName>{-5}), "-5");
  EXPECT_EQ(text(OpenEnum<uc::InvocationProtocol>{2}), "\"A2A\"");
  EXPECT_EQ(text(OpenEnum<uc::InvocationProtocol>{6}), "6");
  EXPECT_EQ(text(OpenEnum<uc::TableType>{7}), "7");
  // The minimum is spelled -2147483647 - 1 because the literal 2147483648 does not fit in an int
  // before it is negated.
  EXPECT_EQ(text(OpenEnum<uc::PolicyType>{-2147483647 - 1}), "-2147483648");
}

}  // namespace
