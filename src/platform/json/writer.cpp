// Compact JSON writing primitives.
#include "platform/json/writer.hpp"

#include <charconv>
#include <cmath>

#include "platform/json/rfc3339.hpp"
#include "platform/text/base64.hpp"
#include "platform/text/float_text.hpp"
#include "platform/text/hex.hpp"

namespace qb::json {

namespace {

// Returned, with nothing appended, for NaN and infinities.
constexpr std::string_view kNonFinite =
    "Value.number_value must be finite; NaN and Infinity are not valid JSON numbers";

// Bytes that a JSON string cannot hold as they are.
constexpr auto kNeedsEscape = [] {
  // Control bytes below 0x20, the quote and the backslash; DEL and bytes from 0x80 up are written
  // as they are.
  std::array<bool, 256> t{};
  for (int c = 0; c < 0x20; ++c) t[static_cast<std::size_t>(c)] = true;
  t['"'] = t['\\'] = true;
  return t;
}();

}  // namespace

void append_string(std::string& out, std::string_view text) {
  out.push_back('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (p < end) {
    // Copies each run of bytes that need no escape with one append, then handles the byte that
    // stopped the run.
    const char* run = p;
    while (p < end && !kNeedsEscape[static_cast<unsigned char>(*p)]) ++p;
    out.append(run, p);
    if (p == end) break;
    auto c = static_cast<unsigned char>(*p++);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default: {
        const char escaped[] = {'\\', 'u', '0', '0', qb::text::kLowerHexDigits[c >> 4],
                                qb::text::kLowerHexDigits[c & 15]};
        out.append(escaped, sizeof escaped);
      }
    }
  }
  out.push_back('"');
}

std::expected<void, Error> append_number(std::string& out, double value) {
  if (!std::isfinite(value)) return std::unexpected(Error{std::string(kNonFinite), std::nullopt});
  out += text::float_json_text(value);
  return {};
}

void append_integer(std::string& out, std::int64_t value) {
  char buf[24];
  // 24 bytes exceed the 20 characters of the longest int64, -9223372036854775808, so to_chars
  // cannot run out of room.
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void append_unsigned(std::string& out, std::uint64_t value) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
  out.append(buf, end);
}

void append_base64(std::string& out, std::string_view data) {
  out.push_back('"');
  out += text::base64_encode(data);
  out.push_back('"');
}

std::expected<void, Error> append_timestamp(std::string& out, const rec::Timestamp& value) {
  out.push_back('"');
  // The error text of append_rfc3339 becomes an Error without a position.
  if (auto written = append_rfc3339(out, value); !written) {
    return std::unexpected(Error{std::move(written.error()), std::nullopt});
  }
  out.push_back('"');
  return {};
}

std::expected<void, Error> append_value(std::string& out, const rec::Value& value) {
  struct Visitor {
    std::string& out;
    // An unset kind and the null enum, whatever its value, both write null.
    std::expected<void, Error> operator()(std::monostate) const { return null(); }
    std::expected<void, Error> operator()(rec::OpenEnum<rec::NullValue>) const { return null(); }
    std::expected<void, Error> operator()(double number) const {
      return append_number(out, number);
    }
    std::expected<void, Error> operator()(const std::string& text) const {
      append_string(out, text);
      return {};
    }
    std::expected<void, Error> operator()(bool flag) const {
      out += flag ? "true" : "false";
      return {};
    }
    // Keys are written in the order the fields map yields them; the first member that fails stops
    // the walk and its error is returned.
    std::expected<void, Error> operator()(const rec::Box<rec::Struct>& object) const {
      ObjectWriter writer(out);
      for (const auto& [key, member] : object->fields) {
        writer.key(key);
        if (auto written = append_value(out, member); !written) return written;
      }
      writer.close();
      return {};
    }
    std::expected<void, Error> operator()(const rec::Box<rec::ListValue>& list) const {
      out.push_back('[');
      bool first = true;
      for (const rec::Value& item : list->values) {
        if (!first) out.push_back(',');
        first = false;
        // Nested values recurse through append_value, and an error ends the list at that item.
        if (auto written = append_value(out, item); !written) return written;
      }
      out.push_back(']');
      return {};
    }
    std::expected<void, Error> null() const {
      out += "null";
      return {};
    }
  };
  return std::visit(Visitor{out}, value.kind);
}

}  // namespace qb::json
