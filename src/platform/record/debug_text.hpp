// Debug text of records from their field tables: one line that names the
// record and shows its fields in table order, nested values in full.
//
//   RetryStrategy { max_attempts: 3 }           a record with fields
//   InMemory                                    a record without fields
//   "a\n"  None  Some("a")  Some(true)          strings, optional scalars
//   MessageField::Unset  MessageField::Set(..)  optional nested records
//   [104, 105]  ["a"]  {"k": "v"}               bytes, lists, maps
//   STATE_RUNNING  Unknown(9)                   enum values
//   kind: Some(Literal(Value { .. }))           a oneof: its member's variant name
//                                               (default: its name in CamelCase)
//                                               around the payload
//   [REDACTED]                                  a field marked redacted (for a
//                                               oneof member: its payload)
//
// Unknown-field stores are never shown.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/float_text.hpp"

namespace qb::rec {

namespace debug_detail {

inline constexpr std::string_view kRedacted = "[REDACTED]";

template <class T>
struct EnumTag;
template <class E>
struct EnumTag<OpenEnum<E>> {
  using type = E;
};

template <class T>
inline constexpr bool is_message_v = false;
template <Record T>
inline constexpr bool is_message_v<T> = true;
template <class T>
inline constexpr bool is_message_v<Box<T>> = true;

inline void append_integer(std::string& out, auto v) {
  char buf[24];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  out.append(buf, end);
}

// "list_value" -> "ListValue", "s3" -> "S3".
inline void append_camel(std::string& out, std::string_view snake) {
  bool upper = true;
  for (char c : snake) {
    if (c == '_') {
      upper = true;
      continue;
    }
    out.push_back(upper && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    upper = false;
  }
}

template <class R>
void append_record(std::string& out, const R& record);

template <class T>
void append_value(std::string& out, const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    text::append_debug_string(out, v);
  } else if constexpr (std::is_same_v<T, Bytes>) {
    out.push_back('[');
    for (std::size_t i = 0; i < v.data.size(); ++i) {
      if (i != 0) out += ", ";
      append_integer(out, static_cast<unsigned>(static_cast<unsigned char>(v.data[i])));
    }
    out.push_back(']');
  } else if constexpr (std::is_same_v<T, bool>) {
    out += v ? "true" : "false";
  } else if constexpr (std::is_integral_v<T>) {
    append_integer(out, v);
  } else if constexpr (std::is_floating_point_v<T>) {
    out += text::float_debug_text(static_cast<double>(v));
  } else if constexpr (is_open_enum_v<T>) {
    if (auto name = enum_name<typename EnumTag<T>::type>(v.value)) {
      out += *name;
    } else {
      out += "Unknown(";
      append_integer(out, v.value);
      out.push_back(')');
    }
  } else if constexpr (is_optional_v<T>) {
    constexpr bool message = is_message_v<typename T::value_type>;
    if (!v) {
      out += message ? "MessageField::Unset" : "None";
    } else {
      out += message ? "MessageField::Set(" : "Some(";
      append_value(out, *v);
      out.push_back(')');
    }
  } else if constexpr (is_vector_v<T>) {
    out.push_back('[');
    bool first = true;
    for (const auto& item : v) {
      if (!first) out += ", ";
      first = false;
      append_value(out, static_cast<const typename T::value_type&>(item));
    }
    out.push_back(']');
  } else if constexpr (is_map_v<T>) {
    out.push_back('{');
    bool first = true;
    for (const auto& [key, item] : v) {
      if (!first) out += ", ";
      first = false;
      text::append_debug_string(out, key);
      out += ": ";
      append_value(out, item);
    }
    out.push_back('}');
  } else if constexpr (is_box_v<T>) {
    append_value(out, *v);
  } else if constexpr (Record<T>) {
    append_record(out, v);
  } else {
    static_assert(sizeof(T) == 0, "no debug text for this member type");
  }
}

template <class D, class R>
void append_oneof(std::string& out, const D& d, const R& record) {
  const auto& held = d.get(record);
  if (held.index() == 0) {
    out += "None";
    return;
  }
  [&]<std::size_t... A>(std::index_sequence<A...>) {
    auto member = [&]<std::size_t I>(std::integral_constant<std::size_t, I>) {
      out += "Some(";
      if (d.members[I].variant.empty()) {
        append_camel(out, d.members[I].name);
      } else {
        out += d.members[I].variant;
      }
      out.push_back('(');
      if (d.members[I].opt.redacted) {
        out += kRedacted;
      } else {
        append_value(out, std::get<I + 1>(held));
      }
      out += "))";
    };
    ((held.index() == A + 1 ? member(std::integral_constant<std::size_t, A>{}) : void()), ...);
  }(std::make_index_sequence<std::variant_size_v<typename D::member_type> - 1>{});
}

template <class R>
void append_record(std::string& out, const R& record) {
  out += Describe<R>::name;
  if constexpr (field_count_v<R> != 0) {
    out += " { ";
    bool first = true;
    for_each_field<R>([&](const auto& d) {
      if (!first) out += ", ";
      first = false;
      out += d.name;
      out += ": ";
      if constexpr (is_oneof_v<std::remove_cvref_t<decltype(d)>>) {
        append_oneof(out, d, record);
      } else if (d.opt.redacted) {
        out += kRedacted;
      } else {
        append_value(out, d.get(record));
      }
    });
    out += " }";
  }
}

}  // namespace debug_detail

// Appends the debug text of a record (or of any field value) to `out`.
template <class T>
void append_debug_text(std::string& out, const T& value) {
  debug_detail::append_value(out, value);
}

template <class T>
std::string debug_text(const T& value) {
  std::string out;
  append_debug_text(out, value);
  return out;
}

}  // namespace qb::rec
