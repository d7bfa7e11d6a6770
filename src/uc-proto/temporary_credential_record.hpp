// The temporary credential the catalog vends, and its five cloud forms.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <variant>
#include <vector>

#include "platform/record/record.hpp"
#include "platform/record/values.hpp"
#include "uc-proto/equality.hpp"

namespace qb::uc {

// One credential string, sas_token.
struct AzureUserDelegationSas {
  std::string sas_token;
};

struct AzureAad {
  std::string aad_token;
};

// Has access_point besides the three keys that the R2 form also carries.
struct AwsTemporaryCredentials {
  std::string access_key_id;
  std::string access_point;
  std::string secret_access_key;
  std::string session_token;
};

struct GcpOauthToken {
  std::string oauth_token;
};

// The same as the form above, without access_point.
struct R2TemporaryCredentials {
  std::string access_key_id;
  std::string secret_access_key;
  std::string session_token;
};

// A short-lived cloud credential. Object form only; a repeated
// `expiration_time` or `url` keeps its last value.
using TemporaryCredentialCredentials = std::variant<std::monostate, AzureUserDelegationSas,
    AzureAad, AwsTemporaryCredentials, GcpOauthToken, R2TemporaryCredentials>;
// expiration_time defaults to 0 and url to "", so a credential lacking them looks like one holding
// those values. credentials starts as std::monostate, which means no cloud form has been set.
struct TemporaryCredential {
  std::int64_t expiration_time = 0;
  std::string url;
  TemporaryCredentialCredentials credentials;
  // Each constant is the variant index of its alternative, counted from std::monostate at 0, for
  // comparison with credentials.index(). The trailing comment gives that alternative's field name.
  static constexpr std::size_t kAzureUserDelegationSas = 1;  // azure_user_delegation_sas
  static constexpr std::size_t kAzureAad = 2;  // azure_aad
  static constexpr std::size_t kAwsTempCredentials = 3;  // aws_temp_credentials
  static constexpr std::size_t kGcpOauthToken = 4;  // gcp_oauth_token
  static constexpr std::size_t kR2TempCredentials = 5;  // r2_temp_credentials
};

}  // namespace qb::uc

namespace qb::rec {

template <>
struct Describe<uc::AzureUserDelegationSas> {
  static constexpr std::string_view name = "AzureUserDelegationSas";
  static constexpr auto fields = std::tuple{
      field("sas_token", &uc::AzureUserDelegationSas::sas_token),
  };
};

template <>
struct Describe<uc::AzureAad> {
  static constexpr std::string_view name = "AzureAad";
  static constexpr auto fields = std::tuple{
      field("aad_token", &uc::AzureAad::aad_token),
  };
};

template <>
struct Describe<uc::AwsTemporaryCredentials> {
  static constexpr std::string_view name = "AwsTemporaryCredentials";
  static constexpr auto fields = std::tuple{
      field("access_key_id", &uc::AwsTemporaryCredentials::access_key_id),
      field("access_point", &uc::AwsTemporaryCredentials::access_point),
      field("secret_access_key", &uc::AwsTemporaryCredentials::secret_access_key),
      field("session_token", &uc::AwsTemporaryCredentials::session_token),
  };
};

template <>
struct Describe<uc::GcpOauthToken> {
  static constexpr std::string_view name = "GcpOauthToken";
  static constexpr auto fields = std::tuple{
      field("oauth_token", &uc::GcpOauthToken::oauth_token),
  };
};

template <>
struct Describe<uc::R2TemporaryCredentials> {
  static constexpr std::string_view name = "R2TemporaryCredentials";
  static constexpr auto fields = std::tuple{
      field("access_key_id", &uc::R2TemporaryCredentials::access_key_id),
      field("secret_access_key", &uc::R2TemporaryCredentials::secret_access_key),
      field("session_token", &uc::R2TemporaryCredentials::session_token),
  };
};

// Describes TemporaryCredential as two plain fields plus one oneof holding the five cloud forms.
template <>
struct Describe<uc::TemporaryCredential> {
  static constexpr std::string_view name = "TemporaryCredential";
  // The oneof members follow the variant's alternatives in order, so the nth member is index n and
  // matches the nth constant above.
  static constexpr auto fields = std::tuple{
      field("expiration_time", &uc::TemporaryCredential::expiration_time),
      field("url", &uc::TemporaryCredential::url),
      oneof("credentials", &uc::TemporaryCredential::credentials,
            OneofMember{"azure_user_delegation_sas", {}, "AzureUserDelegationSas"},
            OneofMember{"azure_aad", {}, "AzureAad"},
            OneofMember{"aws_temp_credentials", {}, "AwsTempCredentials"},
            OneofMember{"gcp_oauth_token", {}, "GcpOauthToken"},
            OneofMember{"r2_temp_credentials", {}, "R2TempCredentials"}),
  };
  // json_duplicate_last_wins is the flag behind the rule, stated above the variant, that a
  // repeated expiration_time or url keeps its last value. json_array_form is off, which keeps the
  // object-only form.
  static constexpr RecordFlags flags = {.json_array_form = false, .json_duplicate_last_wins = true};
};

}  // namespace qb::rec
