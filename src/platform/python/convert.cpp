/*
 * Turns Python objects into field values for two kinds declared in the header: numpy boolean
 * scalars and byte strings. A numpy boolean is recognised by its type's module and name, then read
 * through its type's truth slot. Bytes are copied straight from a bytes object, under the object's
 * lock from a bytearray, and otherwise built item by item from a sequence of integers.
 */
#include "platform/python/convert.hpp"

namespace qb::py::detail {

PyResult<bool> is_numpy_bool(PyObject* o) {
  PyTypeObject* type = Py_TYPE(o);
  Ref module = Ref::steal(PyType_GetModuleName(type));
  if (!module) {
    // A class without `__module__` is no numpy type; other failures stay.
    if (!PyErr_ExceptionMatches(PyExc_AttributeError)) return kPyErr;
    PyErr_Clear();
    return false;
  }
  Ref name = Ref::steal(PyType_GetName(type));
  if (!name) return kPyErr;
  // Both texts must be str before they are compared, and each comparison is exact: a type named
  // 'bool_' in module 'numpy' matches, but one in 'numpy.core' does not.
  return PyUnicode_Check(module.get()) && PyUnicode_Check(name.get()) &&
         PyUnicode_EqualToUTF8(module.get(), "numpy") &&
         (PyUnicode_EqualToUTF8(name.get(), "bool_") || PyUnicode_EqualToUTF8(name.get(), "bool"));
}

PyResult<bool> numpy_bool(PyObject* o) {
  // The slot is called directly instead of through a generic truth test, so a type without it gets
  // the TypeError below, which names that type.
  auto truth = reinterpret_cast<inquiry>(PyType_GetSlot(Py_TYPE(o), Py_nb_bool));
  if (!truth) {
    Ref type_text = Ref::steal(PyObject_Str(reinterpret_cast<PyObject*>(Py_TYPE(o))));
    const char* text = type_text ? PyUnicode_AsUTF8(type_text.get()) : nullptr;
    if (!text) return kPyErr;
    PyErr_Format(PyExc_TypeError, "object of type '%s' does not define a '__bool__' conversion",
                 text);
    return kPyErr;
  }
  int value = truth(o);
  if (value < 0) return kPyErr;
  return value != 0;
}

}  // namespace qb::py::detail

namespace qb::py {

PyResult<rec::Bytes> Conv<rec::Bytes>::from_py(PyObject* o, const ModuleStyle& style) {
  rec::Bytes out;
  if (PyBytes_Check(o)) {
    out.data.assign(PyBytes_AS_STRING(o), static_cast<std::size_t>(PyBytes_GET_SIZE(o)));
    return out;
  }
  if (PyByteArray_Check(o)) {
    // Copied under the array's lock, which nothing here can suspend; a copy
    // that finds no memory leaves the lock before raising.
    bool no_memory = false;
    Py_BEGIN_CRITICAL_SECTION(o);
    try {
      out.data.assign(PyByteArray_AS_STRING(o),
                      static_cast<std::size_t>(PyByteArray_GET_SIZE(o)));
    } catch (const std::bad_alloc&) {
      no_memory = true;
    }
    Py_END_CRITICAL_SECTION();
    if (no_memory) {
      PyErr_NoMemory();
      return kPyErr;
    }
    return out;
  }
  // Each item must be an integer from 0 to 255. A value of 256 or -1 raises the style's
  // OverflowError, and a non-integer keeps the error PyLong_AsLong set.
  int status = detail::collect_items(o, style, out.data, [&](PyObject* item) {
    long value = PyLong_AsLong(item);
    if (value == -1 && PyErr_Occurred()) return -1;
    if (value < 0 || value > 255) {
      raise_text(PyExc_OverflowError, style.int_range_text);
      return -1;
    }
    out.data.push_back(static_cast<char>(value));
    return 0;
  });
  if (status < 0) return kPyErr;
  return out;
}

}  // namespace qb::py
