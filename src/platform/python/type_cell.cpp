/*
 * Builds one class's type object once per process and sets its class attributes. `get` creates the
 * type from the recipe without a lock, keeps the first object stored in `type_`, and passes it to
 * `fill`. `fill` produces every attribute, sets them, and publishes the type in `full_`, so
 * `ready()` answers later requests with one load. Failures raise RuntimeError with the underlying
 * exception as its cause.
 */
#include "platform/python/type_cell.hpp"

#include <string>
#include <vector>

#include "platform/python/errors.hpp"
#include "platform/python/ref.hpp"
#include "platform/runtime/fork.hpp"

namespace qb::py {
namespace {

// Raises RuntimeError `message` with the pending exception as its cause.
void chain_runtime_error(const std::string& message) {
  // The pending exception is taken first so the new RuntimeError does not replace it; it is
  // attached as the cause below.
  PyObject* cause = PyErr_GetRaisedException();
  raise_text(PyExc_RuntimeError, message);
  if (!cause) return;
  PyObject* error = PyErr_GetRaisedException();
  PyException_SetCause(error, cause);  // steals `cause`
  PyErr_SetRaisedException(error);
}

}  // namespace

PyResult<PyTypeObject*> TypeCell::get() {
  if (PyTypeObject* t = ready()) return t;
  PyObject* type = type_.load(std::memory_order_acquire);
  if (!type) {
    PyObject* made = recipe_.create();
    if (!made) {
      chain_runtime_error("An error occurred while initializing class " +
                          std::string(recipe_.class_name));
      return kPyErr;
    }
    PyObject* expected = nullptr;
    // A thread that loses the race drops its own object and uses the winner's, so every caller
    // gets the same type object.
    if (type_.compare_exchange_strong(expected, made, std::memory_order_acq_rel)) {
      type = made;
    } else {
      Py_DECREF(made);
      type = expected;
    }
  }
  return fill(type);
}

PyResult<PyTypeObject*> TypeCell::fill(PyObject* type) {
  if (PyTypeObject* t = ready()) return t;
  auto self_type = reinterpret_cast<PyTypeObject*>(type);
  // This thread is already filling this cell, because an attribute's producer asked for its class;
  // the bare type breaks the recursion.
  if (rt::FillingMark::held(this)) return self_type;
  const rt::FillingMark filling(this);
  std::vector<Ref> values;
  values.reserve(recipe_.attributes.size());
  for (const ClassAttribute& attribute : recipe_.attributes) {
    values.push_back(Ref::steal(attribute.produce()));
    if (!values.back()) {
      chain_runtime_error("An error occurred while initializing `" +
                          std::string(recipe_.class_name) + "." + attribute.name + "`");
      return kPyErr;
    }
  }
  // Setting starts only after every value was produced, so a producer failure leaves no attribute
  // set.
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (PyObject_SetAttrString(type, recipe_.attributes[i].name, values[i].get()) < 0) {
      chain_runtime_error("An error occurred while initializing `" +
                          std::string(recipe_.class_name) + ".__dict__`");
      return kPyErr;
    }
  }
  PyObject* expected = nullptr;
  // Only the first thread to finish adds the reference that `full_` keeps.
  if (full_.compare_exchange_strong(expected, type, std::memory_order_acq_rel)) {
    Py_INCREF(type);  // the mark holds its own reference, kept for the process
  }
  return self_type;
}

PyTypeObject* TypeCell::get_or_panic() {
  if (PyTypeObject* t = ready()) return t;
  auto type = get();
  if (type) return *type;
  raise_type_creation_panic(recipe_.class_name);
  return nullptr;
}

}  // namespace qb::py
