// The two classes Python code constructs: UnityCatalogClient and
// TemporaryCredentialClient, both built from (base_url, token=None).
#pragma once

#include <string_view>

#include "uc-client-py/clients.hpp"

namespace qb::ucpy {

template <>
struct ClientClass<UnityCatalogClient> {
  static constexpr std::string_view name = "UnityCatalogClient";
  static constexpr std::string_view type_name = name;
  // The docstring is the signature line itself; the marked copy in front
  // also gives the class its __text_signature__.
  static constexpr std::string_view doc =
      "UnityCatalogClient(base_url, token=None)\n--\n\n"
      "UnityCatalogClient(base_url, token=None)";
  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept;
  static PyMethodDef* methods();
};

template <>
struct ClientClass<TemporaryCredentialClient> {
  static constexpr std::string_view name = "TemporaryCredentialClient";
  static constexpr std::string_view type_name = "uc_client_py.TemporaryCredentialClient";
  static constexpr std::string_view doc =
      "TemporaryCredentialClient(base_url, token=None)\n--\n\n"
      "Client for vending short-lived credentials for tables, volumes, and\n"
      "raw external paths governed by Unity Catalog.\n\n"
      "Construct it directly, passing `base_url` and `token` by keyword, or use\n"
      "the convenience helpers in [`uc_client.obstore`][uc_client.obstore] to\n"
      "plug the vended credentials into the `obstore` Python library without\n"
      "handling them yourself.";
  static PyObject* tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) noexcept;
  static PyMethodDef* methods();
};

// Binds (base_url, token=None) and builds the handle: the HttpClient first
// (a bearer signer when a token is given), then the base URL parsed and
// given a trailing "/". Nothing is sent.
template <class T>
PyObject* construct_client(PyTypeObject* type, PyObject* args, PyObject* kwargs,
                           uc::UcRestClient (*make)(http::HttpClient, url::Url));

}  // namespace qb::ucpy
