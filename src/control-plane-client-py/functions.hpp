// The module's ten functions: the payload codecs (binary form of calls,
// execution specs and execution values) and the request-body encoders (the
// JSON bodies that the client's create-call, create-attempt, complete and
// claim requests send). None of them touches the network or the runtime.
#pragma once

#include <Python.h>

namespace qb::py {

// Adds the functions to the module, in the module's published order.
int add_control_plane_functions(PyObject* module);

}  // namespace qb::py
