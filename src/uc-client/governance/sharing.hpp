// Recipients, providers, shares and share permissions: their request records
// and one operation row each.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/record/values.hpp"
#include "uc-client/operation.hpp"
#include "uc-client/requests.hpp"
#include "uc-proto/records.hpp"

namespace qb::uc {

// Recipients.
struct CreateRecipientRequest {
  // Recipients are addressed by one bare name: it is the body's "name" at creation and the "{}" of
  // "recipients/{}" afterwards.
  std::string name;
  // Fixed at creation, because the update record has no authentication type.
  rec::OpenEnum<AuthenticationType> authentication_type;
  // A plain string here, while provider creation holds its owner in std::optional.
  std::string owner;
  std::optional<std::string> comment;
  Properties properties;
  // Optional, and held as std::int64_t in both the create and the update record.
  std::optional<std::int64_t> expiration_time;
};
// Only a name, so get_recipient sends no query parameters.
struct GetRecipientRequest {
  std::string name;
};
struct UpdateRecipientRequest {
  // new_update_recipient_builder in builders.hpp presets this name, and every other field starts
  // absent or empty.
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  // A plain map, so an update cannot tell an empty property set apart from one it does not mean to
  // change.
  Properties properties;
  std::optional<std::int64_t> expiration_time;
};
struct DeleteRecipientRequest {
  std::string name;
};
// Recipients are listed without a filter; the request holds only the paging pair.
struct ListRecipientsRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
// Describes the recipients list reply for ListPage: the item record, the reply name and the item
// key "recipients".
struct RecipientsPage {
  using Item = Recipient;
  static constexpr std::string_view name = "ListRecipientsResponse";
  static constexpr std::string_view items = "recipients";
};

// Providers.
struct CreateProviderRequest {
  std::string name;
  // Its own enum, ProviderAuthenticationType, separate from the AuthenticationType of recipients.
  // It is set only at creation.
  rec::OpenEnum<ProviderAuthenticationType> authentication_type;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  // One string in both create and update, written as a body field of the same name.
  std::optional<std::string> recipient_profile_str;
  Properties properties;
};
struct GetProviderRequest {
  std::string name;
};
struct UpdateProviderRequest {
  // new_update_provider_builder presets this name, and the rest of the record starts absent or
  // empty.
  std::string name;
  std::optional<std::string> new_name;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
  std::optional<std::string> recipient_profile_str;
  // A plain map, as on recipients, with the same ambiguity between empty and untouched.
  Properties properties;
};
struct DeleteProviderRequest {
  std::string name;
};
// Unfiltered, like the recipient list: only max_results and page_token.
struct ListProvidersRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
struct ProvidersPage {
  using Item = Provider;
  static constexpr std::string_view name = "ListProvidersResponse";
  static constexpr std::string_view items = "providers";
};

// Shares and their permissions.
struct CreateShareRequest {
  // A share is created with a name and comment only. Its data objects are changed afterwards
  // through the updates list of UpdateShareRequest.
  std::string name;
  std::optional<std::string> comment;
};
struct GetShareRequest {
  std::string name;
  // The only query parameter of get_share, sent with the share name in the path.
  std::optional<bool> include_shared_data;
};
struct UpdateShareRequest {
  std::string name;
  // The only field through which this client changes a share's data objects. Each DataObjectUpdate
  // becomes an element of the "updates" body array.
  std::vector<DataObjectUpdate> updates;
  std::optional<std::string> new_name;
  std::optional<std::string> owner;
  std::optional<std::string> comment;
};
struct DeleteShareRequest {
  std::string name;
};
struct ListSharesRequest {
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
struct SharesPage {
  using Item = Share;
  static constexpr std::string_view name = "ListSharesResponse";
  static constexpr std::string_view items = "shares";
};
// name is the share whose permissions are read, filling "shares/{}/permissions". Paging goes in
// the query.
struct GetPermissionsRequest {
  std::string name;
  std::optional<std::int32_t> max_results;
  std::optional<std::string> page_token;
};
struct UpdatePermissionsRequest {
  std::string name;
  // Each PermissionsChange becomes an element of the "changes" array in the PATCH body.
  std::vector<PermissionsChange> changes;
  // An optional body field rather than a query parameter, unlike the other optional flags on
  // reads.
  std::optional<bool> omit_permissions_list;
};

}  // namespace qb::uc

namespace qb::uc::ops {

using rec::field;
using enum Method;

// POST to "recipients" with no path placeholder or query, so the whole record is the body.
inline constexpr auto create_recipient = operation<CreateRecipientRequest, Recipient>(
    Post, "recipients", path<CreateRecipientRequest>(), query(),
    body(field("name", &CreateRecipientRequest::name),
         field("authentication_type", &CreateRecipientRequest::authentication_type),
         field("owner", &CreateRecipientRequest::owner),
         field("comment", &CreateRecipientRequest::comment),
         field("properties", &CreateRecipientRequest::properties),
         field("expiration_time", &CreateRecipientRequest::expiration_time)));
// Name in the path and nothing else.
inline constexpr auto get_recipient = operation<GetRecipientRequest, Recipient>(
    Get, "recipients/{}", path(&GetRecipientRequest::name));
// PATCH with the name both in the path and in the body, plus every changeable field.
inline constexpr auto update_recipient = operation<UpdateRecipientRequest, Recipient>(
    Patch, "recipients/{}", path(&UpdateRecipientRequest::name), query(),
    body(field("name", &UpdateRecipientRequest::name),
         field("new_name", &UpdateRecipientRequest::new_name),
         field("owner", &UpdateRecipientRequest::owner),
         field("comment", &UpdateRecipientRequest::comment),
         field("properties", &UpdateRecipientRequest::properties),
         field("expiration_time", &UpdateRecipientRequest::expiration_time)));
// Has neither query nor body, with Nothing as the result type.
inline constexpr auto delete_recipient = operation<DeleteRecipientRequest, Nothing>(
    Delete, "recipients/{}", path(&DeleteRecipientRequest::name));
// Only max_results and page_token go in the query, and pages are read through RecipientsPage.
inline constexpr auto list_recipients = operation<ListRecipientsRequest, ListPage<RecipientsPage>>(
    Get, "recipients", path<ListRecipientsRequest>(),
    query(param("max_results", &ListRecipientsRequest::max_results),
          param("page_token", &ListRecipientsRequest::page_token)));

// POST to "providers", following the create_recipient pattern with the provider's own field set.
inline constexpr auto create_provider = operation<CreateProviderRequest, Provider>(
    Post, "providers", path<CreateProviderRequest>(), query(),
    body(field("name", &CreateProviderRequest::name),
         field("authentication_type", &CreateProviderRequest::authentication_type),
         field("owner", &CreateProviderRequest::owner),
         field("comment", &CreateProviderRequest::comment),
         field("recipient_profile_str", &CreateProviderRequest::recipient_profile_str),
         field("properties", &CreateProviderRequest::properties)));
inline constexpr auto get_provider =
    operation<GetProviderRequest, Provider>(Get, "providers/{}", path(&GetProviderRequest::name));
// Same shape as update_recipient, with recipient_profile_str among the changeable fields.
inline constexpr auto update_provider = operation<UpdateProviderRequest, Provider>(
    Patch, "providers/{}", path(&UpdateProviderRequest::name), query(),
    body(field("name", &UpdateProviderRequest::name),
         field("new_name", &UpdateProviderRequest::new_name),
         field("owner", &UpdateProviderRequest::owner),
         field("comment", &UpdateProviderRequest::comment),
         field("recipient_profile_str", &UpdateProviderRequest::recipient_profile_str),
         field("properties", &UpdateProviderRequest::properties)));
// Deletes by name with no query or body.
inline constexpr auto delete_provider = operation<DeleteProviderRequest, Nothing>(
    Delete, "providers/{}", path(&DeleteProviderRequest::name));
inline constexpr auto list_providers = operation<ListProvidersRequest, ListPage<ProvidersPage>>(
    Get, "providers", path<ListProvidersRequest>(),
    query(param("max_results", &ListProvidersRequest::max_results),
          param("page_token", &ListProvidersRequest::page_token)));

// The smallest create body here: just name and comment.
inline constexpr auto create_share = operation<CreateShareRequest, Share>(
    Post, "shares", path<CreateShareRequest>(), query(),
    body(field("name", &CreateShareRequest::name), field("comment", &CreateShareRequest::comment)));
// The share name goes in the path and include_shared_data in the query.
inline constexpr auto get_share = operation<GetShareRequest, Share>(
    Get, "shares/{}", path(&GetShareRequest::name),
    query(param("include_shared_data", &GetShareRequest::include_shared_data)));
// PATCH to "shares/{}". Object updates and the rename, owner and comment changes travel in one
// body.
inline constexpr auto update_share = operation<UpdateShareRequest, Share>(
    Patch, "shares/{}", path(&UpdateShareRequest::name), query(),
    body(field("name", &UpdateShareRequest::name), field("updates", &UpdateShareRequest::updates),
         field("new_name", &UpdateShareRequest::new_name),
         field("owner", &UpdateShareRequest::owner),
         field("comment", &UpdateShareRequest::comment)));
// Deletes by name with no query or body.
inline constexpr auto delete_share =
    operation<DeleteShareRequest, Nothing>(Delete, "shares/{}", path(&DeleteShareRequest::name));
// Unfiltered paging over all shares.
inline constexpr auto list_shares = operation<ListSharesRequest, ListPage<SharesPage>>(
    Get, "shares", path<ListSharesRequest>(),
    query(param("max_results", &ListSharesRequest::max_results),
          param("page_token", &ListSharesRequest::page_token)));
// One page only: the caller gets the token back and pages itself.
inline constexpr auto get_permissions = operation<GetPermissionsRequest, GetPermissionsResponse>(
    Get, "shares/{}/permissions", path(&GetPermissionsRequest::name),
    query(param("max_results", &GetPermissionsRequest::max_results),
          param("page_token", &GetPermissionsRequest::page_token)));
// PATCH to the same "shares/{}/permissions" path that get_permissions reads, with the share name
// repeated in the body.
inline constexpr auto update_permissions =
    operation<UpdatePermissionsRequest, UpdatePermissionsResponse>(
        Patch, "shares/{}/permissions", path(&UpdatePermissionsRequest::name), query(),
        body(field("name", &UpdatePermissionsRequest::name),
             field("changes", &UpdatePermissionsRequest::changes),
             field("omit_permissions_list", &UpdatePermissionsRequest::omit_permissions_list)));

}  // namespace qb::uc::ops
