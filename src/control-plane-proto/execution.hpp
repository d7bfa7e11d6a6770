// Execution specifications: Execution (an attempt's payload) with its
// ComputeSpec, AcceleratorSpec, SecretKeyRef map and ImageSpec of
// UvPipInstall steps; and HardwareSpec, the hardware request of a new run
// (written only, never read, and without a binary form).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "control-plane-proto/enums.hpp"
#include "control-plane-proto/equality.hpp"
#include "platform/protowire/unknown_fields.hpp"
#include "platform/record/record.hpp"
#include "platform/record/values.hpp"

namespace qb::cp {

// Used, optionally, by both ComputeSpec and HardwareSpec; count defaults to 0.
struct AcceleratorSpec {
  std::string kind;
  std::int32_t count = 0;
  pb::UnknownFields unknown;
};

// `accelerator` is optional, so a compute spec without one differs from one holding a default
// AcceleratorSpec.
struct ComputeSpec {
  std::int32_t cpu = 0;
  std::optional<AcceleratorSpec> accelerator;
  pb::UnknownFields unknown;
};

// Has the same cpu and accelerator fields as ComputeSpec plus a provider.
struct HardwareSpec {
  rec::OpenEnum<ExecutionProvider> provider;
  std::int32_t cpu = 0;
  std::optional<AcceleratorSpec> accelerator;
  pb::UnknownFields unknown;
};

// Refers to one key within a named secret; version defaults to 0.
struct SecretKeyRef {
  std::string secret;
  std::string key;
  std::int64_t version = 0;
  pb::UnknownFields unknown;
};

// One install step: its list of packages, in order.
struct UvPipInstall {
  std::vector<std::string> packages;
  pb::UnknownFields unknown;
};

// A base image and ordered install steps. Here python_version is optional, while Execution's
// python_version is a plain string.
struct ImageSpec {
  std::string base;
  std::vector<UvPipInstall> steps;
  std::optional<std::string> python_version;
  pb::UnknownFields unknown;
};

// Holds an image name and, separately, a resolved_image, plus an optional ComputeSpec and an
// optional ImageSpec; environment_secrets is a map of SecretKeyRef.
struct Execution {
  rec::OpenEnum<ExecutionProvider> provider;
  std::string image;
  std::optional<ComputeSpec> compute;
  rec::Map<SecretKeyRef> environment_secrets;
  std::string resolved_image;
  std::string python_version;
  std::int32_t runtime_generation = 0;
  std::optional<ImageSpec> image_spec;
  pb::UnknownFields unknown;
};

}  // namespace qb::cp

// Field numbers 1 and 2 give AcceleratorSpec a binary form as well as JSON.
template <>
struct qb::rec::Describe<qb::cp::AcceleratorSpec> {
  using R = qb::cp::AcceleratorSpec;
  static constexpr std::string_view name = "AcceleratorSpec";
  static constexpr auto fields = std::tuple{
      field("kind", &R::kind, {.number = 1}),
      field("count", &R::count, {.number = 2}),
  };
  static constexpr auto unknown = &R::unknown;
};

// Numbers 1 and 2; the optional accelerator nests an AcceleratorSpec.
template <>
struct qb::rec::Describe<qb::cp::ComputeSpec> {
  using R = qb::cp::ComputeSpec;
  static constexpr std::string_view name = "ComputeSpec";
  static constexpr auto fields = std::tuple{
      field("cpu", &R::cpu, {.number = 1}),
      field("accelerator", &R::accelerator, {.number = 2}),
  };
  static constexpr auto unknown = &R::unknown;
};

// No field carries a number, so HardwareSpec has only its JSON form. All three names are single
// words, so no alternates are needed.
template <>
struct qb::rec::Describe<qb::cp::HardwareSpec> {
  using R = qb::cp::HardwareSpec;
  static constexpr std::string_view name = "HardwareSpec";
  static constexpr auto fields = std::tuple{
      field("provider", &R::provider),
      field("cpu", &R::cpu),
      field("accelerator", &R::accelerator),
  };
  static constexpr auto unknown = &R::unknown;
};

// Numbers 1 to 3 in declaration order.
template <>
struct qb::rec::Describe<qb::cp::SecretKeyRef> {
  using R = qb::cp::SecretKeyRef;
  static constexpr std::string_view name = "SecretKeyRef";
  static constexpr auto fields = std::tuple{
      field("secret", &R::secret, {.number = 1}),
      field("key", &R::key, {.number = 2}),
      field("version", &R::version, {.number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

// A single repeated string field, number 1.
template <>
struct qb::rec::Describe<qb::cp::UvPipInstall> {
  using R = qb::cp::UvPipInstall;
  static constexpr std::string_view name = "UvPipInstall";
  static constexpr auto fields = std::tuple{field("packages", &R::packages, {.number = 1})};
  static constexpr auto unknown = &R::unknown;
};

// Only python_version needs a camelCase spelling.
template <>
struct qb::rec::Describe<qb::cp::ImageSpec> {
  using R = qb::cp::ImageSpec;
  static constexpr std::string_view name = "ImageSpec";
  static constexpr auto fields = std::tuple{
      field("base", &R::base, {.number = 1}),
      field("steps", &R::steps, {.number = 2}),
      field("python_version", &R::python_version,
            {.json = "pythonVersion", .json_alt = "python_version", .number = 3}),
  };
  static constexpr auto unknown = &R::unknown;
};

// Declaration order (JSON array form, debug text, Python) differs from the
// field-number order of the binary form: provider is 6, image is 1.
template <>
struct qb::rec::Describe<qb::cp::Execution> {
  using R = qb::cp::Execution;
  static constexpr std::string_view name = "Execution";
  // The numbers used are 1, 3 and 5 through 10. Numbers 2 and 4 belong to no field, so binary
  // input carrying them lands in `unknown`.
  static constexpr auto fields = std::tuple{
      field("provider", &R::provider, {.number = 6}),
      field("image", &R::image, {.number = 1}),
      field("compute", &R::compute, {.number = 3}),
      field("environment_secrets", &R::environment_secrets,
            {.json = "environmentSecrets", .json_alt = "environment_secrets", .number = 5}),
      field("resolved_image", &R::resolved_image,
            {.json = "resolvedImage", .json_alt = "resolved_image", .number = 7}),
      field("python_version", &R::python_version,
            {.json = "pythonVersion", .json_alt = "python_version", .number = 8}),
      field("runtime_generation", &R::runtime_generation,
            {.json = "runtimeGeneration", .json_alt = "runtime_generation", .number = 9}),
      field("image_spec", &R::image_spec,
            {.json = "imageSpec", .json_alt = "image_spec", .number = 10}),
  };
  // Also receives any unnamed fields from JSON input.
  static constexpr auto unknown = &R::unknown;
};
