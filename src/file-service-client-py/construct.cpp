// The constructor shared by both client classes.
#include <optional>
#include <string>

#include "file-service-client-py/clients.hpp"
#include "file-service-client-py/errors.hpp"
#include "file-service-client-py/uri.hpp"
#include "platform/python/convert.hpp"
#include "platform/python/errors.hpp"
#include "platform/url/url.hpp"

namespace qb::py::fsmod {
namespace {

// An engaged token, even an empty one, selects the token-bearing constructor; only an absent token
// builds the client without one.
std::expected<fs::FilesServiceConnectClient, http::ClientError> connect_client(
    const url::Url& base, const std::optional<std::string>& token) {
  return token ? fs::new_files_service_connect_client_with_token(base, *token)
               : fs::new_files_service_connect_client(base);
}

}  // namespace

// Steps run in order, and each failure leaves a Python exception set and returns kPyErr: convert
// base_url, then token, parse the URL, add the trailing slash, check the resulting text, build the
// client. bound[0] is always present because the class requires one argument.
PyResult<ClientValue> build_client(std::span<Ref> bound) {
  auto base_url = Conv<std::string>::from_py(bound[0].get(), kDefaultStyle);
  if (!base_url) {
    add_argument_note("base_url");
    return kPyErr;
  }
  std::optional<std::string> token;
  // A null bound[1] means token was not passed, and token stays empty.
  if (bound[1]) {
    auto given = Conv<std::optional<std::string>>::from_py(bound[1].get(), kDefaultStyle);
    if (!given) {
      add_argument_note("token");
      return kPyErr;
    }
    token = std::move(*given);
  }
  // Parse errors go through raise_client_error as its UrlError case, so they surface as
  // FileServiceError with the error's own text.
  auto parsed = url::parse_url(*base_url);
  if (!parsed) {
    raise_client_error(parsed.error());
    return kPyErr;
  }
  url::Url base = url::with_trailing_slash(std::move(*parsed));
  // The check sees the href after the slash was added, not the text the caller gave; a returned
  // value means the URI was refused.
  if (auto refused = check_uri(base.href())) {
    raise_client_error(*refused);
    return kPyErr;
  }
  auto client = connect_client(base, token);
  if (!client) {
    // Failures building the client bypass raise_client_error and raise FileServiceError with the
    // error's text and no prefix.
    raise_file_service_error(client.error().text());
    return kPyErr;
  }
  return ClientValue{std::move(*client)};
}

}  // namespace qb::py::fsmod
