// The two well-known protobuf types that records of several services hold:
// Timestamp (seconds and nanos since the epoch) and the JSON-like Value tree
// (Value, Struct, ListValue, NullValue). They are plain records with field
// tables like any other, so the binary codec and the Python layer treat them
// generically; each keeps the unknown fields its binary form brought; only
// their JSON form is special (RFC 3339 text for Timestamp,
// any JSON value for Value), which the JSON engine recognises by type.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::rec {

struct Timestamp {
  std::int64_t seconds = 0;
  std::int32_t nanos = 0;
  pb::UnknownFields unknown;  // filled only by the binary decoder
  friend bool operator==(const Timestamp&, const Timestamp&) = default;
};

struct NullValue;  // enum tag: the single member NULL_VALUE
struct Struct;
struct ListValue;

// Exactly one kind, or none (std::monostate), which reads as null.
struct Value {
  using Kind = std::variant<std::monostate, OpenEnum<NullValue>, double, std::string, bool,
                            Box<Struct>, Box<ListValue>>;
  Kind kind;
  pb::UnknownFields unknown;
  friend bool operator==(const Value&, const Value&) = default;
};

struct Struct {
  Map<Value> fields;
  pb::UnknownFields unknown;
  friend bool operator==(const Struct&, const Struct&) = default;
};

struct ListValue {
  std::vector<Value> values;
  pb::UnknownFields unknown;
  friend bool operator==(const ListValue&, const ListValue&) = default;
};

template <>
struct EnumInfo<NullValue> {
  static constexpr std::string_view name = "NullValue";
  static constexpr EnumMember members[] = {{"NULL_VALUE", 0}};
};

template <>
struct Describe<Timestamp> {
  static constexpr std::string_view name = "Timestamp";
  static constexpr auto fields = std::tuple{
      field("seconds", &Timestamp::seconds, {.number = 1}),
      field("nanos", &Timestamp::nanos, {.number = 2}),
  };
  static constexpr auto unknown = &Timestamp::unknown;
};

template <>
struct Describe<Value> {
  static constexpr std::string_view name = "Value";
  static constexpr auto fields = std::tuple{
      oneof("kind", &Value::kind, OneofMember{"null_value", {.number = 1}},
            OneofMember{"number_value", {.number = 2}}, OneofMember{"string_value", {.number = 3}},
            OneofMember{"bool_value", {.number = 4}}, OneofMember{"struct_value", {.number = 5}},
            OneofMember{"list_value", {.number = 6}}),
  };
  static constexpr auto unknown = &Value::unknown;
};

template <>
struct Describe<Struct> {
  static constexpr std::string_view name = "Struct";
  static constexpr auto fields = std::tuple{field("fields", &Struct::fields, {.number = 1})};
  static constexpr auto unknown = &Struct::unknown;
};

template <>
struct Describe<ListValue> {
  static constexpr std::string_view name = "ListValue";
  static constexpr auto fields = std::tuple{field("values", &ListValue::values, {.number = 1})};
  static constexpr auto unknown = &ListValue::unknown;
};

}  // namespace qb::rec
