// What a call runs and on what terms: FunctionCall (a FunctionSpec with its
// FunctionSource, and the ExecutionArguments), RetryStrategy and
// WorkspaceSources.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "control-plane-proto/equality.hpp"
#include "control-plane-proto/execution_value.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::cp {

// `status` is a plain string, not one of the enums. The three optional strings keep absent apart
// from empty under equality.
struct FunctionSource {
  std::string module;
  std::string qualname;
  std::optional<std::string> source_path;
  std::optional<std::string> text;
  std::optional<std::string> source_sha256;
  std::string status;
  std::vector<std::string> parameter_names;
  pb::UnknownFields unknown;
};

// `payload` is raw bytes (rec::Bytes), and serialization_python_version is a plain string.
struct FunctionSpec {
  std::string id;
  rec::Bytes payload;
  std::string serialization_python_version;
  // Field number 5; the table gives number 4 to no field.
  rec::Nested<FunctionSource> source;
  pb::UnknownFields unknown;
};

// Positional arguments keep their order. Keyword arguments are a map, which equality compares
// without regard to order.
struct ExecutionArguments {
  std::vector<ExecutionValue> positional;
  rec::Map<ExecutionValue> keyword;
  pb::UnknownFields unknown;
};

// Its two fields are numbered 2 and 3; number 1 is given to no field.
struct FunctionCall {
  rec::Nested<FunctionSpec> function;
  rec::Nested<ExecutionArguments> arguments;
  pb::UnknownFields unknown;
};

// Its only field, max_attempts, defaults to 0.
struct RetryStrategy {
  std::uint32_t max_attempts = 0;
  pb::UnknownFields unknown;
};

// A list of path strings, kept in order.
struct WorkspaceSources {
  std::vector<std::string> paths;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

// Numbers skip 6: status is 7 and parameter_names is 8.
template <>
struct qb::rec::Describe<qb::cp::FunctionSource> {
  using R = qb::cp::FunctionSource;
  static constexpr std::string_view name = "FunctionSource";
  static constexpr auto fields = std::tuple{
      field("module", &R::module, {.number = 1}),
      field("qualname", &R::qualname, {.number = 2}),
      field("source_path", &R::source_path,
            {.json = "sourcePath", .json_alt = "source_path", .number = 3}),
      field("text", &R::text, {.number = 4}),
      field("source_sha256", &R::source_sha256,
            {.json = "sourceSha256", .json_alt = "source_sha256", .number = 5}),
      field("status", &R::status, {.number = 7}),
      field("parameter_names", &R::parameter_names,
            {.json = "parameterNames", .json_alt = "parameter_names", .number = 8}),
  };
  static constexpr auto unknown = &R::unknown;
};

// The single-word names id, payload and source keep their declared spelling in JSON.
template <>
struct qb::rec::Describe<qb::cp::FunctionSpec> {
  using R = qb::cp::FunctionSpec;
  static constexpr std::string_view name = "FunctionSpec";
  static constexpr auto fields = std::tuple{
      field("id", &R::id, {.number = 1}),
      field("payload", &R::payload, {.number = 2}),
      field("serialization_python_version", &R::serialization_python_version,
            {.json = "serializationPythonVersion",
             .json_alt = "serialization_python_version",
             .number = 3}),
      field("source", &R::source, {.number = 5}),
  };
  static constexpr auto unknown = &R::unknown;
};

// Both field names are single words, so neither needs an alternate JSON spelling.
template <>
struct qb::rec::Describe<qb::cp::ExecutionArguments> {
  using R = qb::cp::ExecutionArguments;
  static constexpr std::string_view name = "ExecutionArguments";
  static constexpr auto fields = std::tuple{
      field("positional", &R::positional, {.number = 1}),
      field("keyword", &R::keyword, {.number = 2}),
  };
  static constexpr auto unknown = &R::unknown;
};

// `function` and `arguments` are nested records numbered 2 and 3.
template <>
struct qb::rec::Describe<qb::cp::FunctionCall> {
  using R = qb::cp::FunctionCall;
  static constexpr std::string_view name = "FunctionCall";
  static constexpr auto fields = std::tuple{
      field("function", &R::function, {.number = 2}),
      field("arguments", &R::arguments, {.number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

// max_attempts takes the camelCase json name "maxAttempts" and keeps "max_attempts" as its
// alternate.
template <>
struct qb::rec::Describe<qb::cp::RetryStrategy> {
  using R = qb::cp::RetryStrategy;
  static constexpr std::string_view name = "RetryStrategy";
  static constexpr auto fields = std::tuple{
      field("max_attempts", &R::max_attempts,
            {.json = "maxAttempts", .json_alt = "max_attempts", .number = 1}),
  };
  static constexpr auto unknown = &R::unknown;
};

// Like UvPipInstall, a single repeated string field numbered 1.
template <>
struct qb::rec::Describe<qb::cp::WorkspaceSources> {
  using R = qb::cp::WorkspaceSources;
  static constexpr std::string_view name = "WorkspaceSources";
  static constexpr auto fields = std::tuple{field("paths", &R::paths, {.number = 1})};
  static constexpr auto unknown = &R::unknown;
};
