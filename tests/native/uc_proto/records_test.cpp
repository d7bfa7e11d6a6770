// Each record's table read from JSON: its fields in both forms, its defaults,
// its enum and nested readers, and the errors its Parts name.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "json/read_cases.hpp"
#include "uc-proto/json.hpp"
#include "uc-proto/records.hpp"

namespace {

namespace uc = qb::uc;
using qb::rec::OpenEnum;

// Each entry pairs JSON text with either the record it must read to or the error text expected for
// it.
template <class R>
using Cases = std::vector<jt::Case<R>>;

// Runs every case through jt::check, always with the qb::json::unity_catalog setting, so all
// tables in this file are read the same way.
template <class R>
void check(const Cases<R>& cases) {
  jt::check<R>(cases, qb::json::unity_catalog);
}

using S = std::string;
using OS = std::optional<std::string>;

// The shared tail of the i64 error message. Its wording lists what the i64 reader takes: a quoted
// decimal, an integer, a float, or null.
const std::string kI64 = "an i64 as a quoted decimal string, integer, float, or null";
// The i32 counterpart. Unlike the i64 message, it names a string among the forms it takes.
const std::string kI32 = "an i32 as integer, string, float, or null";

// Unlike the check tables, these cases compare the whole message, including line and column.
TEST(UcRecords, WholeBodiesAndPositions) {
  // Mapping success to "ok" lets success and failure both be compared as plain strings.
  auto text = [](std::string_view body) {
    auto read = uc::decode_json<uc::RegisteredModel>(body);
    return read ? std::string("ok") : read.error().text();
  };
  // Column 4 is the last character of `true`. The null and quoted-string cases below also end at
  // column 4, counting the leading space in " \"x\"".
  EXPECT_EQ(text("true"),
            "invalid type: boolean `true`, expected struct RegisteredModel at line 1 column 4");
  EXPECT_EQ(text("null"), "invalid type: null, expected struct RegisteredModel at line 1 column 4");
  EXPECT_EQ(text(" \"x\""),
            "invalid type: string \"x\", expected struct RegisteredModel at line 1 column 4");
  // Empty input reports column 0, since no character was read.
  EXPECT_EQ(text(""), "EOF while parsing a value at line 1 column 0");
  EXPECT_EQ(text("  \n "), "EOF while parsing a value at line 2 column 1");
  // Whitespace around the body is accepted.
  EXPECT_EQ(text(" {} "), "ok");
  // Column 4 is the `x` that follows the closed object.
  EXPECT_EQ(text("{} x"), "trailing characters at line 1 column 4");
  EXPECT_EQ(text("{\n\"created_at\": 1,\n\"created_at\": 2}"),
            "duplicate field `created_at` at line 3 column 12");
  // An unknown key is skipped with its whole nested value, however deep, and the later known field
  // is still read.
  EXPECT_EQ(text(R"({"x":[[[[{"y":[{}]}]]]],"name":"n"})"), "ok");
  // Counting `{`, the 13-character quoted key and `:`, the integer sits at column 16.
  EXPECT_EQ(text(R"({"browse_only":1})"),
            "invalid type: integer `1`, expected a boolean at line 1 column 16");
}

TEST(UcRecords, CatalogAndSchema) {
  // Catalog's enum takes its name or any number in i32 range, and a null leaves the default. A
  // lowercase name, a number of 2^31 and a float are all rejected, each with Catalog's own
  // wording. A quoted timestamp reads as an integer, and a camelCase key is ignored as unknown.
  // The array form is positional in field order. The 15-value array fills every field, so a 16th
  // value is trailing. An empty array gives the default record, and a trailing comma is rejected.
  check<uc::Catalog>({
      {R"({"name":"c"})", uc::Catalog{.name = "c"}},
      {R"({"catalog_type":"MANAGED_CATALOG"})",
       uc::Catalog{.catalog_type = OpenEnum<uc::CatalogType>{1}}},
      {R"({"catalog_type":7})", uc::Catalog{.catalog_type = OpenEnum<uc::CatalogType>{7}}},
      {R"({"catalog_type":null})", uc::Catalog{}},
      {R"({"catalog_type":"managed_catalog"})",
       "unknown variant `managed_catalog`, there are no variants"},
      {R"({"catalog_type":2147483648})",
       "invalid value: integer `2147483648`, expected an i32 enum value"},
      {R"({"catalog_type":1.0})",
       "invalid type: floating point `1.0`, expected a protobuf enum name string or integer value"},
      {R"({"created_at":"1700000000000"})", uc::Catalog{.created_at = 1700000000000}},
      {R"({"createdAt":5})", uc::Catalog{}},
      {R"(["c","i","o","m",{"k":"v"},"sr","p","s","SYSTEM_CATALOG","sl",1,"cb",2,"ub",true])",
       uc::Catalog{.name = "c", .id = "i", .owner = "o", .comment = "m",
                   .properties = {{"k", "v"}}, .storage_root = "sr", .provider_name = "p",
                   .share_name = "s", .catalog_type = OpenEnum<uc::CatalogType>{3},
                   .storage_location = "sl", .created_at = 1, .created_by = "cb",
                   .updated_at = 2, .updated_by = "ub", .browse_only = true}},
      {R"(["c","i","o","m",{},"sr","p","s",0,"sl",1,"cb",2,"ub",true,null])",
       "trailing characters"},
      {"[]", uc::Catalog{}},
      {R"(["c",])", "trailing comma"},
  });
  // In Schema, an explicit null reads like a missing key. A repeated map key keeps its last value.
  // A repeated field is rejected even when its first value was null. Map values must be strings,
  // and a map field rejects an array.
  check<uc::Schema>({
      {R"({"name":"s"})", uc::Schema{.name = "s"}},
      {R"({"name":"s","catalog_name":null})", uc::Schema{.name = "s"}},
      {R"({"properties":null})", uc::Schema{}},
      {R"({"properties":{"a":"1","a":"2"}})", uc::Schema{.properties = {{"a", "2"}}}},
      {R"({"properties":{"a":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"properties":[]})", "invalid type: sequence, expected a map"},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"name":null,"name":"b"})", "duplicate field `name`"},
      {"null", "invalid type: null, expected struct Schema"},
  });
}

// Enum number 2 is read from the name MANAGED and 1 from EXTERNAL. Numbers not named by the enum,
// such as 5, are kept.
TEST(UcRecords, VolumeAndExternalLocation) {
  using VT = OpenEnum<uc::VolumeType>;
  // Volume rejects an unknown enum name with a different message from Catalog's. With only a name
  // given, the read record's storage_location still compares equal to an empty string. A six-value
  // array fills the first six fields and leaves the rest at their defaults.
  check<uc::Volume>({
      {R"({"volume_type":"MANAGED"})", uc::Volume{.volume_type = VT{2}}},
      {R"({"volume_type":null})", uc::Volume{}},
      {R"({"volume_type":5})", uc::Volume{.volume_type = VT{5}}},
      {R"({"volume_type":"managed"})",
       "invalid value: string \"managed\", expected a known enum variant name"},
      {R"({"name":"v"})", uc::Volume{.name = "v", .storage_location = ""}},
      {R"(["v","c","s","f","l","id"])",
       uc::Volume{.name = "v", .catalog_name = "c", .schema_name = "s", .full_name = "f",
                  .storage_location = "l", .volume_id = "id"}},
      {R"(["v","c","s","f","l","id","EXTERNAL","o","m",1,"cb",2,"ub",false,"ms"])",
       uc::Volume{.name = "v", .catalog_name = "c", .schema_name = "s", .full_name = "f",
                  .storage_location = "l", .volume_id = "id", .volume_type = VT{1}, .owner = "o",
                  .comment = "m", .created_at = 1, .created_by = "cb", .updated_at = 2,
                  .updated_by = "ub", .browse_only = false, .metastore_id = "ms"}},
      {"3", "invalid type: integer `3`, expected struct Volume"},
  });
  // Boolean fields take true, false or null but not the string "true". An i64 field takes 1.0 but
  // rejects 1.5.
  check<uc::ExternalLocation>({
      {R"({"read_only":null,"browse_only":null})", uc::ExternalLocation{}},
      {R"({"read_only":true})", uc::ExternalLocation{.read_only = true}},
      {R"({"read_only":"true"})", "invalid type: string \"true\", expected a boolean or null"},
      {R"({"created_at":1.0})", uc::ExternalLocation{.created_at = 1}},
      {R"({"created_at":1.5})", "invalid value: floating point `1.5`, expected " + kI64},
      {R"({"credential_id":null})", uc::ExternalLocation{}},
  });
}

// These cases pin down exactly which spellings the i64 and i32 readers take and which they reject.
TEST(UcRecords, IntegerForms) {
  // The version field takes plain integers, exponents, and quoted decimals with a sign, a fraction
  // or an exponent, as long as the value is whole. A float is accepted up to 2^52 - 1
  // (4503599627370495.0), while 2^52 and 1e16 are rejected. The 1e16 message shows the float
  // rendered in full. Quoted text with a space, an empty string, hex, or a fractional value is
  // refused. The minimum i64 is written as -9223372036854775807 - 1 because 9223372036854775808
  // does not fit a signed 64-bit literal. One past the maximum is refused with the separate "an
  // i64 value" message.
  check<uc::ModelVersion>({
      {R"({"version":1000})", uc::ModelVersion{.version = 1000}},
      {R"({"version":1e3})", uc::ModelVersion{.version = 1000}},
      {R"({"version":"1000"})", uc::ModelVersion{.version = 1000}},
      {R"({"version":"1e3"})", uc::ModelVersion{.version = 1000}},
      {R"({"version":"+42"})", uc::ModelVersion{.version = 42}},
      {R"({"version":"2.50e1"})", uc::ModelVersion{.version = 25}},
      {R"({"version":"-4.0"})", uc::ModelVersion{.version = -4}},
      {R"({"version":4503599627370495.0})", uc::ModelVersion{.version = 4503599627370495}},
      {R"({"version":-9223372036854775808})",
       uc::ModelVersion{.version = -9223372036854775807 - 1}},
      {R"({"version":null})", uc::ModelVersion{}},
      {R"({"version":4503599627370496.0})",
       "invalid value: floating point `4503599627370496.0`, expected " + kI64},
      {R"({"version":1.5})", "invalid value: floating point `1.5`, expected " + kI64},
      {R"({"version":"1.5"})", "invalid value: string \"1.5\", expected " + kI64},
      {R"({"version":"1e-1"})", "invalid value: string \"1e-1\", expected " + kI64},
      {R"({"version":1e16})",
       "invalid value: floating point `10000000000000000.0`, expected " + kI64},
      {R"({"version":""})", "invalid value: string \"\", expected " + kI64},
      {R"({"version":" 1"})", "invalid value: string \" 1\", expected " + kI64},
      {R"({"version":"0x10"})", "invalid value: string \"0x10\", expected " + kI64},
      {R"({"version":9223372036854775808})",
       "invalid value: integer `9223372036854775808`, expected an i64 value"},
      {R"({"version":true})", "invalid type: boolean `true`, expected " + kI64},
      {R"({"version":[]})", "invalid type: sequence, expected " + kI64},
  });
  // The i32 position field takes quoted and whole-float forms down to INT32_MIN. It rejects 2^31
  // both as an integer and as a string, and rejects 0.5.
  check<uc::Column>({
      {R"({"position":"3"})", uc::Column{.position = 3}},
      {R"({"position":3.0})", uc::Column{.position = 3}},
      {R"({"position":"-2147483648"})", uc::Column{.position = -2147483647 - 1}},
      {R"({"position":2147483648})",
       "invalid value: integer `2147483648`, expected " + kI32},
      {R"({"position":"2147483648"})", "invalid value: string \"2147483648\", expected " + kI32},
      {R"({"position":0.5})", "invalid value: floating point `0.5`, expected " + kI32},
  });
}

TEST(UcRecords, ModelsAndSecret) {
  using MS = OpenEnum<uc::ModelVersionStatus>;
  // A null browse_only reads as missing. A repeated created_at is rejected just as in the
  // whole-body test.
  check<uc::RegisteredModel>({
      {R"({"name":"m"})", uc::RegisteredModel{.name = "m"}},
      {R"({"browse_only":true})", uc::RegisteredModel{.browse_only = true}},
      {R"({"browse_only":null})", uc::RegisteredModel{}},
      {R"({"created_at":1,"created_at":2})", "duplicate field `created_at`"},
  });
  // Enum fields take names or numbers, but a quoted number such as "3" is not a name and is
  // rejected. In the array form, a quoted "7" in the version position reads as 7. Sixteen values
  // fill every ModelVersion field, so a seventeenth is trailing.
  check<uc::ModelVersion>({
      {R"({"status":"READY"})", uc::ModelVersion{.status = MS{3}}},
      {R"({"status":"PENDING_REGISTRATION"})", uc::ModelVersion{.status = MS{1}}},
      {R"({"status":9})", uc::ModelVersion{.status = MS{9}}},
      {R"({"status":null})", uc::ModelVersion{}},
      {R"({"status":"ready"})",
       "invalid value: string \"ready\", expected a known enum variant name"},
      {R"({"status":"3"})", "invalid value: string \"3\", expected a known enum variant name"},
      {R"(["m","c","s","7"])",
       uc::ModelVersion{.model_name = "m", .catalog_name = "c", .schema_name = "s", .version = 7}},
      {R"(["m","c","s",1,"src","r","READY","l","co","id",1,"cb",2,"ub","ms",true])",
       uc::ModelVersion{.model_name = "m", .catalog_name = "c", .schema_name = "s",
                        .version = 1, .source = "src", .run_id = "r", .status = MS{3},
                        .storage_location = "l", .comment = "co", .id = "id", .created_at = 1,
                        .created_by = "cb", .updated_at = 2, .updated_by = "ub",
                        .metastore_id = "ms", .browse_only = true}},
      {R"(["m","c","s",1,"src","r","READY","l","co","id",1,"cb",2,"ub","ms",true,1])",
       "trailing characters"},
      {R"("v")", "invalid type: string \"v\", expected struct ModelVersion"},
  });
  // In Secret, a quoted version reads as an integer. Every element of keys and every value of
  // values must be a string, null included in that rule. A camelCase key is ignored. The two-value
  // array sets name and id. The thirteen-position array is rejected as trailing characters.
  check<uc::Secret>({
      {"{}", uc::Secret{}},
      {R"({"version":"3","keys":null,"id":null,"name":null})", uc::Secret{.version = 3}},
      {R"({"keys":["a","b"],"values":{"a":"x"}})",
       uc::Secret{.keys = {"a", "b"}, .values = {{"a", "x"}}}},
      {R"({"keys":[1]})", "invalid type: integer `1`, expected a string"},
      {R"({"keys":[null]})", "invalid type: null, expected a string"},
      {R"({"keys":"a"})", "invalid type: string \"a\", expected a sequence"},
      {R"({"values":{"a":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"values":[]})", "invalid type: sequence, expected a map"},
      {R"({"metastoreId":"x"})", uc::Secret{}},
      {R"(["n","i"])", uc::Secret{.name = "n", .id = "i"}},
      {R"(["n","i",[],0,{},null,null,null,null,null,null,null,null])", "trailing characters"},
  });
}

// This group covers nested records in both forms, present-but-empty records, and oneof fields.
TEST(UcRecords, TableColumnsAndDependencies) {
  using Dep = uc::Dependency;
  // In Table, the column list rejects a null element, and its elements may mix object and array
  // forms. A type_json given as an object is refused because the field is a string. For
  // view_dependencies, null leaves the field absent. By contrast, {}, {"dependencies":null} and []
  // each give a present, empty DependencyList, because that list's array form holds one position,
  // the dependencies. That one-position form is also why a second element is trailing. The
  // twenty-value Table array carries its enums as numbers, and a twenty-first value is trailing.
  check<uc::Table>({
      {R"({"name":"t"})", uc::Table{.name = "t"}},
      {R"({"table_type":"METRIC_VIEW","data_source_format":"DELTASHARING"})",
       uc::Table{.table_type = OpenEnum<uc::TableType>{9},
                 .data_source_format = OpenEnum<uc::DataSourceFormat>{11}}},
      {R"({"table_type":7})", uc::Table{.table_type = OpenEnum<uc::TableType>{7}}},
      {R"({"table_type":"metric_view"})",
       "invalid value: string \"metric_view\", expected a known enum variant name"},
      {R"({"columns":null})", uc::Table{}},
      {R"({"columns":null,"columns":[]})", "duplicate field `columns`"},
      {R"({"columns":{}})", "invalid type: map, expected a sequence"},
      {R"({"columns":[null]})", "invalid type: null, expected struct Column"},
      {R"({"columns":[{"name":"a","type_name":"STRING"},["b","INT","{}"]]})",
       uc::Table{.columns = {uc::Column{.name = "a", .type_name = {10}},
                             uc::Column{.name = "b", .type_text = "INT", .type_json = "{}"}}}},
      {R"({"columns":[{"type_name":"TABLE_TYPE","nullable":null}]})",
       uc::Table{.columns = {uc::Column{.type_name = {22}}}}},
      {R"({"columns":[{"type_name":40}]})", uc::Table{.columns = {uc::Column{.type_name = {40}}}}},
      {R"({"columns":[{"type_json":{}}]})", "invalid type: map, expected a string or null"},
      {R"({"view_dependencies":null})", uc::Table{}},
      {R"({"view_dependencies":{}})", uc::Table{.view_dependencies = uc::DependencyList{}}},
      {R"({"view_dependencies":{"dependencies":null}})",
       uc::Table{.view_dependencies = uc::DependencyList{}}},
      {R"({"view_dependencies":[]})", uc::Table{.view_dependencies = uc::DependencyList{}}},
      {R"({"view_dependencies":[[{"function":["f"]}]]})",
       uc::Table{.view_dependencies = uc::DependencyList{
                     {Dep{.dependency = uc::FunctionDependency{"f"}}}}}},
      {R"({"view_dependencies":[[],[]]})", "trailing characters"},
      {R"({"view_dependencies":{"dependencies":[],"dependencies":[]}})",
       "duplicate field `dependencies`"},
      {R"({"view_dependencies":"x"})",
       "invalid type: string \"x\", expected struct DependencyList"},
      {R"({"deleted_at":42})", uc::Table{.deleted_at = 42}},
      {R"({"deleted_at":"42"})", uc::Table{.deleted_at = 42}},
      {R"({"tableId":"x"})", uc::Table{}},
      {R"(["t","c","s"])", uc::Table{.name = "t", .catalog_name = "c", .schema_name = "s"}},
      {R"(["t","c","s",1,1,[],"l","v",null,"o","m",{},"cr","f",1,"cb",2,"ub",3,"id"])",
       uc::Table{.name = "t", .catalog_name = "c", .schema_name = "s", .table_type = {1},
                 .data_source_format = {1}, .storage_location = "l", .view_definition = "v",
                 .owner = "o", .comment = "m", .storage_credential_name = "cr", .full_name = "f",
                 .created_at = 1, .created_by = "cb", .updated_at = 2, .updated_by = "ub",
                 .deleted_at = 3, .table_id = "id"}},
      {R"(["t","c","s",1,1,[],"l","v",null,"o","m",{},"cr","f",1,"cb",2,"ub",3,"id",0])",
       "trailing characters"},
  });
  // For the dependency oneof, a null member does not count as set, so null plus one object picks
  // that object. Two members, or the same member twice, give the oneof error rather than a
  // duplicate-field error. A type error inside the second member is reported before that conflict.
  // An unknown key leaves nothing set. Dependency has no array form, so [] is rejected.
  check<uc::Dependency>({
      {R"({"table":{"table_full_name":"a.b.c"}})",
       Dep{.dependency = uc::TableDependency{"a.b.c"}}},
      {R"({"table":["a.b.c"]})", Dep{.dependency = uc::TableDependency{"a.b.c"}}},
      {R"({"table":null,"function":{"function_full_name":"f"}})",
       Dep{.dependency = uc::FunctionDependency{"f"}}},
      {R"({"function":{},"table":null})", Dep{.dependency = uc::FunctionDependency{}}},
      {R"({"x":1})", Dep{}},
      {R"({"table":"a"})", "invalid type: string \"a\", expected struct TableDependency"},
      {R"({"table":{},"function":{}})", "multiple oneof fields set for 'dependency'"},
      {R"({"table":{},"table":{}})", "multiple oneof fields set for 'dependency'"},
      {R"({"table":{},"function":{"function_full_name":1}})",
       "invalid type: integer `1`, expected a string or null"},
      {"[]", "invalid type: sequence, expected struct Dependency"},
  });
  // The array form holds the single field table_full_name, so a second element is trailing.
  check<uc::TableDependency>({
      {"{}", uc::TableDependency{}},
      {"[]", uc::TableDependency{}},
      {R"({"table_full_name":"a","table_full_name":"b"})", "duplicate field `table_full_name`"},
      {R"(["a","b"])", "trailing characters"},
  });
}

TEST(UcRecords, FunctionAndParameters) {
  using P = uc::FunctionParameterInfo;
  // In Function, return_params and routine_dependencies are string fields, so an object there is
  // refused. input_params, like view_dependencies, reads {}, {"parameters":[]} and [[]] as a
  // present, empty list. [[["x","INT"]]] nests the list form, then the parameter list, then one
  // parameter in array form. A number not named by parameter_style, such as 7, is kept. A
  // positional array longer than Function's fields is trailing.
  check<uc::Function>({
      {"{}", uc::Function{}},
      {"[]", uc::Function{}},
      {R"({"name":null,"owner":null})", uc::Function{}},
      {R"({"name":null,"name":"f"})", "duplicate field `name`"},
      {R"({"return_params":{"parameters":[]}})", "invalid type: map, expected a string"},
      {R"({"routine_dependencies":"[]"})", uc::Function{.routine_dependencies = "[]"}},
      {R"({"input_params":null})", uc::Function{}},
      {R"({"input_params":{}})", uc::Function{.input_params = uc::FunctionParameterInfos{}}},
      {R"({"input_params":{"parameters":[]}})",
       uc::Function{.input_params = uc::FunctionParameterInfos{}}},
      {R"({"input_params":[[]]})", uc::Function{.input_params = uc::FunctionParameterInfos{}}},
      {R"({"input_params":[[["x","INT"]]]})",
       uc::Function{.input_params = uc::FunctionParameterInfos{{P{.name = "x",
           .type_text = "INT"}}}}},
      {R"({"input_params":"x"})",
       "invalid type: string \"x\", expected struct FunctionParameterInfos"},
      {R"({"input_params":[[],1]})", "trailing characters"},
      {R"({"input_params":{"parameters":{}}})", "invalid type: map, expected a sequence"},
      {R"({"routine_body":"SQL","parameter_style":7})",
       uc::Function{.parameter_style = {7}, .routine_body = {1}}},
      {R"(["f","c","s"])", uc::Function{.name = "f", .catalog_name = "c", .schema_name = "s"}},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,
           null,null,null,null,null,null,null,null,"u",1])",
       "trailing characters"},
      {"1", "invalid type: integer `1`, expected struct Function"},
  });
  // A bare parameter vector reads null as empty but rejects an object and a null element. A
  // parameter's position may be quoted, and its three enums take their names.
  check<std::vector<P>>({
      {"null", std::vector<P>{}},
      {"[]", std::vector<P>{}},
      {"{}", "invalid type: map, expected a sequence"},
      {"[{}]", std::vector<P>{P{}}},
      {R"([["n","t"]])", std::vector<P>{P{.name = "n", .type_text = "t"}}},
      {R"([{"position":"3"}])", std::vector<P>{P{.position = 3}}},
      {R"([{"position":1,"position":2}])", "duplicate field `position`"},
      {R"([{"parameter_mode":"IN","parameter_type":"PARAM","type_name":"MAP"}])",
       std::vector<P>{P{.type_name = {16}, .parameter_mode = {1}, .parameter_type = {2}}}},
      {"[null]", "invalid type: null, expected struct FunctionParameterInfo"},
  });
}

TEST(UcRecords, ConnectionAndAgent) {
  // In Connection, options values must be strings, read_only rejects a quoted boolean, and an enum
  // name is matched only in upper case. A repeated url is a duplicate even when the first value
  // was null. A fifteen-null array is longer than Connection's fields.
  check<uc::Connection>({
      {"{}", uc::Connection{}},
      {"[]", uc::Connection{}},
      {R"({"options":null})", uc::Connection{}},
      {R"({"options":{"a":1}})", "invalid type: integer `1`, expected a string"},
      {R"({"read_only":null})", uc::Connection{}},
      {R"({"read_only":"true"})", "invalid type: string \"true\", expected a boolean or null"},
      {R"({"connection_type":"POSTGRESQL"})", uc::Connection{.connection_type = {17}}},
      {R"({"connection_type":"postgresql"})",
       "invalid value: string \"postgresql\", expected a known enum variant name"},
      {R"({"url":null,"url":"x"})", "duplicate field `url`"},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null])",
       "trailing characters"},
  });
  // Capabilities is a string list: null means missing, while a null element or a bare string is
  // rejected. The second array shows metastore_id in the position after sixteen nulls.
  check<uc::Agent>({
      {R"({"invocation_protocol":"MCP"})", uc::Agent{.invocation_protocol = {1}}},
      {R"({"invocation_protocol":9})", uc::Agent{.invocation_protocol = {9}}},
      {R"({"capabilities":null})", uc::Agent{}},
      {R"({"capabilities":[null]})", "invalid type: null, expected a string"},
      {R"({"capabilities":"x"})", "invalid type: string \"x\", expected a sequence"},
      {R"(["n","c","s","f","a"])",
       uc::Agent{.name = "n", .catalog_name = "c", .schema_name = "s", .full_name = "f",
                 .agent_id = "a"}},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,"m"])",
       uc::Agent{.metastore_id = "m"}},
  });
  // In metadata, a repeated key keeps its last value and a null value is rejected. An empty
  // description is kept as an empty string.
  check<uc::AgentSkill>({
      {R"({"name":"n"})", uc::AgentSkill{.name = "n"}},
      {R"({"allowed_tools":null,"allowed_tools":[]})", "duplicate field `allowed_tools`"},
      {R"({"metadata":{"k":"a","k":"b"},"agent_skill_type":"MANAGED","description":""})",
       uc::AgentSkill{.agent_skill_type = {2}, .description = "", .metadata = {{"k", "b"}}}},
      {R"({"metadata":{"k":null}})", "invalid type: null, expected a string"},
      {"null", "invalid type: null, expected struct AgentSkill"},
  });
}

TEST(UcRecords, SharesRecipientsAndProviders) {
  using DO = uc::DataObject;
  // Share's array form starts with id and then name. A DataObject in array form gives name, type
  // and added_at.
  check<uc::Share>({
      {"{}", uc::Share{}},
      {"[]", uc::Share{}},
      {R"(["i","n"])", uc::Share{.id = "i", .name = "n"}},
      {R"({"name":null,"owner":null})", uc::Share{}},
      {R"({"id":null,"id":"x"})", "duplicate field `id`"},
      {R"({"objects":null})", uc::Share{}},
      {R"({"objects":[null]})", "invalid type: null, expected struct DataObject"},
      {R"({"objects":{}})", "invalid type: map, expected a sequence"},
      {R"({"objects":[["t","TABLE",17]]})",
       uc::Share{.objects = {DO{.name = "t", .data_object_type = {1}, .added_at = 17}}}},
  });
  // DataObject's enum reader reports 2^31 with yet another message, "an integer in i32 range".
  // history_data_sharing_status takes ENABLED as 1 but has no variant for UNSPECIFIED.
  check<DO>({
      {R"({"data_object_type":"VOLUME"})", DO{.data_object_type = {10}}},
      {R"({"data_object_type":"AGENT_SKILL"})", DO{.data_object_type = {11}}},
      {R"({"data_object_type":5})", DO{.data_object_type = {5}}},
      {R"({"data_object_type":"volume"})",
       "invalid value: string \"volume\", expected a known enum variant name"},
      {R"({"data_object_type":2147483648})",
       "invalid value: integer `2147483648`, expected an integer in i32 range"},
      {R"({"partitions":null,"history_data_sharing_status":null})", DO{}},
      {R"({"history_data_sharing_status":"ENABLED"})",
       DO{.history_data_sharing_status = OpenEnum<uc::HistoryStatus>{1}}},
      {R"({"history_data_sharing_status":"UNSPECIFIED"})",
       "unknown variant `UNSPECIFIED`, there are no variants"},
  });
  // Inside a privilege assignment, an unknown key with a nested object is skipped, and a
  // non-record element is rejected.
  check<std::vector<uc::PrivilegeAssignment>>({
      {"null", std::vector<uc::PrivilegeAssignment>{}},
      {R"([["p"]])", std::vector<uc::PrivilegeAssignment>{{.principal = "p"}}},
      {R"([{"principal":"p","privileges":["A"],"x":{"y":1}}])",
       std::vector<uc::PrivilegeAssignment>{{.principal = "p", .privileges = {"A"}}}},
      {"[1]", "invalid type: integer `1`, expected struct PrivilegeAssignment"},
  });
  // A token in array form gives id and then created_at, and a quoted expiration_time reads as an
  // integer. Recipient rejects the UNSPECIFIED authentication name. In the array, the sixth
  // position must be the properties map, so a string there fails. A repeated properties field is
  // rejected, while a repeated key inside it keeps the last value.
  check<uc::Recipient>({
      {"{}", uc::Recipient{}},
      {R"({"tokens":null})", uc::Recipient{}},
      {R"({"tokens":[["t",5]]})",
       uc::Recipient{.tokens = {uc::RecipientToken{.id = "t", .created_at = 5}}}},
      {R"({"tokens":[{"expiration_time":null}]})", uc::Recipient{.tokens = {{}}}},
      {R"({"tokens":[{"expiration_time":"99"}]})",
       uc::Recipient{.tokens = {{.expiration_time = 99}}}},
      {R"({"tokens":[null]})", "invalid type: null, expected struct RecipientToken"},
      {R"({"authentication_type":"OAUTH_CLIENT_CREDENTIALS"})",
       uc::Recipient{.authentication_type = {2}}},
      {R"({"authentication_type":7})", uc::Recipient{.authentication_type = {7}}},
      {R"({"authentication_type":"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED"})",
       "invalid value: string \"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED\", expected a known "
       "enum variant name"},
      {R"([null,"n",null,"o","c","p"])", "invalid type: string \"p\", expected a map"},
      {R"({"properties":{},"properties":{}})", "duplicate field `properties`"},
      {R"({"properties":{"k":"1","k":"2"}})", uc::Recipient{.properties = {{"k", "2"}}}},
  });
  // Unlike Recipient, Provider accepts the UNSPECIFIED name and reads it to the default record.
  // Its properties map sits in the seventh array position.
  check<uc::Provider>({
      {R"({"authentication_type":"PROVIDER_AUTHENTICATION_TYPE_UNSPECIFIED"})", uc::Provider{}},
      {R"({"authentication_type":"OAUTH_CLIENT_CREDENTIALS"})",
       uc::Provider{.authentication_type = {2}}},
      {R"([null,"n",null,"o","c","r","p"])", "invalid type: string \"p\", expected a map"},
  });
}

TEST(UcRecords, TagPoliciesAndAssignments) {
  // A Value may be an object or a one-position array. A plain string is not a Value, and a
  // two-name array is trailing. Quoted timestamps read as integers here too.
  check<uc::TagPolicy>({
      {"{}", uc::TagPolicy{}},
      {R"({"values":null})", uc::TagPolicy{}},
      {R"({"values":[{"name":"a"},["b"]]})", uc::TagPolicy{.values = {{"a"}, {"b"}}}},
      {R"({"values":["a"]})", "invalid type: string \"a\", expected struct Value"},
      {R"({"values":[{"name":"a","name":"b"}]})", "duplicate field `name`"},
      {R"({"values":[["a","b"]]})", "trailing characters"},
      {R"(["k","d",[]])", uc::TagPolicy{.tag_key = "k", .description = "d"}},
      {R"({"created_at":"12","updated_at":null})", uc::TagPolicy{.created_at = 12}},
      {R"({"tag_key":null})", uc::TagPolicy{}},
  });
  // An empty tag_value is kept, distinct from null. entity_type must be a string or null.
  check<uc::EntityTagAssignment>({
      {R"({"tag_value":null})", uc::EntityTagAssignment{}},
      {R"({"tag_value":""})", uc::EntityTagAssignment{.tag_value = ""}},
      {R"(["t","n","k","v"])", uc::EntityTagAssignment{.entity_type = "t", .entity_name = "n",
                                                        .tag_key = "k", .tag_value = "v"}},
      {R"({"entity_type":1})", "invalid type: integer `1`, expected a string or null"},
  });
}

TEST(UcRecords, CredentialsAndTheirKinds) {
  using ASP = uc::AzureServicePrincipal;
  // In Credential, several kind members may be set at once, unlike a oneof. A quoted updated_at
  // reads as an integer. A null read_only plus a purpose name gives only the purpose. camelCase
  // keys are ignored. AzureStorageKey has a two-position array form, while AzureServicePrincipal
  // has none.
  check<uc::Credential>({
      {R"({"aws_iam_role":{},"azure_storage_key":{}})",
       uc::Credential{.azure_storage_key = uc::AzureStorageKey{},
                      .aws_iam_role = uc::AwsIamRoleConfig{}}},
      {R"({"azure_storage_key":null})", uc::Credential{}},
      {R"({"name":null,"id":null})", uc::Credential{}},
      {R"({"id":""})", uc::Credential{.id = ""}},
      {R"({"name":"a","name":"b"})", "duplicate field `name`"},
      {R"({"id":null,"id":"b"})", "duplicate field `id`"},
      {R"({"created_at":42,"updated_at":"42"})",
       uc::Credential{.created_at = 42, .updated_at = 42}},
      {R"({"read_only":null,"purpose":"SERVICE"})", uc::Credential{.purpose = {2}}},
      {R"({"read_only":"false"})", "invalid type: string \"false\", expected a boolean or null"},
      {R"({"readOnly":true,"fullName":"x"})", uc::Credential{}},
      {R"(["n"])", uc::Credential{.name = "n"}},
      {R"([null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,null,
           null])",
       "trailing characters"},
      {R"({"azure_storage_key":["a","k"]})",
       uc::Credential{.azure_storage_key = uc::AzureStorageKey{"a", "k"}}},
      {R"({"azure_service_principal":[]})",
       "invalid type: sequence, expected struct AzureServicePrincipal"},
      {"null", "invalid type: null, expected struct Credential"},
  });
  // Builds the credential variant holding the client_secret alternative, selected by ASP's index
  // constant.
  auto secret = [](std::string s) {
    return uc::AzureServicePrincipalCredential{std::in_place_index<ASP::kClientSecret>, s};
  };
  // Builds the same variant holding the federated_token_file alternative.
  auto file = [](std::string s) {
    return uc::AzureServicePrincipalCredential{std::in_place_index<ASP::kFederatedTokenFile>, s};
  };
  // One message serves every conflict on the credential oneof.
  const std::string twice = "multiple oneof fields set for 'credential'";
  // A null member does not count as set, so it can come before or after the other member. Two set
  // members conflict in either order, and the same member twice also conflicts. By contrast, a
  // repeated directory_id is accepted with the last value winning, and a final null clears it.
  // client_secret itself must be a string.
  check<ASP>({
      {R"({"client_secret":"s"})", ASP{.credential = secret("s")}},
      {R"({"client_secret":null,"federated_token_file":"f"})", ASP{.credential = file("f")}},
      {R"({"federated_token_file":"","client_secret":null})", ASP{.credential = file("")}},
      {R"({"client_secret":"s","federated_token_file":"f"})", twice},
      {R"({"federated_token_file":"f","client_secret":"s"})", twice},
      {R"({"client_secret":"s","client_secret":"t"})", twice},
      {R"({"directory_id":"a","directory_id":"b","application_id":null})",
       ASP{.directory_id = "b"}},
      {R"({"directory_id":"a","directory_id":null})", ASP{}},
      {R"({"client_secret":1})", "invalid type: integer `1`, expected a string"},
      {"[]", "invalid type: sequence, expected struct AzureServicePrincipal"},
  });
}

}  // namespace
