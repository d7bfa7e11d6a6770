// Reads commands from stdin, one a line, and prints what the text
// primitives make of them, one line each, for the oracle tests in
// tests/python/test_text_oracles.py. Byte strings travel as hexadecimal,
// "-" standing for the empty string.
//
//   tables             ranges of the two Unicode tables, "np LO HI" / "ge LO HI", then "end"
//   f64 BITS           float_debug_text, float_plain_text, float_point_text, float_json_text
//   f32 BITS           float_plain_text
//   utf8 HEX           lossy decoding (HEX), then "ok" or "err VALID_UP_TO LEN|none"
//   uuid HEX           "ok TEXT" or "err HEX"
//   b64e HEX           the encoding
//   b64d HEX           "ok HEX" or "err HEX"
//   form HEX HEX ...   form_encode of the key/value pairs
//   status N           status_text (HEX)
//   escape HEX         debug_string (HEX)
#include <charconv>
#include <cstdint>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "platform/text/base64.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/float_text.hpp"
#include "platform/text/form.hpp"
#include "platform/text/status.hpp"
#include "platform/text/unicode_tables.hpp"
#include "platform/text/utf8.hpp"
#include "platform/text/uuid.hpp"
#include "text/probe_io.hpp"

namespace {

using qb::probe::hex;
using qb::probe::unhex;

template <class Bits>
Bits parse_bits(const std::string& text) {
  Bits bits = 0;
  std::from_chars(text.data(), text.data() + text.size(), bits, 16);
  return bits;
}

template <class Predicate>
void print_ranges(const char* name, Predicate in_table) {
  char32_t start = 0;
  bool open = false;
  for (char32_t cp = 0; cp <= 0x110000; ++cp) {
    const bool in = cp <= 0x10FFFF && in_table(cp);
    if (in && !open) start = cp;
    if (!in && open) {
      std::cout << name << ' ' << static_cast<std::uint32_t>(start) << ' '
                << static_cast<std::uint32_t>(cp - 1) << '\n';
    }
    open = in;
  }
}

void run(const std::string& op, const std::vector<std::string>& args) {
  using namespace qb::text;
  if (op == "tables") {
    print_ranges("np", [](char32_t cp) { return !is_printable(cp); });
    print_ranges("ge", [](char32_t cp) { return is_grapheme_extend(cp); });
    std::cout << "end\n";
  } else if (op == "f64") {
    double value;
    const auto bits = parse_bits<std::uint64_t>(args.at(0));
    std::memcpy(&value, &bits, sizeof value);
    std::cout << float_debug_text(value) << ' ' << float_plain_text(value) << ' '
              << float_point_text(value) << ' ' << float_json_text(value) << '\n';
  } else if (op == "f32") {
    float value;
    const auto bits = parse_bits<std::uint32_t>(args.at(0));
    std::memcpy(&value, &bits, sizeof value);
    std::cout << float_plain_text(value) << '\n';
  } else if (op == "utf8") {
    const std::string bytes = unhex(args.at(0));
    std::cout << hex(decode_utf8_lossy(bytes));
    if (const auto valid = validate_utf8(bytes)) {
      std::cout << " ok\n";
    } else {
      const auto& e = valid.error();
      std::cout << " err " << e.valid_up_to << ' '
                << (e.error_len ? std::to_string(*e.error_len) : "none") << '\n';
    }
  } else if (op == "uuid") {
    const auto uuid = parse_uuid(unhex(args.at(0)));
    if (uuid)
      std::cout << "ok " << uuid_text(*uuid) << '\n';
    else
      std::cout << "err " << hex(uuid.error().text()) << '\n';
  } else if (op == "b64e") {
    std::cout << base64_encode(unhex(args.at(0))) << '\n';
  } else if (op == "b64d") {
    const auto bytes = base64_decode(unhex(args.at(0)));
    if (bytes)
      std::cout << "ok " << hex(*bytes) << '\n';
    else
      std::cout << "err " << hex(bytes.error().text()) << '\n';
  } else if (op == "form") {
    std::vector<std::string> texts;
    for (const auto& a : args) texts.push_back(unhex(a));
    std::vector<FormPair> pairs;
    for (std::size_t i = 0; i + 1 < texts.size(); i += 2)
      pairs.emplace_back(texts[i], texts[i + 1]);
    std::cout << hex(form_encode(pairs)) << '\n';
  } else if (op == "status") {
    std::cout << hex(status_text(static_cast<std::uint16_t>(std::stoi(args.at(0))))) << '\n';
  } else if (op == "escape") {
    std::cout << hex(debug_string(unhex(args.at(0)))) << '\n';
  } else {
    std::cout << "unknown\n";
  }
}

}  // namespace

int main() { return qb::probe::serve(run); }
