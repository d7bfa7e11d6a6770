// Compact JSON writing primitives: escaped strings, numbers in the layout of
// google.protobuf.Value, base64, RFC 3339 timestamps, Value trees, and the
// object writer that request bodies are built with. No whitespace anywhere.
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

#include "platform/json/error.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::json {

// A JSON string: `"` and `\` escaped, \b \t \n \f \r for those controls,
// \u00xx (lower-case hex) for the other bytes below 0x20; every other byte,
// non-ASCII UTF-8 and `/` included, as it is.
void append_string(std::string& out, std::string_view text);

// A finite double in its shortest round-trip digits: plain notation with at
// least one fraction digit when the first digit's decimal exponent is in
// -5..15 (1.0, 0.00001, 1000000000000000.0), else scientific with a signed
// exponent (1e+16, 1.5e-7); -0.0 keeps its sign. NaN and infinities fail.
std::expected<void, Error> append_number(std::string& out, double value);

void append_integer(std::string& out, std::int64_t value);
void append_unsigned(std::string& out, std::uint64_t value);

// Standard base64 with padding, as a JSON string.
void append_base64(std::string& out, std::string_view data);

// RFC 3339 text in UTC as a JSON string; fails outside the representable range.
std::expected<void, Error> append_timestamp(std::string& out, const rec::Timestamp& value);

// Any google.protobuf.Value: no kind and the null value as null, structs in
// their map's order.
std::expected<void, Error> append_value(std::string& out, const rec::Value& value);

// The object being written: its buffer and whether it has a member yet.
// Request bodies open one, add members (key, then the value), and close it.
class ObjectWriter {
 public:
  explicit ObjectWriter(std::string& out) : out_(&out) { out.push_back('{'); }

  // Writes "," when a member precedes, then the key and ":"; the caller then
  // appends exactly one value.
  std::string& key(std::string_view name) {
    if (has_member_) out_->push_back(',');
    has_member_ = true;
    append_string(*out_, name);
    out_->push_back(':');
    return *out_;
  }
  void close() { out_->push_back('}'); }
  bool has_member() const noexcept { return has_member_; }
  std::string& out() noexcept { return *out_; }

 private:
  std::string* out_;
  bool has_member_ = false;
};

}  // namespace qb::json
