// What differs between the modules' classes in naming and wording.
//
// The three client modules build their classes with one engine; where their
// Python surfaces differ in a name or a text, the difference is a field of
// the module's style instead of a second copy of the code. A class names its
// style in its PyClass/PyEnum description (the default style otherwise).
#pragma once

#include <string_view>

namespace qb::py {

struct ModuleStyle {
  // Prefix of every type object's dotted name; "builtins." makes the class
  // report `__module__` as "builtins".
  std::string_view type_prefix = "builtins.";
  // OverflowError text for an integer outside a 32-bit field's range (and a
  // byte outside 0..255).
  std::string_view int_range_text = "out of range integral type conversion attempted";
  // TypeError text for a `str` given where a list (or bytes) is expected.
  std::string_view str_to_list_text = "Can't extract `str` to `Vec`";
  // The parameter name a property setter reports its conversion failures under.
  std::string_view setter_param = "value";
};

inline constexpr ModuleStyle kDefaultStyle{};

}  // namespace qb::py
