#include "platform/python/binder.hpp"

#include <string>
#include <utility>
#include <vector>

#include "platform/python/errors.hpp"

namespace qb::py {
namespace {

std::string quoted(std::string_view name) { return "'" + std::string(name) + "'"; }

std::size_t positional_count(const Params& p) { return p.names.size() - p.keyword_only; }

int too_many_positional(const Params& p, std::size_t given) {
  const std::size_t n = positional_count(p);
  std::string message(p.function);
  if (p.required == n) {
    // "arguments" for every count, one included: only the verb follows the number given.
    message += " takes " + std::to_string(n) + " positional arguments";
  } else {
    message += " takes from " + std::to_string(p.required) + " to " + std::to_string(n) +
               " positional arguments";
  }
  message += " but " + std::to_string(given) + (given == 1 ? " was given" : " were given");
  raise_text(PyExc_TypeError, message);
  return -1;
}

// "'a'", "'a' and 'b'", "'a', 'b', and 'c'", as CPython lists missing names.
int missing_required(const Params& p, std::span<Ref> out) {
  std::vector<std::string_view> missing;
  for (std::size_t i = 0; i < p.required; ++i) {
    if (!out[i]) missing.push_back(p.names[i]);
  }
  std::string list;
  for (std::size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) list += missing.size() == 2 ? " and " : (i + 1 == missing.size() ? ", and " : ", ");
    list += quoted(missing[i]);
  }
  std::string message(p.function);
  message += " missing " + std::to_string(missing.size()) + " required positional argument" +
             (missing.size() == 1 ? "" : "s") + ": " + list;
  raise_text(PyExc_TypeError, message);
  return -1;
}

const InternedNames* interned_names(Params& p) {
  auto names = p.interned.get_or_try_init([&]() -> PyResult<InternedNames> {
    std::vector<PyObject*> names;
    for (std::string_view name : p.names) {
      PyObject* s = PyUnicode_FromStringAndSize(name.data(), static_cast<Py_ssize_t>(name.size()));
      if (!s) return kPyErr;
      PyUnicode_InternInPlace(&s);
      names.push_back(s);  // kept for the life of the process, as the class is
    }
    return InternedNames(std::move(names));
  });
  if (names) return *names;
  PyErr_Clear();  // no Python code ran, only memory ran out: matching by text still works
  return nullptr;
}

// The parameter a keyword names: by address first (a call site's keyword
// names are interned, as ours are), then by text.
PyResult<std::size_t> find_parameter(const Params& p, const InternedNames* interned,
                                     PyObject* key, std::string_view& name) {
  if (interned) {
    if (const std::ptrdiff_t i = interned->find(key); i >= 0) {
      name = p.names[static_cast<std::size_t>(i)];
      return static_cast<std::size_t>(i);
    }
  }
  Py_ssize_t size = 0;
  const char* text = PyUnicode_AsUTF8AndSize(key, &size);
  if (!text) return kPyErr;
  name = std::string_view(text, static_cast<std::size_t>(size));
  for (std::size_t i = 0; i < p.names.size(); ++i) {
    if (p.names[i] == name) return i;
  }
  return p.names.size();
}

// Binds one keyword argument; -1 with TypeError set on a binding error.
int bind_keyword(const Params& p, const InternedNames* interned, PyObject* key, PyObject* value,
                 std::span<Ref> out) {
  if (!PyUnicode_Check(key)) {
    raise_text(PyExc_TypeError, std::string(p.function) + " keywords must be strings");
    return -1;
  }
  std::string_view name;
  auto found = find_parameter(p, interned, key, name);
  if (!found) return -1;
  if (std::size_t i = *found; i < p.names.size()) {
    if (out[i]) {
      raise_text(PyExc_TypeError,
                 std::string(p.function) + " got multiple values for argument " + quoted(name));
      return -1;
    }
    out[i] = Ref::borrow(value);
    return 0;
  }
  raise_text(PyExc_TypeError,
             std::string(p.function) + " got an unexpected keyword argument " + quoted(name));
  return -1;
}

int bind_positional(const Params& p, PyObject* const* args, std::size_t count, std::span<Ref> out) {
  if (count > positional_count(p)) return too_many_positional(p, count);
  for (std::size_t i = 0; i < count; ++i) out[i] = Ref::borrow(args[i]);
  return 0;
}

int finish(const Params& p, std::span<Ref> out) {
  for (std::size_t i = 0; i < p.required; ++i) {
    if (!out[i]) return missing_required(p, out);
  }
  return 0;
}

}  // namespace

int bind_tuple(Params& p, PyObject* args, PyObject* kwargs, std::span<Ref> out) {
  const auto count = static_cast<std::size_t>(PyTuple_GET_SIZE(args));
  if (bind_positional(p, &PyTuple_GET_ITEM(args, 0), count, out) < 0) return -1;
  if (kwargs && PyDict_GET_SIZE(kwargs) > 0) {
    const InternedNames* interned = interned_names(p);  // before the dict is locked: may wait
    // Walked as a private snapshot (taken under the dict's lock): the call's
    // keyword dict is normally its own, but a native caller may hand us a
    // shared one, and binding reads a key's text, which can block (a str's
    // first UTF-8 encoding takes the str's lock). The snapshot holds every
    // entry meanwhile, and no lock is held over the binding.
    Ref snapshot = Ref::steal(PyDict_Copy(kwargs));
    if (!snapshot) return -1;
    Py_ssize_t pos = 0;
    PyObject* key = nullptr;
    PyObject* value = nullptr;
    while (PyDict_Next(snapshot.get(), &pos, &key, &value)) {
      if (bind_keyword(p, interned, key, value, out) < 0) return -1;
    }
  }
  return finish(p, out);
}

int bind_vector(Params& p, PyObject* const* args, std::size_t nargsf, PyObject* kwnames,
                std::span<Ref> out) {
  const auto count = static_cast<std::size_t>(PyVectorcall_NARGS(nargsf));
  if (bind_positional(p, args, count, out) < 0) return -1;
  if (kwnames) {
    const InternedNames* interned = interned_names(p);
    const Py_ssize_t keywords = PyTuple_GET_SIZE(kwnames);
    for (Py_ssize_t i = 0; i < keywords; ++i) {
      if (bind_keyword(p, interned, PyTuple_GET_ITEM(kwnames, i),
                       args[count + static_cast<std::size_t>(i)], out) < 0) {
        return -1;
      }
    }
  }
  return finish(p, out);
}

PyObject* call_through_type(PyObject* callable, PyObject* const* args, std::size_t nargsf,
                            PyObject* kwnames) {
  const Py_ssize_t count = PyVectorcall_NARGS(nargsf);
  Ref tuple = Ref::steal(PyTuple_New(count));
  if (!tuple) return nullptr;
  for (Py_ssize_t i = 0; i < count; ++i) PyTuple_SET_ITEM(tuple.get(), i, Py_NewRef(args[i]));
  Ref kwargs;
  if (kwnames && PyTuple_GET_SIZE(kwnames) > 0) {
    kwargs = Ref::steal(PyDict_New());
    if (!kwargs) return nullptr;
    for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(kwnames); ++i) {
      if (PyDict_SetItem(kwargs.get(), PyTuple_GET_ITEM(kwnames, i), args[count + i]) < 0) {
        return nullptr;
      }
    }
  }
  return Py_TYPE(callable)->tp_call(callable, tuple.get(), kwargs.get());
}

}  // namespace qb::py
