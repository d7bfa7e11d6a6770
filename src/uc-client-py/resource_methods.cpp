// The method tables of the eighteen resource client classes.
#include "uc-client-py/resources.hpp"

namespace qb::ucpy {

template <Resource R>
PyMethodDef* ClientClass<ResourceClient<R>>::methods() {
  return method_table<ResourceClient<R>>();
}

template struct ClientClass<ResourceClient<Resource::Catalog>>;
template struct ClientClass<ResourceClient<Resource::Connection>>;
template struct ClientClass<ResourceClient<Resource::Credential>>;
template struct ClientClass<ResourceClient<Resource::ExternalLocation>>;
template struct ClientClass<ResourceClient<Resource::Recipient>>;
template struct ClientClass<ResourceClient<Resource::Schema>>;
template struct ClientClass<ResourceClient<Resource::Share>>;
template struct ClientClass<ResourceClient<Resource::StagingTable>>;
template struct ClientClass<ResourceClient<Resource::Table>>;
template struct ClientClass<ResourceClient<Resource::TagPolicy>>;
template struct ClientClass<ResourceClient<Resource::Volume>>;
template struct ClientClass<ResourceClient<Resource::AgentSkill>>;
template struct ClientClass<ResourceClient<Resource::Agent>>;
template struct ClientClass<ResourceClient<Resource::Function>>;
template struct ClientClass<ResourceClient<Resource::Policy>>;
template struct ClientClass<ResourceClient<Resource::Provider>>;
template struct ClientClass<ResourceClient<Resource::RegisteredModel>>;
template struct ClientClass<ResourceClient<Resource::Secret>>;

}  // namespace qb::ucpy
