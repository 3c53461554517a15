// The loader's static strings (fixed JSON keys, fixed type names, marks): one
// name per line of base/StaticStrings.def (written from the schema).
#pragma once

#include <telmur/Module.h>

namespace TELMUR_Strings {
#define TELMUR_STATIC_STRING(name, text) extern const ACL_String name;
#include "base/StaticStrings.def"
#undef TELMUR_STATIC_STRING

// The null string (no block), for accessors that answer a string that is absent.
extern const ACL_String s_null;
} // namespace TELMUR_Strings
