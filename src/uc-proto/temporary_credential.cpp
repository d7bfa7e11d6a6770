// The two entry points of the temporary credential reader.
#include "uc-proto/json.hpp"

#include <utility>

namespace qb::uc {

std::expected<TemporaryCredential, json::Error> decode_temporary_credential_json(
    std::string_view body) {
  return decode_json<TemporaryCredential>(body);
}

std::expected<TemporaryCredential, json::Error> decode_temporary_credential_from_value(
    json::Tree value) {
  return json::read<TemporaryCredential>(std::move(value), json::unity_catalog);
}

}  // namespace qb::uc
