// Texts, debug forms and conversions of the client's errors.
#include "uc-client/error.hpp"

#include <format>
#include <memory>
#include <utility>

#include "http/error_body.hpp"
#include "platform/json/read.hpp"
#include "platform/record/record.hpp"
#include "platform/text/debug_escape.hpp"
#include "platform/text/utf8.hpp"
#include "uc-client/debug_form.hpp"

namespace qb::uc {

namespace {

// The service's error body. Both spellings of the code are one field, so a
// body that gives both repeats a key and is refused as a whole.
struct ApiErrorBody {
  // Both fields are optional in the record, but api_error_in_body treats a body that lacks either
  // one as no error reply at all.
  std::optional<std::string> error_code;
  std::optional<std::string> message;
};

}  // namespace
}  // namespace qb::uc

template <>
struct qb::rec::Describe<qb::uc::ApiErrorBody> {
  static constexpr std::string_view name = "ApiErrorBody";
  static constexpr auto fields = std::tuple{
      field("error_code", &uc::ApiErrorBody::error_code,
            {.json = "error_code", .json_alt = "errorCode"}),
      field("message", &uc::ApiErrorBody::message),
  };
  static constexpr RecordFlags flags = {.json_array_form = true, .json_array_all_fields = true};
};

namespace qb::uc {

namespace {

DebugForm json_error_form(const json::Error& e) {
  std::string text = "Error(" + text::debug_string(e.message);
  if (e.position) {
    text += std::format(", line: {}, column: {}", e.position->line, e.position->column);
  }
  return DebugForm::leaf(text + ")");
}

// Message-less kinds render as bare names and message kinds as Name("..."); the final else takes
// whatever alternative is left, under the name InvalidUrl, showing the URL error by its debug
// name.
DebugForm proto_form(const UcProtoError& e) {
  return std::visit(
      [](const auto& v) -> DebugForm {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, UcProtoError::NotFound>) {
          return DebugForm::unit("NotFound");
        } else if constexpr (std::is_same_v<V, UcProtoError::AlreadyExists>) {
          return DebugForm::unit("AlreadyExists");
        } else if constexpr (std::is_same_v<V, UcProtoError::Conflict>) {
          return DebugForm::unit("Conflict");
        } else if constexpr (std::is_same_v<V, UcProtoError::InvalidTableLocation>) {
          return DebugForm::tuple("InvalidTableLocation", DebugForm::quoted(v.message));
        } else if constexpr (std::is_same_v<V, UcProtoError::InvalidArgument>) {
          return DebugForm::tuple("InvalidArgument", DebugForm::quoted(v.message));
        } else if constexpr (std::is_same_v<V, UcProtoError::Unauthenticated>) {
          return DebugForm::tuple("Unauthenticated", DebugForm::quoted(v.message));
        } else if constexpr (std::is_same_v<V, UcProtoError::InvalidIdentifier>) {
          // The identifier error's text is wrapped as a leaf in the same Error("...") shape that
          // json_error_form uses, so it prints unchanged in both forms.
          return DebugForm::tuple(
              "InvalidIdentifier",
              DebugForm::leaf("Error(" + text::debug_string(v.error.text()) + ")"));
        } else if constexpr (std::is_same_v<V, UcProtoError::Generic>) {
          return DebugForm::tuple("Generic", DebugForm::quoted(v.message));
        } else if constexpr (std::is_same_v<V, UcProtoError::SerDe>) {
          return DebugForm::tuple("SerDe", json_error_form(v.error));
        } else {
          return DebugForm::tuple("InvalidUrl", DebugForm::leaf(std::string(v.error.debug_name())));
        }
      },
      e.kind);
}

// Name and text prefix of the eight kinds that carry only a message.
struct MessageKind {
  // api_form uses name as the variant name, and UcApiError::text puts prefix before the message.
  std::string_view name;
  std::string_view prefix;
};

// The if constexpr chain picks one pair per alternative; a type that is not listed yields an empty
// name and prefix. For NotFound{"t1"}, text() gives "Resource not found: t1".
template <class V>
constexpr MessageKind message_kind() {
  using E = UcApiError;
  if constexpr (std::is_same_v<V, E::InvalidParameter>)
    return {"InvalidParameter", "Invalid parameter: "};
  if constexpr (std::is_same_v<V, E::Unauthenticated>)
    return {"Unauthenticated", "Unauthenticated: "};
  if constexpr (std::is_same_v<V, E::PermissionDenied>)
    return {"PermissionDenied", "Permission denied: "};
  if constexpr (std::is_same_v<V, E::NotFound>) return {"NotFound", "Resource not found: "};
  if constexpr (std::is_same_v<V, E::AlreadyExists>)
    return {"AlreadyExists", "Resource already exists: "};
  if constexpr (std::is_same_v<V, E::RequestLimitExceeded>)
    return {"RequestLimitExceeded", "Request limit exceeded: "};
  if constexpr (std::is_same_v<V, E::InternalError>)
    return {"InternalError", "Internal server error: "};
  if constexpr (std::is_same_v<V, E::TemporarilyUnavailable>)
    return {"TemporarilyUnavailable", "Temporarily unavailable: "};
  return {};
}

// Other is the only alternative with named fields: status 500, code "X" and message "m" render
// compactly as Other { status: 500, error_code: "X", message: "m" }.
DebugForm api_form(const UcApiError& e) {
  return std::visit(
      [](const auto& v) -> DebugForm {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, UcApiError::Other>) {
          return DebugForm::fields("Other", {{"status", DebugForm::leaf(std::to_string(v.status))},
                                             {"error_code", DebugForm::quoted(v.error_code)},
                                             {"message", DebugForm::quoted(v.message)}});
        } else {
          return DebugForm::tuple(message_kind<V>().name, DebugForm::quoted(v.message));
        }
      },
      e.kind);
}

// Transport errors go in as nested leaves, so the pretty form reflows their compact struct text;
// the other kinds are built from the proto, API and JSON forms above.
DebugForm client_form(const UcClientError& e) {
  using E = UcClientError;
  return std::visit(
      [](const auto& v) -> DebugForm {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, E::Common>) {
          return DebugForm::fields("Common", {{"source", proto_form(v.source)}});
        } else if constexpr (std::is_same_v<V, E::ClientError>) {
          return DebugForm::fields("ClientError",
                                   {{"source", DebugForm::nested(v.source.debug_text())}});
        } else if constexpr (std::is_same_v<V, E::MalformedResponse>) {
          return DebugForm::fields("MalformedResponse", {{"source", json_error_form(v.source)}});
        } else if constexpr (std::is_same_v<V, E::MalformedUrl>) {
          // MalformedUrl, like InvalidUrl, shows the URL error by its debug name alone, not as
          // quoted text.
          return DebugForm::fields(
              "MalformedUrl", {{"source", DebugForm::leaf(std::string(v.source.debug_name()))}});
        } else if constexpr (std::is_same_v<V, E::RequestError>) {
          // RequestError shows its transport error as an unnamed tuple value, while ClientError
          // puts it under a named source field.
          return DebugForm::tuple("RequestError", DebugForm::nested(v.error.debug_text()));
        } else if constexpr (std::is_same_v<V, E::Api>) {
          return DebugForm::tuple("Api", api_form(v.error));
        } else {
          return DebugForm::tuple("Generic", DebugForm::quoted(v.message));
        }
      },
      e.kind);
}

}  // namespace

// Other gives "API error 500: [X] m"; every other kind is its fixed prefix followed by the
// message.
std::string UcApiError::text() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Other>) {
          return std::format("API error {}: [{}] {}", v.status, v.error_code, v.message);
        } else {
          return std::string(message_kind<V>().prefix) + v.message;
        }
      },
      kind);
}

// The same pattern serves all three debug_text functions: build the form once, then render it
// compact on one line or pretty with four-space indentation.
std::string UcApiError::debug_text(bool pretty) const {
  auto form = api_form(*this);
  return pretty ? form.pretty() : form.compact();
}

std::string UcClientError::text() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using V = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<V, Common>) {
          return "Common Error: " + v.source.text();
        } else if constexpr (std::is_same_v<V, ClientError>) {
          return "Client Error: " + v.source.text();
        } else if constexpr (std::is_same_v<V, MalformedResponse>) {
          return "Malformed response: " + v.source.text();
        } else if constexpr (std::is_same_v<V, MalformedUrl>) {
          return "Malformed url: " + std::string(v.source.text());
        } else if constexpr (std::is_same_v<V, RequestError>) {
          return "HTTP client error: " + v.error.text();
        } else if constexpr (std::is_same_v<V, Api>) {
          return "API error: " + v.error.text();
        } else {
          return "Generic error: " + v.message;
        }
      },
      kind);
}

std::string UcClientError::debug_text(bool pretty) const {
  auto form = client_form(*this);
  return pretty ? form.pretty() : form.compact();
}

std::string debug_text(const UcProtoError& error, bool pretty) {
  auto form = proto_form(error);
  return pretty ? form.pretty() : form.compact();
}

// Codes are compared exactly, case included. An unknown code such as "RESOURCE_CONFLICT" with
// status 409 keeps all three values in Other, while a known code drops the status.
UcApiError uc_api_error_from_code(std::uint16_t status, std::string code, std::string message) {
  using E = UcApiError;
  if (code == "INVALID_PARAMETER_VALUE") return {E::InvalidParameter{std::move(message)}};
  if (code == "UNAUTHENTICATED") return {E::Unauthenticated{std::move(message)}};
  if (code == "PERMISSION_DENIED") return {E::PermissionDenied{std::move(message)}};
  if (code == "RESOURCE_NOT_FOUND") return {E::NotFound{std::move(message)}};
  if (code == "RESOURCE_ALREADY_EXISTS") return {E::AlreadyExists{std::move(message)}};
  if (code == "REQUEST_LIMIT_EXCEEDED") return {E::RequestLimitExceeded{std::move(message)}};
  if (code == "INTERNAL_ERROR") return {E::InternalError{std::move(message)}};
  if (code == "TEMPORARILY_UNAVAILABLE") return {E::TemporarilyUnavailable{std::move(message)}};
  return {E::Other{status, std::move(code), std::move(message)}};
}

namespace {

// The service's error reply, when `body` is one (a code and a message). The
// code and message read from a whole body whose text was cut are cut the
// same way, so that what the error keeps stays within that limit.
std::optional<UcApiError> api_error_in_body(std::uint16_t status, std::string_view body,
                                            bool whole_of_cut = false) {
  // A body that is not JSON, cannot be read as the record, or lacks the code or the message yields
  // nullopt, and callers fall back to their own errors.
  auto parsed = json::read<ApiErrorBody>(body, json::control_plane);
  if (!parsed || !parsed->error_code || !parsed->message) return std::nullopt;
  if (whole_of_cut) {
    *parsed->error_code = http::error_body_text(std::move(*parsed->error_code));
    *parsed->message = http::error_body_text(std::move(*parsed->message));
  }
  return uc_api_error_from_code(status, std::move(*parsed->error_code),
                                std::move(*parsed->message));
}

// The same for the reply a retry error kept: a cut body is read whole.
std::optional<UcApiError> api_error_in_reply(std::uint16_t status, const http::RetryError& retry) {
  // Without kept reply bytes there is nothing to read, and the caller falls back.
  const auto bytes = retry.reply_bytes();
  if (!bytes) return std::nullopt;
  return api_error_in_body(status, *bytes, retry.reply_was_cut());
}

// A refusal or the last reply of a run of server errors, read by its body;
// a body that is no error reply becomes `Other` with the body's text.
UcClientError api_error_of_reply(std::uint16_t status, const http::RetryError& retry) {
  if (auto api = api_error_in_reply(status, retry)) return {UcClientError::Api{std::move(*api)}};
  // The fallback keeps the status, an empty code and the reply's body text, or an empty message
  // when no body was kept.
  return {UcClientError::Api{{UcApiError::Other{status, "", retry.reply_body().value_or("")}}}};
}

}  // namespace

// An absent body reads as empty. Only a body longer than kErrorBodyTextLimit is flagged as cut. A
// body that is no error reply becomes Other, with its text passed through error_body_text.
UcClientError parse_api_error_body(std::uint16_t status, std::optional<std::string_view> body) {
  const std::string_view bytes = body.value_or(std::string_view{});
  const bool cut = bytes.size() > http::kErrorBodyTextLimit;
  if (auto api = api_error_in_body(status, bytes, cut))
    return {UcClientError::Api{std::move(*api)}};
  return {UcClientError::Api{{UcApiError::Other{status, "", http::error_body_text(bytes)}}}};
}

// Works in two steps: first the service's own error body, when the retry record kept one, then the
// transport's kind.
UcClientError uc_error_from_http_error(http::HttpError error) {
  using K = http::HttpError::Kind;
  // Server errors are retried; when the retries are used up, the last reply
  // may still be the service's error body, whose code names the kind
  // (INTERNAL_ERROR, TEMPORARILY_UNAVAILABLE, ...). A reply that is no error
  // body leaves the transport's error, which says more than its bytes.
  if (const http::RetryError* retry = error.retry_error();
      retry != nullptr && retry->get_if<http::RetryError::RetriesExhausted>() != nullptr) {
    // Only an exhausted run of retries with a known status is read for an error body; any other
    // retry error, or one whose reply is not an error body, falls through to the kind switch.
    if (auto status = retry->status()) {
      if (auto api = api_error_in_reply(*status, *retry)) {
        return {UcClientError::Api{std::move(*api)}};
      }
    }
  }
  // Four transport kinds map onto the matching API kinds, with the transport's text as the
  // message; every other kind keeps the whole HttpError as ClientError.
  switch (error.kind()) {
    case K::NotFound:
      return {UcClientError::Api{{UcApiError::NotFound{error.text()}}}};
    case K::AlreadyExists:
      return {UcClientError::Api{{UcApiError::AlreadyExists{error.text()}}}};
    case K::PermissionDenied:
      return {UcClientError::Api{{UcApiError::PermissionDenied{error.text()}}}};
    case K::Unauthenticated:
      return {UcClientError::Api{{UcApiError::Unauthenticated{error.text()}}}};
    default:
      return {UcClientError::ClientError{std::move(error)}};
  }
}

UcClientError uc_error_from_retry_error(http::UnmappedSendError error) {
  // A signer failure is checked before the retry error and returned as a ClientError holding a
  // copy of it.
  if (const http::HttpError* signer = error.signer_error()) {
    return {UcClientError::ClientError{*signer}};
  }
  http::RetryError& retry = *error.retry_error();
  // A refusal is read by its own status; an exhausted run is read only when the retry error knows
  // a status.
  if (const auto* refused = retry.get_if<http::RetryError::Client>()) {
    return api_error_of_reply(refused->status, retry);
  }
  if (retry.get_if<http::RetryError::RetriesExhausted>() != nullptr) {
    if (auto status = retry.status()) return api_error_of_reply(*status, retry);
  }
  // Anything else, including an exhausted run without a status, is classified by the transport
  // from the retry error's status.
  return {UcClientError::ClientError{http::classify_request_error_by_status(std::move(retry))}};
}

}  // namespace qb::uc
