// Reads JSON documents and reports how the engine takes each, for tests that
// compare it with independent parsers.
//
// Input (stdin): documents, each a 4-byte little-endian length and its bytes.
// Output (stdout): one JSON array per document and line:
//   [read as a value?, skipped as an unknown member?, parsed as a tree?,
//    the error message of the value read (or ""), the value written back (or "")]
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "platform/json/read.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/json/writer.hpp"

namespace {

struct Empty {};

}  // namespace

template <>
struct qb::rec::Describe<Empty> {
  static constexpr std::string_view name = "Empty";
  static constexpr auto fields = std::tuple{};
};

int main() {
  std::string input(std::istreambuf_iterator<char>(std::cin), {});
  std::string out;
  std::size_t at = 0;
  while (at + 4 <= input.size()) {
    std::uint32_t size = 0;
    for (int k = 3; k >= 0; --k) size = size << 8 | static_cast<unsigned char>(input[at + k]);
    at += 4;
    std::string_view doc(input.data() + at, std::min<std::size_t>(size, input.size() - at));
    at += doc.size();

    auto value = qb::json::read<qb::rec::Value>(doc);
    bool skipped = qb::json::read<Empty>("{\"x\":" + std::string(doc) + "}").has_value();
    bool parsed = qb::json::parse(doc).has_value();
    std::string rewrite;
    if (value) (void)qb::json::write(rewrite, *value);

    out += value ? "[true," : "[false,";
    out += skipped ? "true," : "false,";
    out += parsed ? "true," : "false,";
    qb::json::append_string(out, value ? std::string() : value.error().message);
    out += ',';
    qb::json::append_string(out, rewrite);
    out += "]\n";
  }
  std::fwrite(out.data(), 1, out.size(), stdout);
  return 0;
}
