// The constructors of the two root classes.
#include <array>
#include <optional>
#include <string>

#include "platform/url/url.hpp"
#include "uc-client-py/arguments.hpp"
#include "uc-client-py/errors.hpp"
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {
namespace {

// Positional order of the constructor's parameters. base_url, at index 0, is the only required one
// (the 1 passed below); token may be left out or given as None.
constexpr std::array<std::string_view, 2> kNames{"base_url", "token"};

// One Params per client class, built on the first construction and kept for the process. Its
// function text names the class in binding errors.
template <class T>
py::Params& constructor_params() {
  static const std::string function = std::string(ClientClass<T>::name) + ".__new__()";
  static py::Params params{function, kNames, 1};
  return params;
}

}  // namespace

// Binds the arguments and converts them, then builds the HTTP client, then parses the URL, and
// only then wraps `make`'s handle in a new object of `type`.
template <class T>
PyObject* construct_client(PyTypeObject* type, PyObject* args, PyObject* kwargs,
                           uc::UcRestClient (*make)(http::HttpClient, url::Url)) {
  std::array<py::Ref, 2> bound;
  if (py::bind_tuple(constructor_params<T>(), args, kwargs, bound) < 0) return nullptr;
  UC_ARG(base_url, arg<std::string>(bound[0].get(), "base_url"));
  UC_ARG(token, optional_arg<std::string>(bound[1].get(), "token"));
  // A token is absent only when it is left out or None. An empty string still counts as present
  // and becomes the bearer token.
  auto http =
      *token ? http::HttpClient::with_bearer_token(std::move(**token)) : http::HttpClient::create();
  if (!http) {
    // An HTTP client that cannot be created surfaces as PanicException, not as one of the module's
    // error classes.
    py::raise_panic(http.error().text());
    return nullptr;
  }
  auto base = url::parse_url(*base_url);
  // A parse failure becomes ValueError carrying the URL error's text.
  if (!base) return uc_py_error_into_pyerr(base.error());
  // The inner braces initialise T's HandleValue base with the new handle.
  return py::new_object_of_type(type, T{{make(std::move(*http), std::move(*base))}});
}

PyObject* ClientClass<UnityCatalogClient>::tp_new(PyTypeObject* type, PyObject* args,
                                                  PyObject* kwargs) noexcept {
  return py::guarded([&] {
    return construct_client<UnityCatalogClient>(type, args, kwargs, &uc::new_uc_rest_client);
  });
}

PyObject* ClientClass<TemporaryCredentialClient>::tp_new(PyTypeObject* type, PyObject* args,
                                                         PyObject* kwargs) noexcept {
  return py::guarded([&] {
    return construct_client<TemporaryCredentialClient>(type, args, kwargs,
                                                       &uc::new_temporary_credentials_rest_client);
  });
}

}  // namespace qb::ucpy
