// The instance layout of every record and enum class, and its borrows.
//
//   { PyObject header, payload, borrow counter, constructed flag }
//
// The payload is constructed in place when the object is made around a
// value. An object that CPython allocated without our constructor (possible
// once `__new__` is rebound, since the types stay mutable) keeps the flag
// false: every borrow of it fails with TypeError and deallocation leaves its
// payload alone.
#pragma once

#include <Python.h>

#include <cstddef>
#include <new>
#include <utility>

#include "platform/python/borrow.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

template <class P>
struct Object {
  PyObject_HEAD alignas(P) unsigned char storage[sizeof(P)];
  BorrowCounter borrow;
  bool constructed;

  P& payload() noexcept { return *std::launder(reinterpret_cast<P*>(storage)); }
  const P& payload() const noexcept { return *std::launder(reinterpret_cast<const P*>(storage)); }

  static Object* cast(PyObject* o) noexcept { return reinterpret_cast<Object*>(o); }
};

// Holds a shared borrow of an object's payload for its lifetime.
template <class P>
class Shared {
 public:
  // Null (with the exception set) when the object is unconstructed or
  // exclusively borrowed.
  static Shared take(PyObject* o) {
    auto* obj = Object<P>::cast(o);
    if (!obj->constructed) {
      raise_unconstructed(Py_TYPE(o));
      return Shared(nullptr);
    }
    if (!obj->borrow.try_share()) {
      raise_already_mutably_borrowed();
      return Shared(nullptr);
    }
    return Shared(obj);
  }
  Shared(Shared&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
  Shared& operator=(Shared&&) = delete;
  ~Shared() {
    if (obj_) obj_->borrow.release_shared();
  }
  explicit operator bool() const noexcept { return obj_ != nullptr; }
  const P& operator*() const noexcept { return obj_->payload(); }
  const P* operator->() const noexcept { return &obj_->payload(); }

 private:
  explicit Shared(Object<P>* obj) noexcept : obj_(obj) {}
  Object<P>* obj_;
};

// Holds the exclusive borrow; only setters take it, after converting.
template <class P>
class Exclusive {
 public:
  static Exclusive take(PyObject* o) {
    auto* obj = Object<P>::cast(o);
    if (!obj->constructed) {
      raise_unconstructed(Py_TYPE(o));
      return Exclusive(nullptr);
    }
    if (!obj->borrow.try_exclusive()) {
      raise_already_borrowed();
      return Exclusive(nullptr);
    }
    return Exclusive(obj);
  }
  Exclusive(Exclusive&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
  Exclusive& operator=(Exclusive&&) = delete;
  ~Exclusive() {
    if (obj_) obj_->borrow.release_exclusive();
  }
  explicit operator bool() const noexcept { return obj_ != nullptr; }
  P& operator*() const noexcept { return obj_->payload(); }
  P* operator->() const noexcept { return &obj_->payload(); }

 private:
  explicit Exclusive(Object<P>* obj) noexcept : obj_(obj) {}
  Object<P>* obj_;
};

// A new object of `type` around `value`, allocated the way object.__new__
// allocates (zero-filled, holding a reference to its type). On failure the
// value is dropped and nullptr returned with the exception set.
template <class P>
PyObject* new_object_of_type(PyTypeObject* type, P&& value) {
  Ref empty = Ref::steal(PyTuple_New(0));
  if (!empty) return nullptr;
  PyObject* o = PyBaseObject_Type.tp_new(type, empty.get(), nullptr);
  if (!o) return nullptr;
  auto* obj = Object<P>::cast(o);
  ::new (static_cast<void*>(obj->storage)) P(std::move(value));
  ::new (static_cast<void*>(&obj->borrow)) BorrowCounter();
  obj->constructed = true;
  return o;
}

// tp_dealloc of every class: drops the payload (if it was ever made), frees
// the memory through the type's tp_free and drops the type's reference.
template <class P>
void dealloc_object(PyObject* o) noexcept {
  auto* obj = Object<P>::cast(o);
  if (obj->constructed) {
    obj->payload().~P();
    obj->constructed = false;
  }
  PyTypeObject* type = Py_TYPE(o);
  type->tp_free(o);
  Py_DECREF(type);
}

// Is `o` an instance of `type` (the type itself first, then CPython's subtype test)?
inline bool is_instance(PyObject* o, PyTypeObject* type) noexcept {
  return Py_TYPE(o) == type || PyType_IsSubtype(Py_TYPE(o), type);
}

}  // namespace qb::py
