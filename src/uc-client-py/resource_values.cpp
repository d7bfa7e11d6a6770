// The values of the resource clients as the accessors build them.
#include <span>
#include <string>
#include <string_view>

#include "uc-client-py/resources.hpp"

namespace qb::ucpy {
namespace {

// `text` cut at its first `cuts` dots; the last part keeps any later dots.
template <std::size_t N>
std::array<std::string, N> split_first_dots(std::string_view text) {
  // Parts that no dot reaches stay empty; for example, "a" split three ways gives "a", "", "".
  std::array<std::string, N> parts;
  for (std::size_t i = 0; i + 1 < N; ++i) {
    const std::size_t dot = text.find('.');
    parts[i] = std::string(text.substr(0, dot));
    // Once no dot is left, the rest becomes empty, so every later part, including the last, is
    // empty.
    text = dot == std::string_view::npos ? std::string_view{} : text.substr(dot + 1);
  }
  parts[N - 1] = std::string(text);
  return parts;
}

}  // namespace

// names must hold at least as many strings as the resource has name parts: two for a schema, three
// for a three-part resource, one otherwise. They are indexed unchecked and may be moved from.
template <Resource R>
ResourceClient<R> resource_value(const uc::UcRestClient& client, std::span<std::string> names) {
  if constexpr (R == Resource::Schema) {
    auto parts = split_first_dots<2>(names[0] + "." + names[1]);
    return {{handle_copy(client), std::move(parts[0]), std::move(parts[1])}};
  } else if constexpr (is_three_part(R)) {
    // Joined and then split, "a.b", "c", "d" becomes "a.b.c.d" and so "a", "b", "c.d".
    auto parts = split_first_dots<3>(names[0] + "." + names[1] + "." + names[2]);
    return {{handle_copy(client), std::move(parts[0]), std::move(parts[1]), std::move(parts[2])}};
  } else {
    return {{handle_copy(client), std::move(names[0])}};
  }
}

// Explicit instantiations let other files call resource_value for each listed resource without
// seeing the template's body.
#define UC_RESOURCE_VALUE(R) \
  template ResourceClient<R> resource_value<R>(const uc::UcRestClient&, std::span<std::string>);
UC_RESOURCE_VALUE(Resource::Catalog)
UC_RESOURCE_VALUE(Resource::Connection)
UC_RESOURCE_VALUE(Resource::Credential)
UC_RESOURCE_VALUE(Resource::ExternalLocation)
UC_RESOURCE_VALUE(Resource::Recipient)
UC_RESOURCE_VALUE(Resource::Schema)
UC_RESOURCE_VALUE(Resource::Share)
UC_RESOURCE_VALUE(Resource::StagingTable)
UC_RESOURCE_VALUE(Resource::Table)
UC_RESOURCE_VALUE(Resource::TagPolicy)
UC_RESOURCE_VALUE(Resource::Volume)
UC_RESOURCE_VALUE(Resource::AgentSkill)
UC_RESOURCE_VALUE(Resource::Agent)
UC_RESOURCE_VALUE(Resource::Function)
UC_RESOURCE_VALUE(Resource::Policy)
UC_RESOURCE_VALUE(Resource::Provider)
UC_RESOURCE_VALUE(Resource::RegisteredModel)
UC_RESOURCE_VALUE(Resource::Secret)
#undef UC_RESOURCE_VALUE

}  // namespace qb::ucpy
