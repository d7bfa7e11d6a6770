// The JSON parsers our readers are measured against, parsing the same bytes
// into their own document trees in the same run. Each benchmark names the
// function that gives its text:
//
//   QB_BENCH_JSON_PEERS(page_text)
//
// A peer is compiled in only where its Debian package was found (see
// qb_bench_json_peers in bench/CMakeLists.txt).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#ifdef QB_BENCH_SIMDJSON
#include <simdjson.h>
#endif
#ifdef QB_BENCH_YYJSON
#include <yyjson.h>
#endif

// Global names: the benchmark macros paste the function name into identifiers.
using TextSource = const std::string& (*)();

#ifdef QB_BENCH_SIMDJSON
template <TextSource Text>
void BM_SimdjsonDomParse(benchmark::State& state) {
  const std::string& text = Text();
  simdjson::padded_string padded(text);
  simdjson::dom::parser parser;
  for (auto _ : state) {
    simdjson::dom::element doc;
    if (parser.parse(padded).get(doc) != simdjson::SUCCESS) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
#define QB_BENCH_SIMDJSON_PEER(text) \
  BENCHMARK_TEMPLATE(BM_SimdjsonDomParse, text)->Unit(benchmark::kMillisecond);
#else
#define QB_BENCH_SIMDJSON_PEER(text)
#endif

#ifdef QB_BENCH_YYJSON
template <TextSource Text>
void BM_YyjsonRead(benchmark::State& state) {
  const std::string& text = Text();
  for (auto _ : state) {
    yyjson_doc* doc = yyjson_read(text.data(), text.size(), 0);
    if (doc == nullptr) state.SkipWithError("parse failed");
    benchmark::DoNotOptimize(doc);
    yyjson_doc_free(doc);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
#define QB_BENCH_YYJSON_PEER(text) \
  BENCHMARK_TEMPLATE(BM_YyjsonRead, text)->Unit(benchmark::kMillisecond);
#else
#define QB_BENCH_YYJSON_PEER(text)
#endif

#define QB_BENCH_JSON_PEERS(text) \
  QB_BENCH_SIMDJSON_PEER(text)    \
  QB_BENCH_YYJSON_PEER(text)
