// The Unity Catalog client of the data resources: everything a caller needs.
#pragma once

#include "uc-client/builder.hpp"      // IWYU pragma: export
#include "uc-client/builders.hpp"     // IWYU pragma: export
#include "uc-client/error.hpp"        // IWYU pragma: export
#include "uc-client/governance/builders.hpp"    // IWYU pragma: export
#include "uc-client/governance/operations.hpp"  // IWYU pragma: export
#include "uc-client/handle.hpp"       // IWYU pragma: export
#include "uc-client/operations.hpp"   // IWYU pragma: export
#include "uc-client/page_stream.hpp"  // IWYU pragma: export
#include "uc-client/policies.hpp"     // IWYU pragma: export
#include "uc-client/vending.hpp"      // IWYU pragma: export
