// The classes of the two well-known protobuf types: `JsonValue` (a
// google.protobuf.Value, built from JSON text and written back with
// `to_json`) and `Timestamp` (seconds and nanos). Neither defines equality
// or a representation: both compare, hash and print by identity.
#pragma once

#include <Python.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "platform/python/class_traits.hpp"
#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::py {

template <>
struct PyClass<rec::Value> : ClassDefaults {
  static constexpr std::string_view name = "JsonValue";
  static constexpr std::string_view doc =
      "JsonValue(json)\n--\n\nPython-visible `google.protobuf.Value`, represented at "
      "construction as JSON.";
  static constexpr bool compare = false;
  static constexpr bool properties = false;
  static constexpr std::array<std::string_view, 1> params{"json"};
  static constexpr std::size_t required = 1;
  static PyResult<rec::Value> construct(std::span<Ref> bound);
  static PyMethodDef* methods();
};

template <>
struct PyClass<rec::Timestamp> : ClassDefaults {
  static constexpr std::string_view doc =
      "Timestamp(seconds=0, nanos=0)\n--\n\nPython-visible `google.protobuf.Timestamp` value.";
  static constexpr bool compare = false;
  static constexpr bool none_is_default = false;
};

}  // namespace qb::py
