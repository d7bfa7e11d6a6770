// Decoding speed of the JSON engine: a 10 MB list reply of 10,000 table
// records read straight into records, next to simdjson and yyjson parsing the
// same bytes into their own document trees, in the same run.
//
//   ./dev run build/bench/json/json_decode_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "support/json_peers.hpp"


namespace bench {

using namespace qb::rec;

// TableType and ColumnType are never defined; they serve only as tags that select the EnumInfo
// specializations below for the two OpenEnum fields.
struct TableType;
struct ColumnType;

// The key order of the reply follows the Describe<Column> field list below, which names these
// members in this same order.
struct Column {
  std::string name;
  std::string type_text;
  std::string type_json;
  // Holds the raw ColumnType number; reply() fills it by looking up a kTypes name with
  // enum_number.
  OpenEnum<ColumnType> type_name;
  std::optional<std::int32_t> position;
  std::optional<std::string> comment;
  std::optional<bool> nullable;
};

struct Table {
  std::string name;
  std::string catalog_name;
  std::string schema_name;
  OpenEnum<TableType> table_type;
  std::vector<Column> columns;
  std::optional<std::string> storage_location;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  // reply() gives every table two entries: a fixed reader version and a random team name.
  Map<std::string> properties;
  std::string full_name;
  std::optional<std::int64_t> created_at;
  std::optional<std::string> created_by;
  std::optional<std::int64_t> updated_at;
  std::optional<std::string> updated_by;
  std::optional<std::string> table_id;
};

// The top-level reply: reply() fills it with 10,000 tables and a 40-character page token.
struct ListTablesResponse {
  std::vector<Table> tables;
  std::optional<std::string> next_page_token;
};

// Has no fields, so BM_SkipAsUnknown reads the whole 10 MB reply without filling anything and
// measures the cost of passing over it.
struct Nothing {};

}  // namespace bench

// reply() sets table_type to 1 + i % 3, so tables cycle through MANAGED, EXTERNAL and VIEW; the
// unspecified value 0 never appears.
template <>
struct qb::rec::EnumInfo<bench::TableType> {
  static constexpr std::string_view name = "TableType";
  static constexpr EnumMember members[] = {
      {"TABLE_TYPE_UNSPECIFIED", 0}, {"MANAGED", 1}, {"EXTERNAL", 2}, {"VIEW", 3}};
};
// The numbers have gaps (INT is 4, DOUBLE is 7). reply() dereferences enum_number's result, so
// every name in its kTypes must be listed here.
template <>
struct qb::rec::EnumInfo<bench::ColumnType> {
  static constexpr std::string_view name = "ColumnTypeName";
  static constexpr EnumMember members[] = {{"COLUMN_TYPE_NAME_UNSPECIFIED", 0},
                                           {"BOOLEAN", 1}, {"INT", 4}, {"LONG", 5},
                                           {"DOUBLE", 7}, {"TIMESTAMP", 9}, {"STRING", 10}};
};
template <>
struct qb::rec::Describe<bench::Column> {
  using C = bench::Column;
  static constexpr std::string_view name = "Column";
  // These key strings are what the reader matches and the writer emits for Column.
  static constexpr auto fields = std::tuple{
      field("name", &C::name), field("type_text", &C::type_text),
      field("type_json", &C::type_json), field("type_name", &C::type_name),
      field("position", &C::position), field("comment", &C::comment),
      field("nullable", &C::nullable)};
};
template <>
struct qb::rec::Describe<bench::Table> {
  using T = bench::Table;
  static constexpr std::string_view name = "Table";
  // Fifteen keys, in the same order as Table's members.
  static constexpr auto fields = std::tuple{
      field("name", &T::name), field("catalog_name", &T::catalog_name),
      field("schema_name", &T::schema_name), field("table_type", &T::table_type),
      field("columns", &T::columns), field("storage_location", &T::storage_location),
      field("owner", &T::owner), field("comment", &T::comment),
      field("properties", &T::properties), field("full_name", &T::full_name),
      field("created_at", &T::created_at), field("created_by", &T::created_by),
      field("updated_at", &T::updated_at), field("updated_by", &T::updated_by),
      field("table_id", &T::table_id)};
};
template <>
struct qb::rec::Describe<bench::ListTablesResponse> {
  static constexpr std::string_view name = "ListTablesResponse";
  static constexpr auto fields =
      std::tuple{field("tables", &bench::ListTablesResponse::tables),
                 field("next_page_token", &bench::ListTablesResponse::next_page_token)};
};
template <>
struct qb::rec::Describe<bench::Nothing> {
  static constexpr std::string_view name = "Nothing";
  static constexpr auto fields = std::tuple{};
};

namespace {

using bench::Column;
using bench::ListTablesResponse;
using bench::Table;

// A reply as a catalog server writes it: snake_case keys in declaration
// order, 64-bit times as numbers, a little non-ASCII and a few escapes.
const std::string& reply() {
  // Built once, on the first call, as a function-local static. Every benchmark here and the
  // simdjson and yyjson peers then read these same bytes.
  static const std::string text = [] {
    // A fixed seed makes the reply identical on every run, so its size and the timings stay
    // comparable.
    std::mt19937 random(7);
    auto word = [&](std::size_t length) {
      // 26 letters, an underscore and ten digits. sizeof also counts the terminating NUL, hence
      // the - 1 in the modulus.
      static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
      std::string out;
      for (std::size_t i = 0; i < length; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
      return out;
    };
    // Each pair is an enum name for type_name and the lower-case text for type_text and type_json.
    static constexpr const char* kTypes[][2] = {
        {"STRING", "string"}, {"LONG", "bigint"}, {"DOUBLE", "double"}, {"TIMESTAMP", "timestamp"}};
    ListTablesResponse page;
    for (int i = 0; i < 10000; ++i) {
      Table t;
      t.name = "table_" + std::to_string(i) + "_" + word(12);
      t.catalog_name = "main_catalog";
      t.schema_name = "analytics_" + word(6);
      t.table_type.value = 1 + i % 3;
      t.full_name = t.catalog_name + "." + t.schema_name + "." + t.name;
      t.storage_location = "s3://bucket-" + word(4) + "/" + t.schema_name + "/" + t.name;
      t.owner = "owner." + word(8) + "@example.com";
      // Adds a non-ASCII letter, an escaped quote and an escaped newline to each table, so the
      // reader's string decoding does real work.
      t.comment = "Tabelle für \"" + word(8) + "\"\n";
      t.properties = {{"delta.minReaderVersion", "3"}, {"owner.team", word(10)}};
      // Thirteen-digit values above 2^32 (4,294,967,296), so they need the 64-bit field.
      t.created_at = 1700000000000 + i;
      t.updated_at = 1710000000000 + i;
      t.created_by = "creator." + word(6) + "@example.com";
      t.updated_by = "updater." + word(6) + "@example.com";
      t.table_id = word(8) + "-" + word(4) + "-" + word(4) + "-" + word(4) + "-" + word(12);
      for (int c = 0; c < 2; ++c) {
        // (i + c) % 4 shifts by one per table. Table 0 gets STRING then LONG; table 3 gets
        // TIMESTAMP then STRING.
        const auto* type = kTypes[(i + c) % 4];
        Column col;
        col.name = "column_" + word(10);
        col.type_text = type[1];
        col.type_json = "{\"name\":\"" + col.name + "\",\"type\":\"" + type[1] +
                        "\",\"nullable\":true,\"metadata\":{}}";
        col.type_name.value = *qb::rec::enum_number<bench::ColumnType>(type[0]);
        col.position = c;
        col.comment = "column " + word(6);
        col.nullable = c % 2 == 0;
        t.columns.push_back(std::move(col));
      }
      page.tables.push_back(std::move(t));
    }
    page.next_page_token = word(40);
    // The unity_catalog style writes the 64-bit times as quoted strings. The loop below removes
    // the quotes from every value whose key ends in _at.
    std::string json = qb::json::to_json(page, qb::json::unity_catalog).value();
    // Servers send 64-bit times as numbers; the reader takes both forms.
    std::string out;
    // Only quote characters are removed, so out never grows past json's size.
    out.reserve(json.size());
    // Trace: in "created_at":"1700000000000", key lands on _at":". digits is the first digit. The
    // first append stops just before the opening quote, the second copies the digits, and at
    // resumes after the closing quote. The result is "created_at":1700000000000.
    for (std::size_t at = 0; at < json.size();) {
      std::size_t key = json.find("_at\":\"", at);
      if (key == std::string::npos) {
        out.append(json, at);
        break;
      }
      std::size_t digits = key + 6;
      std::size_t close = json.find('"', digits);
      out.append(json, at, digits - 1 - at);
      out.append(json, digits, close - digits);
      at = close + 1;
    }
    return out;
  }();
  return text;
}

void BM_ReadIntoRecords(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    auto page = qb::json::read<ListTablesResponse>(text, qb::json::unity_catalog);
    // A failed read or a short table count marks the benchmark as errored, so a partial decode
    // cannot pass as fast.
    if (!page || page->tables.size() != 10000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(page);
  }
  // Reports throughput against the reply's byte size. reply_MB records that size (about 10 MB)
  // beside the result.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  state.counters["reply_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadIntoRecords)->Unit(benchmark::kMillisecond);

void BM_SkipAsUnknown(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    // Uses the same unity_catalog options as the record read, so the two timings differ only in
    // the target type.
    auto nothing = qb::json::read<bench::Nothing>(text, qb::json::unity_catalog);
    if (!nothing) state.SkipWithError("skip failed");
    benchmark::DoNotOptimize(nothing);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_SkipAsUnknown)->Unit(benchmark::kMillisecond);

void BM_ReadAsValueTree(benchmark::State& state) {
  const std::string& text = reply();
  for (auto _ : state) {
    // Default options and a generic Value tree: the closest match to the document trees that
    // simdjson and yyjson build.
    auto value = qb::json::read<qb::rec::Value>(text);
    if (!value) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ReadAsValueTree)->Unit(benchmark::kMillisecond);


}  // namespace

// Registers the simdjson and yyjson parses of reply(), for whichever of the two libraries was
// compiled in.
QB_BENCH_JSON_PEERS(reply)

BENCHMARK_MAIN();
