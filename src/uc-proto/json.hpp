// Unity Catalog records in JSON: every record is read and written by the JSON
// engine from its field table under the Unity Catalog rules (snake_case keys
// only); what departs from the common rules is in each record's flags.
//
//   auto table = uc::decode_json<uc::Table>(body);            // a whole reply body
//   json::Reader reader(page);  ...  uc::decode_json_at(reader, item);
//   json::ObjectWriter body(out);
//   uc::encode_member_json(body, "policy_info", policy);        // a request member
//
// The per-record readers and writers of the Parts are these templates
// instantiated for the record (decode_catalog_json is decode_json<Catalog>,
// decode_columns_json is decode_json_at over std::vector<Column>, ...).
#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "platform/json/error.hpp"
#include "platform/json/read.hpp"
#include "platform/json/reader.hpp"
#include "platform/json/record_writer.hpp"
#include "platform/json/rules.hpp"
#include "platform/json/tree.hpp"
#include "platform/json/writer.hpp"
#include "uc-proto/temporary_credential_record.hpp"

namespace qb::uc {

// A whole reply body: one value of T (a record, a list of records, an enum,
// any field kind) with only whitespace around it.
template <class T>
std::expected<T, json::Error> decode_json(std::string_view body) {
  return json::read<T>(body, json::unity_catalog);
}

// One value of T inside a larger text; the reader is left after it, or holds
// the error.
template <class T>
bool decode_json_at(json::Reader& reader, T& out) {
  return json::read_value_at(reader, out, json::unity_catalog);
}

// The JSON of `value` appended to `out` (an enum by name, or a bare number
// when no member has it; a record as an object without its default fields).
template <class T>
std::expected<void, json::Error> encode_json(std::string& out, const T& value) {
  return json::write(out, value, json::unity_catalog);
}

// One member of a request body being written: the key, then the value.
template <class T>
std::expected<void, json::Error> encode_member_json(json::ObjectWriter& object,
                                                    std::string_view key, const T& value) {
  return json::write_member(object, key, value, json::unity_catalog);
}

// The two ways a temporary credential reply is read: from its text, with
// positions in the errors, and from a value parsed beforehand (its strings
// moved into the record), with no positions. Both accept the same replies and
// give the same record, except that a parsed object holds a repeated key once,
// with its last value.
std::expected<TemporaryCredential, json::Error> decode_temporary_credential_json(
    std::string_view body);
std::expected<TemporaryCredential, json::Error> decode_temporary_credential_from_value(
    json::Tree value);

}  // namespace qb::uc
