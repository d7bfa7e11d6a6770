// TemporaryCredentialClient: short-lived credentials for tables, volumes,
// model versions and storage paths.
#include "uc-client-py/roots.hpp"

namespace qb::ucpy {

PyMethodDef* ClientClass<TemporaryCredentialClient>::methods() {
  return method_table<TemporaryCredentialClient>();
}

}  // namespace qb::ucpy
