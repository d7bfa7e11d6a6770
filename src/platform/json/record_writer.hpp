// Writing records (and any field kind) as compact JSON from their field tables.
//
// A record is an object of its fields in table order, under the key its
// service's rules give. A field holding its default is left out (empty text,
// bytes, list or map; false; 0; enum value 0; absent optional); an optional
// field that is present is written even when empty or zero, a nested record
// even when all its fields are left out ("{}"), a oneof as its set member.
// 64-bit integers are JSON strings of their decimal digits; enums are written
// by name, or as a bare number when no member has it.
//
//   std::string body;
//   json::ObjectWriter object(body);
//   if (auto ok = json::write_member(object, "principal", call.principal); !ok) ...
//   object.close();
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "platform/json/error.hpp"
#include "platform/json/kinds.hpp"
#include "platform/json/rules.hpp"
#include "platform/json/writer.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/wellknown.hpp"

namespace qb::json {

namespace detail {

using Written = std::expected<void, Error>;

template <class T>
struct EnumTag;
template <class E>
struct EnumTag<rec::OpenEnum<E>> {
  using type = E;
};

// Whether a field holding `v` is left out of its record's object.
template <class T>
bool left_out(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return v.empty();
  } else if constexpr (std::is_same_v<T, bool>) {
    return !v;
  } else if constexpr (std::is_integral_v<T>) {
    return v == 0;
  } else if constexpr (std::is_same_v<T, rec::Bytes>) {
    return v.data.empty();
  } else if constexpr (rec::is_open_enum_v<T>) {
    return v.value == 0;
  } else if constexpr (rec::is_vector_v<T> || rec::is_map_v<T>) {
    return v.empty();
  } else if constexpr (rec::is_optional_v<T>) {
    return !v.has_value();
  } else {
    return false;  // records, timestamps and values are written whenever they are fields
  }
}

template <class Rules, class R>
Written write_record(std::string& out, const R& record);

// The JSON of one value of a field kind, whatever it holds.
template <class Rules, class T>
Written write_kind(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    append_string(out, v);
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_same_v<T, std::int64_t>) {
    out.push_back('"');
    append_integer(out, v);
    out.push_back('"');
  } else if constexpr (std::is_same_v<T, std::int32_t>) {
    append_integer(out, v);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    append_unsigned(out, v);
  } else if constexpr (std::is_same_v<T, rec::Bytes>) {
    append_base64(out, v.data);
  } else if constexpr (rec::is_open_enum_v<T>) {
    if (auto name = rec::enum_name<typename EnumTag<T>::type>(v.value)) {
      append_string(out, *name);
    } else {
      append_integer(out, v.value);
    }
  } else if constexpr (std::is_same_v<T, rec::Timestamp>) {
    return append_timestamp(out, v);
  } else if constexpr (std::is_same_v<T, rec::Value>) {
    return append_value(out, v);
  } else if constexpr (rec::is_optional_v<T>) {
    return write_kind<Rules>(out, *v);
  } else if constexpr (rec::is_box_v<T>) {
    return write_kind<Rules>(out, *v);
  } else if constexpr (rec::is_vector_v<T>) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : v) {
      if (!first) out.push_back(',');
      first = false;
      if constexpr (std::is_same_v<typename T::value_type, bool>) {
        out += item ? "true" : "false";
      } else if (auto written = write_kind<Rules>(out, item); !written) {
        return written;
      }
    }
    out.push_back(']');
  } else if constexpr (rec::is_map_v<T>) {
    ObjectWriter object(out);
    for (const auto& [key, item] : v) {
      object.key(key);
      if (auto written = write_kind<Rules>(out, item); !written) return written;
    }
    object.close();
  } else if constexpr (rec::Record<T>) {
    return write_record<Rules>(out, v);
  } else {
    static_assert(sizeof(T) == 0, "no JSON writing rule for this member type");
  }
  return {};
}

template <class Rules, class R>
Written write_record(std::string& out, const R& record) {
  ObjectWriter object(out);
  Written result;
  rec::for_each_field<R>([&](const auto& d) {
    if (!result) return;
    using D = std::remove_cvref_t<decltype(d)>;
    if constexpr (rec::is_oneof_v<D>) {
      const auto& held = d.get(record);
      if (held.index() == 0) return;
      [&]<std::size_t... A>(std::index_sequence<A...>) {
        ((held.index() == A + 1
              ? (void)(object.key(Rules::key(d.members[A])),
                       result = write_kind<Rules>(out, std::get<A + 1>(held)))
              : void()),
         ...);
      }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
    } else {
      const auto& value = d.get(record);
      if (left_out(value)) return;
      object.key(Rules::key(d));
      result = write_kind<Rules>(out, value);
    }
  });
  if (result) object.close();
  return result;
}

}  // namespace detail

// Appends the JSON of `value` (a record, a Value, or any field kind) to `out`.
// On failure `out` holds a partial text and must be dropped.
template <class T, class Rules = ControlPlane>
std::expected<void, Error> write(std::string& out, const T& value, Rules = {}) {
  return detail::write_kind<Rules>(out, value);
}

template <class T, class Rules = ControlPlane>
std::expected<std::string, Error> to_json(const T& value, Rules rules = {}) {
  std::string out;
  if (auto written = write(out, value, rules); !written) return std::unexpected(written.error());
  return out;
}

// Writes one member of an open object: the key, then the value, whatever it
// holds (whether to write the member at all is the caller's choice).
template <class T, class Rules = ControlPlane>
std::expected<void, Error> write_member(ObjectWriter& object, std::string_view key, const T& value,
                                        Rules rules = {}) {
  return write(object.key(key), value, rules);
}

}  // namespace qb::json
