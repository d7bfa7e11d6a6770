// Driven by tests/python/test_cp_wire_peer.py, which checks the binary codec
// against an independent encoder and decoder. One request a line on stdin,
// one answer a line on stdout:
//
//   <Type> roundtrip <hex>     decode, then encode: "ok <hex>" or "err <text>"
//   <Type> sample <seed>       a random record's encoding: "ok <hex>"
//   <Type> same <seed> <hex>   whether <hex> decodes to that random record:
//                              "ok" or "err <debug texts>"
//   <Type> json <seed>         a random record (no unknown fields) in JSON,
//                              as hex of its UTF-8 text: "ok <hex>"
//   <Type> same_json <seed> <hex>   as same, for the record of json <seed>
//
// <Type> is Call, Execution or ExecutionValue.
#include <algorithm>
#include <iostream>
#include <sstream>
#include <string>

#include "control-plane-proto/payloads.hpp"
#include "control-plane-proto/records.hpp"
#include "protowire/hex.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/record/debug_text.hpp"
#include "random_records.hpp"

namespace {

using namespace qb;

// Hex without blanks, one token on the line.
std::string hex(std::string_view bytes) {
  std::string out = wt::hex(bytes);
  std::erase(out, ' ');
  return out;
}

template <class R>
R sample(std::uint64_t seed, bool unknowns = true) {
  wt::RandomFill random(seed, unknowns);
  R record{};
  random.fill(record);
  return record;
}

template <class R>
std::string answer(const std::string& op, std::istringstream& args) {
  if (op == "roundtrip") {
    std::string input;
    args >> input;
    auto record = cp::decode_payload<R>(wt::unhex(input));
    if (!record) return "err " + record.error().text();
    return "ok " + hex(cp::encode_payload(*record).value());
  }
  std::uint64_t seed = 0;
  args >> seed;
  const bool json_form = op == "json" || op == "same_json";
  R expected = sample<R>(seed, !json_form);
  if (op == "sample") return "ok " + hex(cp::encode_payload(expected).value());
  if (op == "json") return "ok " + hex(json::to_json(expected).value());
  std::string input;
  args >> input;
  auto record = cp::decode_payload<R>(wt::unhex(input));
  if (!record) return "err " + record.error().text();
  if (*record == expected) return "ok";
  return "err " + rec::debug_text(*record) + " != " + rec::debug_text(expected);
}

}  // namespace

int main() {
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    std::string type, op;
    in >> type >> op;
    std::string out = type == "Call"          ? answer<cp::Call>(op, in)
                      : type == "Execution"   ? answer<cp::Execution>(op, in)
                      : type == "ExecutionValue" ? answer<cp::ExecutionValue>(op, in)
                                                 : "err unknown type";
    std::cout << out << '\n';
  }
}
