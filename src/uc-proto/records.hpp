// Every Unity Catalog record, for code that needs all of them.
#pragma once

#include "uc-proto/catalog.hpp"            // IWYU pragma: export
#include "uc-proto/connection.hpp"         // IWYU pragma: export
#include "uc-proto/credential.hpp"         // IWYU pragma: export
#include "uc-proto/enums.hpp"              // IWYU pragma: export
#include "uc-proto/function.hpp"           // IWYU pragma: export
#include "uc-proto/governance.hpp"         // IWYU pragma: export
#include "uc-proto/sharing.hpp"            // IWYU pragma: export
#include "uc-proto/table.hpp"              // IWYU pragma: export
#include "uc-proto/temporary_credential_record.hpp"  // IWYU pragma: export
