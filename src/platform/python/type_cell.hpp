// The process-wide cell of one class's type object, created on first need.
//
// Creation runs without a lock; when two threads create at once the first
// object stored wins and the other is dropped. Then the class attributes
// (enum members) are produced and set; a thread that asks for the type again
// while it is producing them (a member needs its class) gets the bare type at
// once instead of deadlocking. Once attributes are set the cell is "full"
// and every later request is one acquire load.
#pragma once

#include <Python.h>

#include <atomic>
#include <span>
#include <string_view>

#include "platform/python/once.hpp"

namespace qb::py {

struct ClassAttribute {
  const char* name;
  PyObject* (*produce)();  // a new reference, or nullptr with an exception set
};

struct TypeRecipe {
  std::string_view class_name;
  PyObject* (*create)();  // a new type object, or nullptr with an exception set
  std::span<const ClassAttribute> attributes = {};
};

class TypeCell {
 public:
  explicit constexpr TypeCell(const TypeRecipe& recipe) noexcept : recipe_(recipe) {}

  // The fast path: the type once it is complete, else nullptr.
  PyTypeObject* ready() const noexcept {
    return reinterpret_cast<PyTypeObject*>(full_.load(std::memory_order_acquire));
  }

  // For module registration: the type, or RuntimeError "An error occurred
  // while initializing ..." with the underlying error as its cause.
  PyResult<PyTypeObject*> get();

  // For the class's own code: the type, or the internal-error exception
  // "failed to create type object for `{}`" after reporting the cause.
  PyTypeObject* get_or_panic();

  std::string_view class_name() const noexcept { return recipe_.class_name; }

 private:
  PyResult<PyTypeObject*> fill(PyObject* type);

  const TypeRecipe& recipe_;
  std::atomic<PyObject*> type_{nullptr};
  std::atomic<PyObject*> full_{nullptr};
};

}  // namespace qb::py
