// Every governance, sharing and agent operation of the catalog service, one
// row each, grouped by resource. The request road runs them like the
// data-resource rows.
#pragma once

#include "uc-client/governance/agents.hpp"          // IWYU pragma: export
#include "uc-client/governance/sharing.hpp"         // IWYU pragma: export
#include "uc-client/governance/storage_access.hpp"  // IWYU pragma: export
#include "uc-client/governance/tags.hpp"            // IWYU pragma: export
