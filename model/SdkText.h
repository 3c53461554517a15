#pragma once

#include <telmur/Module.h>

#include <telmur_api.h>

// An SDK text as the host's string: its characters copied once with the length the SDK already
// knows (no second scan for the end); no text gives the null string.
inline ACL_String aclString(const telmur_api::String& text) {
    return ACL_String(text.c_str(), text.Length());
}
