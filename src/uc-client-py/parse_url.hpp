// parse_uc_url: a catalog URL classified as a volume, a table or a storage
// path, returned as (kind, dict of its parts).
#pragma once

#include <Python.h>

namespace qb::ucpy {

// The method record the module registers (METH_FASTCALL | METH_KEYWORDS).
PyMethodDef* parse_uc_url_def();

}  // namespace qb::ucpy
