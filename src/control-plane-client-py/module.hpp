// The module quillbrook_control_plane_client_py: its definition, shared by its own initialisation
// function and by the umbrella module.
#pragma once

#include "platform/python/module.hpp"

namespace qb::py {
extern ModuleDefinition quillbrook_control_plane_client_py_definition;
}  // namespace qb::py
