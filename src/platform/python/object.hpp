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
#include <type_traits>
#include <utility>

#include "platform/python/borrow.hpp"
#include "platform/python/errors.hpp"
#include "platform/python/ref.hpp"

namespace qb::py {

// The counter of our objects' borrows: atomic steps only where threads run
// Python code at the same time.
#ifdef Py_GIL_DISABLED
using ObjectBorrowCounter = BasicBorrowCounter<true>;
#else
using ObjectBorrowCounter = BasicBorrowCounter<false>;
#endif

template <class P>
struct Object {
  PyObject_HEAD alignas(P) unsigned char storage[sizeof(P)];
  ObjectBorrowCounter borrow;
  bool constructed;

  P& payload() noexcept { return *std::launder(reinterpret_cast<P*>(storage)); }
  const P& payload() const noexcept { return *std::launder(reinterpret_cast<const P*>(storage)); }

  static Object* cast(PyObject* o) noexcept { return reinterpret_cast<Object*>(o); }
};

// Holds a borrow of an object's payload for its lifetime: shared (getters,
// repr, equality, copies of arguments) or exclusive (setters, after their
// value is converted).
template <class P, bool kExclusive>
class Borrow {
 public:
  using Payload = std::conditional_t<kExclusive, P, const P>;

  // Null (with the exception set) when the object is unconstructed or the
  // borrow conflicts with one held.
  static Borrow take(PyObject* o) {
    auto* obj = Object<P>::cast(o);
    if (!obj->constructed) {
      raise_unconstructed(Py_TYPE(o));
      return Borrow(nullptr);
    }
    if (kExclusive ? !obj->borrow.try_exclusive() : !obj->borrow.try_share()) {
      kExclusive ? raise_already_borrowed() : raise_already_mutably_borrowed();
      return Borrow(nullptr);
    }
    return Borrow(obj);
  }
  Borrow(Borrow&& o) noexcept : obj_(std::exchange(o.obj_, nullptr)) {}
  Borrow& operator=(Borrow&&) = delete;
  ~Borrow() {
    if (!obj_) return;
    if constexpr (kExclusive) {
      obj_->borrow.release_exclusive();
    } else {
      obj_->borrow.release_shared();
    }
  }
  explicit operator bool() const noexcept { return obj_ != nullptr; }
  Payload& operator*() const noexcept { return obj_->payload(); }
  Payload* operator->() const noexcept { return &obj_->payload(); }

 private:
  explicit Borrow(Object<P>* obj) noexcept : obj_(obj) {}
  Object<P>* obj_;
};

template <class P>
using Shared = Borrow<P, false>;
template <class P>
using Exclusive = Borrow<P, true>;

// A new object of `type` whose payload is built in place from `args` (a
// value to move or copy in: no temporary payload). Our classes take no part
// in the cycle collector and admit no subclass, so the object is allocated
// and given its header (and a reference to its type) as PyObject_New does,
// without the zero fill of tp_alloc: every member past the header is
// constructed here. On failure nullptr is returned with the exception set.
template <class P, class... A>
PyObject* emplace_object(PyTypeObject* type, A&&... args) {
  PyObject* o = PyObject_New(PyObject, type);
  if (!o) return nullptr;
  auto* obj = Object<P>::cast(o);
  if constexpr (sizeof...(A) == 0) {
    ::new (static_cast<void*>(obj->storage)) P{};  // member by member: no second zero fill
  } else {
    ::new (static_cast<void*>(obj->storage)) P(std::forward<A>(args)...);
  }
  ::new (static_cast<void*>(&obj->borrow)) ObjectBorrowCounter();
  obj->constructed = true;
  return o;
}

// A new object of `type` around `value`.
template <class P>
PyObject* new_object_of_type(PyTypeObject* type, P&& value) {
  return emplace_object<std::remove_cvref_t<P>>(type, std::forward<P>(value));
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
