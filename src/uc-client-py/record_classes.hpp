// The record and enum classes of the module, when they are part of the
// build. Rows that take or return records are listed through UC_REC, which
// drops them from a build without the classes.
#pragma once

#if __has_include("uc-client-py/classes/classes.hpp")
#include "uc-client-py/classes/classes.hpp"
#define UC_HAVE_RECORD_CLASSES 1
#define UC_REC(...) __VA_ARGS__,
#define UC_REC_TAIL(...) , __VA_ARGS__
#else
#define UC_REC(...)
#define UC_REC_TAIL(...)
#endif
