// Conversions between Python objects and record field values, one per kind.
//
//   Conv<T>::from_py(object, style) -> PyResult<T>   (copies in; error set)
//   Conv<T>::into_py(value)         -> new reference (copies out; nullptr on error)
//
// T is the member's C++ type in the record (std::string, the integers,
// bool, Bytes, OpenEnum, records, std::optional, std::vector, Map, Box).
// Conversions never keep a reference to the Python object and never hold a
// borrow while Python code may run (a sequence's iteration, __index__).
#pragma once

#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/python/class_traits.hpp"
#include "platform/python/enum_class.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/object.hpp"
#include "platform/python/once.hpp"
#include "platform/python/ref.hpp"
#include "platform/python/style.hpp"
#include "platform/record/values.hpp"

namespace qb::py {

template <class T>
struct Conv;

namespace detail {

// At most this much is reserved up front for a sequence argument, whatever
// its length claims: a `__len__` is only a hint (it may say 2**62), so the
// container grows as items really arrive beyond it.
inline constexpr std::size_t kSequenceReserveBytes = std::size_t{1} << 20;

// A capacity hint for a sequence of `T`s: its length, bounded as above. A
// length that cannot be had is no hint: an ordinary error of `__len__`
// (an instance of Exception) is dropped and the result starts empty, while
// a KeyboardInterrupt (what a signal handler raised), a SystemExit or any
// other BaseException is the caller's error.
template <class T>
PyResult<std::size_t> capacity_hint(PyObject* o) {
  constexpr std::size_t kMaxItems = std::max<std::size_t>(1, kSequenceReserveBytes / sizeof(T));
  const Py_ssize_t n = PyObject_Size(o);
  if (n >= 0) return std::min(static_cast<std::size_t>(n), kMaxItems);
  if (!PyErr_ExceptionMatches(PyExc_Exception)) return kPyErr;
  PyErr_Clear();
  return 0;
}

// Converts a sequence argument (not a str) into `out`, each item by `item`
// (which appends it). Memory running out while the items arrive is the
// caller's MemoryError, not a broken invariant.
template <class Container, class Item>
int collect_items(PyObject* o, const ModuleStyle& style, Container& out, Item&& item) {
  if (PyUnicode_Check(o)) {
    raise_text(PyExc_TypeError, style.str_to_list_text);
    return -1;
  }
  if (!PySequence_Check(o)) {
    raise_not_instance_of(o, "Sequence");
    return -1;
  }
  try {
    const auto hint = capacity_hint<typename Container::value_type>(o);
    if (!hint) return -1;
    out.reserve(*hint);
    Ref iterator = Ref::steal(PyObject_GetIter(o));
    if (!iterator) return -1;
    while (Ref next = Ref::steal(PyIter_Next(iterator.get()))) {
      if (item(next.get()) < 0) return -1;
    }
  } catch (const std::bad_alloc&) {
    PyErr_NoMemory();
    return -1;
  }
  return PyErr_Occurred() ? -1 : 0;
}

// Whether every byte is below 0x80: eight bytes a step, without a branch per
// byte, so that long texts are checked at memory speed.
inline bool is_ascii(std::string_view text) noexcept {
  std::uint64_t seen = 0;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t word = 0;
    std::memcpy(&word, text.data() + i, 8);
    seen |= word;
  }
  for (; i < text.size(); ++i) seen |= static_cast<unsigned char>(text[i]);
  return (seen & 0x8080808080808080ull) == 0;
}

// The text of an exact str that stores ASCII inline, where it is its own
// UTF-8: read without a call, so without waiting on any lock.
inline bool inline_ascii(PyObject* o, std::string_view& out) noexcept {
  if (!PyUnicode_CheckExact(o) || !PyUnicode_IS_COMPACT_ASCII(o)) return false;
  out = std::string_view(static_cast<const char*>(PyUnicode_DATA(o)),
                         static_cast<std::size_t>(PyUnicode_GET_LENGTH(o)));
  return true;
}

// Most texts are ASCII: such a text is copied straight into a new compact
// str, without the decoder's passes over it. A text of one character still
// goes through the decoder, which hands out CPython's shared strings.
inline PyObject* text_into_py(std::string_view text) {
  const auto size = static_cast<Py_ssize_t>(text.size());
  if (size > 1 && is_ascii(text)) {
    PyObject* str = PyUnicode_New(size, 127);
    if (!str) return nullptr;
    std::memcpy(PyUnicode_1BYTE_DATA(str), text.data(), text.size());
    return str;
  }
  return PyUnicode_DecodeUTF8(text.data(), size, "replace");
}

// A numpy boolean scalar, taken by its truth slot.
PyResult<bool> numpy_bool(PyObject* o);
PyResult<bool> is_numpy_bool(PyObject* o);

// CPython's PyLong_AsLong (64 bits here): its own TypeError and OverflowError
// pass through unchanged; narrower fields then check their range.
template <class I>
PyResult<I> integer_in_range(PyObject* o, const ModuleStyle& style) {
  static_assert(sizeof(long) == sizeof(std::int64_t));
  long value = PyLong_AsLong(o);
  if (value == -1 && PyErr_Occurred()) return kPyErr;
  if constexpr (sizeof(I) < sizeof(long)) {
    if (value < static_cast<long>(std::numeric_limits<I>::min()) ||
        value > static_cast<long>(std::numeric_limits<I>::max())) {
      raise_text(PyExc_OverflowError, style.int_range_text);
      return kPyErr;
    }
  }
  return static_cast<I>(value);
}

}  // namespace detail

template <>
struct Conv<std::string> {
  static PyResult<std::string> from_py(PyObject* o, const ModuleStyle& style) {
    std::string out;
    if (!from_py_into(o, style, out)) return kPyErr;
    return out;
  }
  // Into a text that is there already (a constructor's default field): its
  // storage is reused.
  static bool from_py_into(PyObject* o, const ModuleStyle&, std::string& out) {
    std::string_view text;
    if (!view(o, text)) return false;
    out.assign(text);
    return true;
  }
  // The UTF-8 form of a str, cached in the object: valid while `o` lives.
  static bool view(PyObject* o, std::string_view& out) {
    if (!PyUnicode_Check(o)) {
      raise_not_instance_of(o, "str");
      return false;
    }
    Py_ssize_t size = 0;
    const char* text = PyUnicode_AsUTF8AndSize(o, &size);
    if (!text) return false;
    out = std::string_view(text, static_cast<std::size_t>(size));
    return true;
  }
  static PyObject* into_py(const std::string& v) { return detail::text_into_py(v); }
};

template <>
struct Conv<bool> {
  static PyResult<bool> from_py(PyObject* o, const ModuleStyle&) {
    if (o == Py_True) return true;
    if (o == Py_False) return false;
    const PyResult<bool> numpy = detail::is_numpy_bool(o);
    if (!numpy) return kPyErr;
    if (*numpy) return detail::numpy_bool(o);
    raise_not_instance_of(o, "bool");
    return kPyErr;
  }
  static PyObject* into_py(bool v) { return PyBool_FromLong(v); }
};

template <class I>
requires std::is_same_v<I, std::int32_t> || std::is_same_v<I, std::uint32_t> ||
    std::is_same_v<I, std::int64_t>
struct Conv<I> {
  static PyResult<I> from_py(PyObject* o, const ModuleStyle& style) {
    return detail::integer_in_range<I>(o, style);
  }
  static PyObject* into_py(I v) {
    if constexpr (std::is_signed_v<I>) {
      return PyLong_FromLongLong(v);
    } else {
      return PyLong_FromUnsignedLongLong(v);
    }
  }
};

template <>
struct Conv<rec::Bytes> {
  static PyResult<rec::Bytes> from_py(PyObject* o, const ModuleStyle& style);
  static PyObject* into_py(const rec::Bytes& v) {
    return PyBytes_FromStringAndSize(v.data.data(), static_cast<Py_ssize_t>(v.data.size()));
  }
};

template <class E>
struct Conv<rec::OpenEnum<E>> {
  static PyResult<rec::OpenEnum<E>> from_py(PyObject* o, const ModuleStyle&) {
    auto number = extract_enum<E>(o);
    if (!number) return kPyErr;
    return rec::OpenEnum<E>{*number};
  }
  static PyObject* into_py(const rec::OpenEnum<E>& v) { return enum_member<E>(v.value); }
};

template <class T>
struct Conv<std::optional<T>> {
  static PyResult<std::optional<T>> from_py(PyObject* o, const ModuleStyle& style) {
    if (o == Py_None) return std::optional<T>{};
    auto value = Conv<T>::from_py(o, style);
    if (!value) return kPyErr;
    return std::optional<T>(std::move(*value));
  }
  static bool from_py_into(PyObject* o, const ModuleStyle& style, std::optional<T>& out) requires
      requires(T& v) {
    Conv<T>::from_py_into(o, style, v);
  }
  {
    if (o == Py_None) {
      out.reset();
      return true;
    }
    return Conv<T>::from_py_into(o, style, out ? *out : out.emplace());
  }
  static PyObject* into_py(const std::optional<T>& v) {
    if (!v) Py_RETURN_NONE;
    return Conv<T>::into_py(*v);
  }
};

// An optional enum reads a number that no member has as None.
template <class E>
struct Conv<std::optional<rec::OpenEnum<E>>> {
  static PyResult<std::optional<rec::OpenEnum<E>>> from_py(PyObject* o, const ModuleStyle& style) {
    if (o == Py_None) return std::optional<rec::OpenEnum<E>>{};
    auto value = Conv<rec::OpenEnum<E>>::from_py(o, style);
    if (!value) return kPyErr;
    return std::optional<rec::OpenEnum<E>>(*value);
  }
  static PyObject* into_py(const std::optional<rec::OpenEnum<E>>& v) {
    if (!v || detail::enum_position<E>(v->value) < 0) Py_RETURN_NONE;
    return enum_member<E>(v->value);
  }
};

// A record of one of our classes: copied out of the argument under a shared
// borrow; handed out as a new object around a copy.
template <RecordClass R>
struct Conv<R> {
  static PyResult<R> from_py(PyObject* o, const ModuleStyle&) {
    PyTypeObject* type = record_cell<R>().get_or_panic();
    if (!type) return kPyErr;
    if (!is_instance(o, type)) {
      raise_not_instance_of(o, type);
      return kPyErr;
    }
    auto held = Shared<R>::take(o);
    if (!held) return kPyErr;
    return R(*held);
  }
  // A getter's copy is made straight into the new object.
  static PyObject* into_py(const R& v) { return made<const R&>(v); }
  static PyObject* into_py_moved(R&& v) { return made<R&&>(std::move(v)); }

 private:
  template <class From>
  static PyObject* made(From v) {
    PyTypeObject* type = record_cell<R>().get_or_panic();
    if (!type) return nullptr;
    return emplace_object<R>(type, std::forward<From>(v));
  }
};

template <class T>
struct Conv<rec::Box<T>> {
  static PyResult<rec::Box<T>> from_py(PyObject* o, const ModuleStyle& style) {
    auto value = Conv<T>::from_py(o, style);
    if (!value) return kPyErr;
    return rec::Box<T>(std::move(*value));
  }
  static PyObject* into_py(const rec::Box<T>& v) { return Conv<T>::into_py(*v); }
};

template <class T>
struct Conv<std::vector<T>> {
  static PyResult<std::vector<T>> from_py(PyObject* o, const ModuleStyle& style) {
    std::vector<T> out;
    int status = detail::collect_items(o, style, out, [&](PyObject* item) {
      auto value = Conv<T>::from_py(item, style);
      if (!value) return -1;
      out.push_back(std::move(*value));
      return 0;
    });
    if (status < 0) return kPyErr;
    return out;
  }
  static PyObject* into_py(const std::vector<T>& v) {
    Ref list = Ref::steal(PyList_New(static_cast<Py_ssize_t>(v.size())));
    if (!list) return nullptr;
    for (std::size_t i = 0; i < v.size(); ++i) {
      PyObject* item = Conv<T>::into_py(v[i]);
      if (!item) return nullptr;
      PyList_SET_ITEM(list.get(), static_cast<Py_ssize_t>(i), item);
    }
    return list.release();
  }
};

template <class T>
struct Conv<rec::Map<T>> {
  static PyResult<rec::Map<T>> from_py(PyObject* o, const ModuleStyle& style) {
    if (!PyDict_Check(o)) {
      raise_not_instance_of(o, "dict");
      return kPyErr;
    }
    bool keys_unique = true;
    if constexpr (std::is_same_v<T, std::string>) {
      // Most text maps hold ASCII keys and values, whose text is stored in
      // the str itself: the walk reads them under the dict's lock, with no
      // call that could block (and so suspend the lock) between taking an
      // entry and copying its texts. An entry whose UTF-8 must first be
      // made (non-ASCII text takes the str's own lock to make it), or a str
      // subclass, sends the whole map down the snapshot road below.
      rec::Map<T> out;
      InlineWalk walked = InlineWalk::Done;
      Py_BEGIN_CRITICAL_SECTION(o);
      walked = walk_inline_texts(o, out);
      Py_END_CRITICAL_SECTION();
      if (walked == InlineWalk::Done) return out;
      if (walked == InlineWalk::NoMemory) {
        PyErr_NoMemory();
        return kPyErr;
      }
    }
    // A private snapshot (taken under the dict's lock): another thread, or
    // Python code run by converting a value, changing the argument meanwhile
    // cannot disturb the walk. It also keeps each key, hence its text, alive.
    Ref snapshot = Ref::steal(PyDict_Copy(o));
    if (!snapshot) return kPyErr;
    rec::Map<T> out;
    out.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(snapshot.get())));
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(snapshot.get(), &pos, &key, &value)) {
      std::string_view k;
      if (!Conv<std::string>::view(key, k)) return kPyErr;
      auto v = Conv<T>::from_py(value, style);
      if (!v) return kPyErr;
      add(out, keys_unique, key, k, std::move(*v));
    }
    return out;
  }
  static PyObject* into_py(const rec::Map<T>& v) {
    Ref dict = Ref::steal(PyDict_New());
    if (!dict) return nullptr;
    for (const auto& [key, value] : v) {
      Ref k = Ref::steal(detail::text_into_py(key));
      if (!k) return nullptr;
      Ref item = Ref::steal(Conv<T>::into_py(value));
      if (!item || PyDict_SetItem(dict.get(), k.get(), item.get()) < 0) return nullptr;
    }
    return dict.release();
  }

 private:
  enum class InlineWalk { Done, NeedsSnapshot, NoMemory };

  // Copies every entry of the locked dict `o` whose key and value are exact
  // strs holding ASCII text inline. Nothing here calls into the
  // interpreter, and an allocation failure is a value rather than an
  // exception, so the caller always reaches the end of its critical section.
  static InlineWalk walk_inline_texts(PyObject* o, rec::Map<T>& out) noexcept {
    try {
      out.reserve(static_cast<std::size_t>(PyDict_GET_SIZE(o)));
      Py_ssize_t pos = 0;
      PyObject* key = nullptr;
      PyObject* value = nullptr;
      while (PyDict_Next(o, &pos, &key, &value)) {
        std::string_view k;
        std::string_view v;
        if (!detail::inline_ascii(key, k) || !detail::inline_ascii(value, v)) {
          return InlineWalk::NeedsSnapshot;
        }
        out.append_unique(k, v);  // a dict's exact str keys are distinct texts
      }
    } catch (const std::bad_alloc&) {
      return InlineWalk::NoMemory;
    }
    return InlineWalk::Done;
  }

  // A dict holds no two equal keys, and two distinct exact str objects have
  // distinct UTF-8 texts: such keys are appended without a search. A str
  // subclass may redefine equality and hashing so that one dict holds two
  // keys of one text; from the first such key on, each key is looked up, and
  // the last of a repeated text wins.
  template <class U>
  static void add(rec::Map<T>& out, bool& keys_unique, PyObject* key, std::string_view text,
                  U&& value) {
    keys_unique = keys_unique && PyUnicode_CheckExact(key);
    if (keys_unique) {
      out.append_unique(text, std::forward<U>(value));
    } else {
      out.insert_or_assign(text, std::forward<U>(value));
    }
  }
};

}  // namespace qb::py
