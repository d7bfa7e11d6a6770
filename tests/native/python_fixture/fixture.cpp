// The module qb_binding_fixture: test-only classes over small records that
// cover every field kind, so that pytest can drive the binding engine
// without any service's records. Also a few hooks that reach below the
// Python surface (holding a borrow, calling a slot with a bad operator).
#include <Python.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/python/module.hpp"
#include "platform/python/register.hpp"
#include "platform/python/wellknown_classes.hpp"
#include "platform/record/enum_info.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "platform/record/wellknown.hpp"
#include "platform/text/debug_escape.hpp"

namespace fx {

using qb::rec::field;
using qb::rec::OneofMember;

// Incomplete tags: the EnumInfo specialisations below give them names and members, and OpenEnum
// fields over them hold a plain number that decoded_sample sets directly.
struct Color;
struct Gapped;

struct Inner {
  std::string label;
  // The field description below gives this member a different Python name, count, which Inner's
  // repr also prints.
  std::int32_t count_value = 0;
  friend bool operator==(const Inner&, const Inner&) = default;
};

struct Empty {
  friend bool operator==(const Empty&, const Empty&) = default;
};

// Members appear here in the same order as the Describe list below; the defaulted == compares all
// of them, secret included.
struct Sample {
  std::string name;
  std::optional<std::string> note;
  std::int32_t size = 0;
  std::uint32_t count = 0;
  std::int64_t version = 0;
  bool enabled = false;
  std::optional<bool> flag;
  std::optional<std::int64_t> offset;
  std::optional<std::int32_t> limit;
  qb::rec::Bytes payload;
  qb::rec::OpenEnum<Color> color;
  std::optional<qb::rec::OpenEnum<Color>> shade;
  qb::rec::OpenEnum<Gapped> gap;
  std::optional<Inner> inner;
  std::vector<std::string> tags;
  std::vector<Inner> items;
  qb::rec::Map<std::string> labels;
  qb::rec::Map<Inner> named;
  std::optional<qb::rec::Timestamp> created_at;
  std::optional<qb::rec::Value> literal;
  // The monostate alternative means no member is set; the three others line up in order with the
  // three OneofMember names in the description.
  std::variant<std::monostate, Inner, std::string, qb::rec::Value> choice;
  // Described as redacted, and Sample's repr writes a fixed placeholder rather than this value.
  std::string secret;
  friend bool operator==(const Sample&, const Sample&) = default;
};

// A class of another style: its own type-name prefix and list text.
struct Styled {
  std::vector<std::string> values;
  friend bool operator==(const Styled&, const Styled&) = default;
};

}  // namespace fx

template <>
struct qb::rec::EnumInfo<fx::Color> {
  static constexpr std::string_view name = "Color";
  // Members are numbered 0, 1 and 2, so the 7 and 9 that decoded_sample stores name none of them.
  static constexpr EnumMember members[] = {{"COLOR_UNSPECIFIED", 0}, {"RED", 1}, {"GREEN", 2}};
};

template <>
struct qb::rec::EnumInfo<fx::Gapped> {
  static constexpr std::string_view name = "Gapped";
  // The numbers skip from 0 to 10, so numbering is not contiguous; the last member also carries a
  // third value.
  static constexpr EnumMember members[] = {
      {"GAPPED_NONE", 0}, {"TEN", 10}, {"eleven", 11, "ELEVEN"}};
};

template <>
struct qb::rec::Describe<fx::Inner> {
  static constexpr std::string_view name = "Inner";
  static constexpr auto fields = std::tuple{
      field("label", &fx::Inner::label),
      field("count_value", &fx::Inner::count_value, {.py = "count"}),
  };
};

template <>
struct qb::rec::Describe<fx::Empty> {
  static constexpr std::string_view name = "Empty";
  // No fields at all, so the binding engine must handle a record with an empty field tuple.
  static constexpr auto fields = std::tuple{};
};

template <>
struct qb::rec::Describe<fx::Sample> {
  static constexpr std::string_view name = "Sample";
  static constexpr auto fields = std::tuple{
      field("name", &fx::Sample::name),
      field("note", &fx::Sample::note),
      field("size", &fx::Sample::size),
      field("count", &fx::Sample::count),
      field("version", &fx::Sample::version),
      field("enabled", &fx::Sample::enabled),
      field("flag", &fx::Sample::flag),
      field("offset", &fx::Sample::offset),
      field("limit", &fx::Sample::limit),
      field("payload", &fx::Sample::payload),
      field("color", &fx::Sample::color),
      field("shade", &fx::Sample::shade),
      field("gap", &fx::Sample::gap),
      field("inner", &fx::Sample::inner),
      field("tags", &fx::Sample::tags),
      field("items", &fx::Sample::items),
      field("labels", &fx::Sample::labels),
      field("named", &fx::Sample::named),
      field("created_at", &fx::Sample::created_at),
      field("literal", &fx::Sample::literal),
      oneof("choice", &fx::Sample::choice, OneofMember{"inner_choice"}, OneofMember{"text_choice"},
            OneofMember{"json_choice"}),
      field("secret", &fx::Sample::secret, {.redacted = true}),
  };
};

template <>
struct qb::rec::Describe<fx::Styled> {
  static constexpr std::string_view name = "Styled";
  static constexpr auto fields = std::tuple{field("values", &fx::Styled::values)};
};

namespace fx {

// Used only by Styled; it gives that class its own type-name prefix, the message shown when a str
// is passed where a list is expected, and the parameter name setters report.
constexpr qb::py::ModuleStyle kOtherStyle{.type_prefix = "qb_binding_fixture.",
                                          .str_to_list_text = "a str is not a list here",
                                          .setter_param = "new_value"};

// Documents label only; count is left with no property doc.
constexpr qb::py::PropertyDoc kInnerDocs[] = {{"label", "The label of an inner record."}};

}  // namespace fx

template <>
struct qb::py::PyEnum<fx::Color> : EnumDefaults {};
template <>
struct qb::py::PyEnum<fx::Gapped> : EnumDefaults {};

template <>
struct qb::py::PyClass<fx::Inner> : ClassDefaults {
  // The span views kInnerDocs, so the array must outlive every use, which its static storage
  // gives.
  static constexpr std::span<const PropertyDoc> property_docs = fx::kInnerDocs;
  static std::string repr(const fx::Inner& r) {
    return "Inner { label: " + qb::text::debug_string(r.label) +
           ", count: " + std::to_string(r.count_value) + " }";
  }
};

template <>
struct qb::py::PyClass<fx::Empty> : ClassDefaults {
  static std::string repr(const fx::Empty&) { return "Empty"; }
};

template <>
struct qb::py::PyClass<fx::Sample> : ClassDefaults {
  // Enough of a debug text to show that repr runs the class's own writer
  // and that a secret never reaches it.
  static std::string repr(const fx::Sample& r) {
    return "Sample { name: " + qb::text::debug_string(r.name) + ", secret: [REDACTED] }";
  }
};

template <>
struct qb::py::PyClass<fx::Styled> : ClassDefaults {
  // Points at kOtherStyle instead of the default style from ClassDefaults.
  static constexpr const ModuleStyle* style = &fx::kOtherStyle;
  static std::string repr(const fx::Styled&) { return "Styled"; }
};

namespace {

using qb::py::Object;

// The borrow counter of a Sample or an Inner, for the hooks below.
qb::py::ObjectBorrowCounter* counter_of(PyObject* o) {
  // Inner is matched by a type check against its type cell, Sample by downcast; for any other
  // object the function returns nullptr.
  if (PyObject_TypeCheck(o, qb::py::record_cell<fx::Inner>().get_or_panic())) {
    return &Object<fx::Inner>::cast(o)->borrow;
  }
  if (!qb::py::downcast<fx::Sample>(o)) return nullptr;
  return &Object<fx::Sample>::cast(o)->borrow;
}

// hold_exclusive(obj), release_exclusive(obj), hold_shared(obj),
// release_shared(obj), borrow_count(obj): a setter or a reader frozen midway.
template <PyObject* (*Op)(qb::py::ObjectBorrowCounter&)>
PyObject* borrow_hook(PyObject*, PyObject* o) {
  // Hands the object's counter to Op and returns Op's result, or nullptr when counter_of finds no
  // counter.
  auto* counter = counter_of(o);
  return counter ? Op(*counter) : nullptr;
}

// Takes the exclusive borrow and leaves it held after returning, so later setters and readers
// called from Python see the object as borrowed until release_exclusive runs.
PyObject* hold_exclusive(qb::py::ObjectBorrowCounter& c) {
  if (!c.try_exclusive()) {
    qb::py::raise_already_borrowed();
    return nullptr;
  }
  Py_RETURN_NONE;
}

// Fails while an exclusive borrow is held, and then raises the already-mutably-borrowed error; on
// success the shared borrow stays held until release_shared.
PyObject* hold_shared(qb::py::ObjectBorrowCounter& c) {
  if (!c.try_share()) {
    qb::py::raise_already_mutably_borrowed();
    return nullptr;
  }
  Py_RETURN_NONE;
}

// Releases without checking that an exclusive borrow is held; the Python caller must pair it with
// hold_exclusive.
PyObject* release_exclusive(qb::py::ObjectBorrowCounter& c) {
  c.release_exclusive();
  Py_RETURN_NONE;
}

PyObject* release_shared(qb::py::ObjectBorrowCounter& c) {
  c.release_shared();
  Py_RETURN_NONE;
}

// The counter's raw value as a Python int, 0 when nothing is borrowed.
PyObject* borrow_count(qb::py::ObjectBorrowCounter& c) { return PyLong_FromLongLong(c.load()); }

// A record as decoding may produce it: enum numbers that name no member.
PyObject* decoded_sample(PyObject*, PyObject*) {
  // A default Sample except for the enum numbers: color 7 and shade 9 name no Color member, and
  // gap is set to 10; into_py moves the record into a new Python object.
  fx::Sample s;
  s.color.value = 7;
  s.shade = qb::rec::OpenEnum<fx::Color>{9};
  s.gap.value = 10;
  return qb::py::into_py(std::move(s));
}

// A JsonValue holding a number that JSON text cannot give (decoded data can).
PyObject* json_value_of_number(PyObject*, PyObject* arg) {
  // PyFloat_AsDouble returns -1.0 on failure, but -1.0 is also a real number, so only
  // PyErr_Occurred tells the two apart.
  double number = PyFloat_AsDouble(arg);
  if (number == -1.0 && PyErr_Occurred()) return nullptr;
  qb::rec::Value value;
  // Any double is stored, including values such as infinity that JSON text has no way to spell.
  value.kind = number;
  return qb::py::into_py(std::move(value));
}

// A type cell whose creation and attribute fail on demand, to show what a
// failed creation reports and that the next request tries again.
int flaky_failures_left = 0;       // creations that fail before one succeeds
int flaky_attribute_failures = 0;  // attribute productions that fail first

// Fails with MemoryError while failures remain, using one up each time; with flaky_failures_left
// at 2, the first two creations fail and the third returns the type.
PyObject* create_flaky() {
  if (flaky_failures_left > 0) {
    --flaky_failures_left;
    PyErr_SetString(PyExc_MemoryError, "no room for Flaky");
    return nullptr;
  }
  // A plain type derived from object, with instances the size of a bare PyObject and no extra
  // slots.
  PyType_Slot slots[] = {{Py_tp_base, &PyBaseObject_Type}, {0, nullptr}};
  PyType_Spec spec{"builtins.Flaky", static_cast<int>(sizeof(PyObject)), 0, Py_TPFLAGS_DEFAULT,
                   slots};
  return PyType_FromSpec(&spec);
}

// Works like create_flaky: fails with ValueError while attribute failures remain, then produces
// 42.
PyObject* produce_marker() {
  if (flaky_attribute_failures > 0) {
    --flaky_attribute_failures;
    PyErr_SetString(PyExc_ValueError, "no marker yet");
    return nullptr;
  }
  return PyLong_FromLong(42);
}

// The cell builds the type from this recipe: name, creation function and the MARKER attribute
// produced by produce_marker.
constexpr qb::py::ClassAttribute kFlakyAttributes[] = {{"MARKER", &produce_marker}};
constexpr qb::py::TypeRecipe kFlakyRecipe{"Flaky", &create_flaky, kFlakyAttributes};
// Filled lazily on the first successful request, not when the module loads.
qb::py::TypeCell flaky_cell(kFlakyRecipe);

// flaky_type(creation_failures, attribute_failures, own_code): the type, as
// module registration (own_code False) or the class's own code would get it.
PyObject* flaky_type(PyObject*, PyObject* args) {
  int own_code = 0;
  // The two "i" codes write straight into the global failure counters, and "p" turns any truthy
  // own_code into 1.
  if (!PyArg_ParseTuple(args, "iip", &flaky_failures_left, &flaky_attribute_failures, &own_code)) {
    return nullptr;
  }
  // Py_XNewRef passes a null type pointer through as a null return.
  if (own_code) return Py_XNewRef(reinterpret_cast<PyObject*>(flaky_cell.get_or_panic()));
  auto type = flaky_cell.get();
  // On failure get() yields nothing and the function returns nullptr, with the error left by the
  // failed creation or attribute.
  return type ? Py_NewRef(reinterpret_cast<PyObject*>(*type)) : nullptr;
}

// richcompare(a, b, op): the slot itself, with any operator code.
PyObject* richcompare(PyObject*, PyObject* args) {
  PyObject* a = nullptr;
  PyObject* b = nullptr;
  int op = 0;
  if (!PyArg_ParseTuple(args, "OOi", &a, &b, &op)) return nullptr;
  // Calls the slot of a's type directly, bypassing PyObject_RichCompare, so an operator code
  // outside the six Py_LT..Py_GE values reaches the slot unchanged.
  return Py_TYPE(a)->tp_richcompare(a, b, op);
}

// bind_probe(first, second=None, third=None): the vectorcall shape of the
// binder; returns what was bound, with Ellipsis for a parameter not given.
constexpr std::string_view kProbeNames[] = {"first", "second", "third"};
// The 1 follows the signature above, where only first has no default.
qb::py::Params kProbeParams{"bind_probe()", kProbeNames, 1};

PyObject* bind_probe(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // Slots start empty; bind_vector fills those whose parameter was given, positionally or by
  // keyword.
  std::array<qb::py::Ref, 3> bound;
  // A negative result means binding failed and the error is already set.
  if (qb::py::bind_vector(kProbeParams, args, static_cast<std::size_t>(nargs), kwnames, bound) <
      0) {
    return nullptr;
  }
  PyObject* out = PyTuple_New(3);
  if (!out) return nullptr;
  for (std::size_t i = 0; i < bound.size(); ++i) {
    // PyTuple_SET_ITEM steals a reference, so a bound value is released into the tuple and
    // Ellipsis gets a new reference; bind_probe(1, third=3) returns (1, Ellipsis, 3).
    PyTuple_SET_ITEM(out, static_cast<Py_ssize_t>(i),
                     bound[i] ? bound[i].release() : Py_NewRef(Py_Ellipsis));
  }
  return out;
}

// bind_probe's fastcall signature differs from PyCFunction, hence the cast through void*; the
// all-null entry ends the table.
PyMethodDef fixture_functions[] = {
    {"bind_probe", reinterpret_cast<PyCFunction>(reinterpret_cast<void*>(&bind_probe)),
     METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"hold_exclusive", &borrow_hook<&hold_exclusive>, METH_O, nullptr},
    {"release_exclusive", &borrow_hook<&release_exclusive>, METH_O, nullptr},
    {"hold_shared", &borrow_hook<&hold_shared>, METH_O, nullptr},
    {"release_shared", &borrow_hook<&release_shared>, METH_O, nullptr},
    {"borrow_count", &borrow_hook<&borrow_count>, METH_O, nullptr},
    {"decoded_sample", &decoded_sample, METH_NOARGS, nullptr},
    {"json_value_of_number", &json_value_of_number, METH_O, nullptr},
    {"richcompare", &richcompare, METH_VARARGS, nullptr},
    {"flaky_type", &flaky_type, METH_VARARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Registers Value and Timestamp alongside the fixture's own enums and classes, since Sample's
// fields hold them.
int add_members(PyObject* module) {
  return qb::py::add_classes<qb::rec::Value, qb::rec::Timestamp, fx::Color, fx::Gapped, fx::Inner,
                             fx::Empty, fx::Sample, fx::Styled>(module);
}

// execute_module calls add_members with the module and returns its result.
int exec_fixture(PyObject* module) { return qb::py::execute_module(module, add_members); }

// Py_mod_gil with Py_MOD_GIL_NOT_USED declares that the module can run without the GIL on
// free-threaded builds.
PyModuleDef_Slot fixture_slots[] = {
    {Py_mod_exec, reinterpret_cast<void*>(&exec_fixture)},
    {Py_mod_gil, Py_MOD_GIL_NOT_USED},
    {0, nullptr},
};

// m_size 0 gives the module no per-module state; its classes are added by the exec slot.
PyModuleDef fixture_definition = {PyModuleDef_HEAD_INIT,
                                  "qb_binding_fixture",
                                  "Test classes of the binding engine.",
                                  0,
                                  fixture_functions,
                                  fixture_slots,
                                  nullptr,
                                  nullptr,
                                  nullptr};

}  // namespace

// Multi-phase initialisation: this returns only the definition, and the interpreter runs
// exec_fixture afterwards to fill the module.
PyMODINIT_FUNC PyInit_qb_binding_fixture() { return PyModuleDef_Init(&fixture_definition); }
