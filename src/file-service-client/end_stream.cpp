// Reading END_STREAM payloads through the JSON engine's record reader.
#include "file-service-client/end_stream.hpp"

#include <tuple>
#include <vector>

#include "platform/json/read.hpp"
#include "platform/json/writer.hpp"
#include "platform/record/record.hpp"
#include "platform/record/wellknown.hpp"
#include "platform/text/base64.hpp"
#include "platform/text/bounded.hpp"

namespace qb::fs::wire {

// Every member is optional, so an absent member is not an error; error_from_json fills the
// defaults.
struct ErrorDetailJson {
  std::optional<std::string> type;
  std::optional<std::string> value;
  std::optional<rec::Value> debug;
};

struct ErrorJson {
  std::optional<std::string> code;
  std::optional<std::string> message;
  std::optional<std::vector<ErrorDetailJson>> details;
};

struct EndStreamJson {
  std::optional<ErrorJson> error;
  // Each trailer name maps to a list of its values.
  std::optional<rec::Map<std::vector<std::string>>> metadata;
};

}  // namespace qb::fs::wire

template <>
struct qb::rec::Describe<qb::fs::wire::ErrorDetailJson> {
  using R = qb::fs::wire::ErrorDetailJson;
  static constexpr std::string_view name = "ErrorDetail";
  static constexpr auto fields =
      std::tuple{field("type", &R::type), field("value", &R::value), field("debug", &R::debug)};
  // The array form is turned off for this record; the same setting appears in the two tables
  // below.
  static constexpr RecordFlags flags = {.json_array_form = false};
};

template <>
struct qb::rec::Describe<qb::fs::wire::ErrorJson> {
  using R = qb::fs::wire::ErrorJson;
  static constexpr std::string_view name = "Error";
  static constexpr auto fields = std::tuple{field("code", &R::code), field("message", &R::message),
                                            field("details", &R::details)};
  static constexpr RecordFlags flags = {.json_array_form = false};
};

template <>
struct qb::rec::Describe<qb::fs::wire::EndStreamJson> {
  using R = qb::fs::wire::EndStreamJson;
  static constexpr std::string_view name = "EndStream";
  static constexpr auto fields =
      std::tuple{field("error", &R::error), field("metadata", &R::metadata)};
  static constexpr RecordFlags flags = {.json_array_form = false};
};

namespace qb::fs {

namespace {

ConnectCallError error_from_json(wire::ErrorJson json) {
  ConnectCallError out;
  // An absent code, or a name not among the sixteen, becomes Unknown; matching is exact, so
  // "NOT_FOUND" in capitals also gives Unknown.
  out.code = json.code ? connect_code_from_name(*json.code).value_or(ConnectCode::Unknown)
                       : ConnectCode::Unknown;
  // The server's own words, which an error keeps as it keeps any text a
  // server chose.
  out.message = std::move(json.message);
  if (out.message) text::bound(*out.message);
  if (json.details) {
    for (auto& d : *json.details) {
      ConnectErrorDetail detail;
      // A missing type becomes empty text, and the detail is still kept.
      detail.type = d.type.value_or("");
      // The protocol sends the bytes in base64, padding optional.
      if (d.value) {
        std::string padded = *d.value;
        while (padded.size() % 4 != 0) padded.push_back('=');
        if (auto bytes = text::base64_decode(padded)) detail.value = std::move(*bytes);
      }
      if (d.debug) {
        std::string text;
        // The debug value is written back out as JSON text; if writing fails, debug stays empty.
        if (json::append_value(text, *d.debug)) detail.debug = std::move(text);
      }
      out.details.push_back(std::move(detail));
    }
  }
  return out;
}

}  // namespace

std::expected<EndStream, std::string> parse_end_stream(std::string_view payload) {
  auto json = json::read<wire::EndStreamJson>(payload, json::unity_catalog);
  // A payload the reader rejects yields only the reader's error text.
  if (!json) return std::unexpected(json.error().text());
  EndStream out;
  if (json->metadata) {
    for (auto& [name, values] : *json->metadata) {
      // Each value becomes its own header in list order, so one name with two values yields two
      // trailers.
      for (auto& v : values) out.trailers.push_back(http::Header{name, std::move(v)});
    }
  }
  if (json->error) {
    out.error = error_from_json(std::move(*json->error));
    // The error gets its own copy of the trailers; EndStream keeps its own as well.
    out.error->trailers = out.trailers;
  }
  return out;
}

}  // namespace qb::fs
