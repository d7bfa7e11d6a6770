// Reads commands from stdin, one a line, and prints what the URL layer makes
// of them, one line each, for tests/python/test_url_oracles.py. Texts travel
// as hexadecimal, "-" standing for the empty string.
//
//   parse URL                 "ok HREF" or "err TEXT FOUND"
//   join BASE REF             the same; "badbase" when BASE does not parse
//   setpath URL PATH          "ok HREF"
//   slash URL                 "ok HREF" (with_trailing_slash)
//   query URL K V [K V ...]   "ok HREF" after appending the pairs
//   segment ARG               "ok SEGMENT" or "err TEXT"
//
// FOUND is 1 when the failure's reason was seen in a step of the standard
// and 0 when the layer had to fall back on a default reason.
#include <iostream>
#include <string>
#include <vector>

#include "platform/url/failure.hpp"
#include "platform/url/path.hpp"
#include "platform/url/url.hpp"
#include "text/probe_io.hpp"

namespace {

using qb::probe::hex;
using qb::probe::unhex;

void print(const std::expected<qb::url::Url, qb::url::UrlError>& result, bool found) {
  if (result) {
    std::cout << "ok " << hex(result->href()) << '\n';
  } else {
    std::cout << "err " << hex(result.error().text()) << ' ' << (found ? 1 : 0) << '\n';
  }
}

void run(const std::string& op, const std::vector<std::string>& args) {
  if (op == "parse") {
    const std::string input = unhex(args.at(0));
    print(qb::url::parse_url(input), qb::url::detail::find_failure(input, nullptr).has_value());
  } else if (op == "join") {
    const auto base = qb::url::parse_url(unhex(args.at(0)));
    if (!base) {
      std::cout << "badbase\n";
      return;
    }
    const std::string reference = unhex(args.at(1));
    const qb::url::detail::BaseInfo info{base->scheme(), base->has_opaque_path()};
    print(qb::url::join_url(*base, reference),
          qb::url::detail::find_failure(reference, &info).has_value());
  } else if (op == "setpath" || op == "slash" || op == "query") {
    auto url = qb::url::parse_url(unhex(args.at(0)));
    if (!url) {
      std::cout << "badbase\n";
      return;
    }
    if (op == "setpath") qb::url::set_path(*url, unhex(args.at(1)));
    if (op == "slash") *url = qb::url::with_trailing_slash(*url);
    for (std::size_t i = 1; op == "query" && i + 1 < args.size(); i += 2) {
      qb::url::append_query_pair(*url, unhex(args[i]), unhex(args[i + 1]));
    }
    std::cout << "ok " << hex(url->href()) << '\n';
  } else if (op == "segment") {
    const auto segment = qb::url::encode_path_segment(unhex(args.at(0)));
    if (segment)
      std::cout << "ok " << hex(*segment) << '\n';
    else
      std::cout << "err " << hex(segment.error().text()) << '\n';
  } else {
    std::cout << "unknown\n";
  }
}

}  // namespace

int main() { return qb::probe::serve(run); }
