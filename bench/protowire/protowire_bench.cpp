// Encoding and decoding speed of the binary codec: a Call with 1,000
// positional arguments and a 10 MB serialized output (and without it), next to the code that
// protoc generates for the same messages against libprotobuf, encoding and
// decoding the same bytes in the same run (checked equal before timing).
//
//   ./dev run build/bench/protowire/protowire_bench
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "cp_payloads.pb.h"

namespace {

using namespace qb;

// blob sets the size of the output's serialized_value. With 0, only the 1,000 arguments, the
// 4,096-byte function payload and the small fields remain.
cp::Call large_call(std::size_t blob) {
  cp::Call call;
  call.name = "workspaces/w/runs/r/calls/c";
  call.run = "workspaces/w/runs/r";
  // Sets state by its raw number, 2, with no name lookup.
  call.state = rec::OpenEnum<cp::CallState>{2};
  call.create_time = rec::Timestamp{.seconds = 1704067200, .nanos = 500000000};
  call.principal = cp::Principal{.user_id = "user", .email = "user@example.com"};
  // The optional messages are created in place and filled through the returned references.
  cp::FunctionCall& function_call = *call.function_call.emplace();
  cp::ExecutionArguments& args = *function_call.arguments.emplace();
  function_call.function = cp::FunctionSpec{.id = "f", .payload = {std::string(4096, 'p')}};
  for (int i = 0; i < 1000; ++i) {
    cp::ExecutionValue& v = args.positional.emplace_back();
    // i % 4 rotates four kinds of argument: a number, a string, a one-field struct and a
    // serialized value, 250 of each.
    switch (i % 4) {
      case 0: v.kind = rec::Value{.kind = static_cast<double>(i)}; break;
      case 1: v.kind = rec::Value{.kind = "argument " + std::to_string(i)}; break;
      case 2: {
        rec::Struct s;
        s.fields["index"] = rec::Value{.kind = static_cast<double>(i)};
        v.kind = rec::Value{.kind = rec::Box<rec::Struct>(std::move(s))};
        break;
      }
      default:
        v.kind = cp::SerializedExecutionValue{
            .module = "m", .qualname = "q", .serialized_value = {std::string(64, 's')}};
    }
  }
  cp::ExecutionValue output;
  output.kind = cp::SerializedExecutionValue{
      .module = "pickle", .qualname = "Result", .serialized_value = {std::string(blob, 'x')}};
  call.output = std::move(output);
  return call;
}

// Encodes the call once with our codec. The constructor then requires libprotobuf to parse those
// bytes and reserialize them identically, and aborts otherwise, so both sides time the same bytes.
struct Fixture {
  cp::Call call;
  std::string bytes;
  qbtest::controlplane::Call peer;

  explicit Fixture(std::size_t blob)
      : call(large_call(blob)), bytes(cp::encode_payload(call).value()) {
    if (!peer.ParseFromString(bytes) || peer.SerializeAsString() != bytes) {
      std::fprintf(stderr, "the peer does not produce the same bytes\n");
      std::abort();
    }
  }
};

// Argument 0 of each benchmark: the output's size, 10 MB or nothing (the
// cost of the 1,000 arguments alone).
const Fixture& fixture(const benchmark::State& state) {
  // Each fixture is built once, on first use, and intentionally never freed, so it stays valid for
  // every benchmark. 10 << 20 is 10,485,760 bytes.
  static const Fixture* with_blob = new Fixture(10 << 20);
  static const Fixture* without = new Fixture(0);
  // Arg(1) selects the fixture with the 10 MB output; Arg(0) selects the one without it.
  return state.range(0) != 0 ? *with_blob : *without;
}

void BM_EncodeCall(benchmark::State& state) {
  const cp::Call& call = fixture(state).call;
  for (auto _ : state) {
    auto bytes = cp::encode_payload(call);
    benchmark::DoNotOptimize(bytes);
  }
  // Both encoders are credited with our encoding's size; the fixture's check has already shown the
  // peer produces the same bytes.
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fixture(state).bytes.size()));
}

void BM_EncodeCall_Protobuf(benchmark::State& state) {
  const auto& peer = fixture(state).peer;
  for (auto _ : state) {
    // A fresh string on each pass, just as encode_payload returns a new result each time.
    std::string bytes;
    peer.SerializeToString(&bytes);
    benchmark::DoNotOptimize(bytes);
  }
  state.SetBytesProcessed(state.iterations() *
                          static_cast<std::int64_t>(fixture(state).bytes.size()));
}

void BM_DecodeCall(benchmark::State& state) {
  const std::string& bytes = fixture(state).bytes;
  for (auto _ : state) {
    auto call = cp::decode_payload<cp::Call>(bytes);
    benchmark::DoNotOptimize(call);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

void BM_DecodeCall_Protobuf(benchmark::State& state) {
  const std::string& bytes = fixture(state).bytes;
  for (auto _ : state) {
    // A fresh message on each pass, so every parse starts from empty, like decode_payload.
    qbtest::controlplane::Call call;
    bool ok = call.ParseFromString(bytes);
    // Both the success flag and the message are kept live, so the parse cannot be optimized away.
    benchmark::DoNotOptimize(ok);
    benchmark::DoNotOptimize(call);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
}

// Each benchmark runs first with the 10 MB output, then without it, in microseconds.
BENCHMARK(BM_EncodeCall)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EncodeCall_Protobuf)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeCall)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DecodeCall_Protobuf)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
