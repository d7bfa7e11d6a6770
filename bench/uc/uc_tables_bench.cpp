// Reading a Unity Catalog list page of 10,000 tables (each with columns,
// properties and a view dependency) straight into uc::Table records, next to
// simdjson and yyjson parsing the same bytes into their document trees, in
// the same run.
//
//   ./dev run build/bench/uc/uc_tables_bench
#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "uc-proto/json.hpp"
#include "uc-proto/table.hpp"
#include "support/json_peers.hpp"


namespace bench {

// The page of the table list operation.
struct ListTablesResponse {
  // Records from uc-proto; the Describe below gives this page its two keys.
  std::vector<qb::uc::Table> tables;
  std::optional<std::string> next_page_token;
};

}  // namespace bench

// Lets uc::encode_json and uc::decode_json treat this local page type like the catalog's own
// records.
template <>
struct qb::rec::Describe<bench::ListTablesResponse> {
  static constexpr std::string_view name = "ListTablesResponse";
  static constexpr auto fields =
      std::tuple{field("tables", &bench::ListTablesResponse::tables),
                 field("next_page_token", &bench::ListTablesResponse::next_page_token)};
};

namespace {

namespace uc = qb::uc;

// A page as a catalog server writes it: snake_case keys in declaration
// order, a little non-ASCII and a few escapes, five columns per table.
const std::string& page_text() {
  // Built once, on the first call. The benchmark and the simdjson and yyjson peers all read these
  // bytes.
  static const std::string text = [] {
    // A fixed seed keeps the page byte-identical from run to run.
    std::mt19937 random(7);
    auto word = [&](std::size_t length) {
      static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz_0123456789";
      std::string out;
      for (std::size_t i = 0; i < length; ++i) out += kLetters[random() % (sizeof kLetters - 1)];
      return out;
    };
    // Pairs of a ColumnTypeName number and its type_text. Because c runs from 0 to 4, (i + c) % 5
    // gives every table each of the five types exactly once.
    static constexpr std::pair<int, const char*> kTypes[] = {
        {10, "string"}, {5, "bigint"}, {7, "double"}, {9, "timestamp"}, {12, "decimal(10,2)"}};
    bench::ListTablesResponse page;
    for (int i = 0; i < 10000; ++i) {
      uc::Table t;
      t.name = "table_" + std::to_string(i) + "_" + word(12);
      t.catalog_name = "main_catalog";
      t.schema_name = "analytics_" + word(6);
      // Values run 1, 2, 3; tables with value 3 (i = 2, 5, 8, …) also get a view definition and a
      // dependency, about 3,333 of the 10,000.
      t.table_type.value = 1 + i % 3;
      // Every table gets the same data source format number, 1.
      t.data_source_format.value = 1;
      t.full_name = t.catalog_name + "." + t.schema_name + "." + t.name;
      t.storage_location = "s3://bucket-" + word(4) + "/" + t.schema_name + "/" + t.name;
      t.owner = "owner." + word(8) + "@example.com";
      // A non-ASCII letter plus an escaped quote and newline, so the decoder does real string
      // work.
      t.comment = "Tabelle für \"" + word(8) + "\"\n";
      t.properties = {{"delta.minReaderVersion", "3"}, {"owner.team", word(10)}};
      // Thirteen-digit values above 2^32, so they need 64 bits.
      t.created_at = 1700000000000 + i;
      t.updated_at = 1710000000000 + i;
      t.created_by = "creator." + word(6) + "@example.com";
      t.updated_by = "updater." + word(6) + "@example.com";
      t.table_id = word(8) + "-" + word(4) + "-" + word(4) + "-" + word(4) + "-" + word(12);
      if (t.table_type.value == 3) {
        t.view_definition = "SELECT * FROM main_catalog." + t.schema_name + ".base";
        // One table dependency, naming a base table in the view's own schema.
        t.view_dependencies = uc::DependencyList{
            {uc::Dependency{uc::TableDependency{"main_catalog." + t.schema_name + ".base"}}}};
      }
      for (int c = 0; c < 5; ++c) {
        const auto& [type_name, type_text] = kTypes[(i + c) % 5];
        uc::Column col;
        col.name = "column_" + word(10);
        col.type_text = type_text;
        col.type_json = "{\"name\":\"" + col.name + "\",\"type\":\"" + type_text +
                        "\",\"nullable\":true,\"metadata\":{}}";
        col.type_name.value = type_name;
        col.position = c;
        col.comment = "column " + word(6);
        col.nullable = c % 2 == 0;
        t.columns.push_back(std::move(col));
      }
      page.tables.push_back(std::move(t));
    }
    page.next_page_token = word(40);
    // encode_json writes the page into out. Unlike json_decode_bench, no rewriting follows, so the
    // times stay in whatever form the encoder writes them.
    std::string out;
    (void)uc::encode_json(out, page);
    return out;
  }();
  return text;
}

void BM_ReadTablesIntoRecords(benchmark::State& state) {
  const std::string& text = page_text();
  for (auto _ : state) {
    auto page = uc::decode_json<bench::ListTablesResponse>(text);
    // A failed decode or a short table count marks the run as errored, so it is not reported as a
    // timing.
    if (!page || page->tables.size() != 10000) state.SkipWithError("read failed");
    benchmark::DoNotOptimize(page);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
  // Records the page's size beside the throughput.
  state.counters["page_MB"] = static_cast<double>(text.size()) / 1e6;
}
BENCHMARK(BM_ReadTablesIntoRecords)->Unit(benchmark::kMillisecond);


}  // namespace

// Registers simdjson and yyjson over page_text, for whichever of them was compiled in.
QB_BENCH_JSON_PEERS(page_text)

BENCHMARK_MAIN();
