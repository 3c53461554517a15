// Mechanism object naming: candidate names made acceptable to the host, through its name check
// and a process-wide cache of the variants built for names it refuses.
#pragma once

#include <telmur/Containers.h>
#include <telmur/Module.h>

namespace TELMUR_Naming {

// The name cache: a name the host refused (compared without regard to letter case) to the
// variant built for it. Entries stay at their addresses until unload; nothing is ever removed.
using NameCache = ACL_StableHashTable<ACL_String, ACL_String, ACL_StringNoCase_Hash, 101>;
extern NameCache s_nameCache;

// The host's answers that get a variant of their own; any other refusal is handled alike.
inline constexpr int kAccepted = 0;
inline constexpr int kReservedName = 8282;
inline constexpr int kTooLong = 8902;
// The longest variant built for a refused name, in bytes.
inline constexpr std::size_t kMaxVariantLength = 1899;

// True for the bytes a name is made of: ASCII letters and digits, '_' and 0x80 to 0xFF.
constexpr bool isNameCharacter(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
           c >= 0x80;
}

// Internal to the mechanism analysis. The name itself when the host accepts it (a reference to
// the argument); otherwise the cached variant for it (built and cached on first use); the
// static empty string for an empty name or one that no variant can be built for. Without a
// host to ask, names are used unchanged.
const ACL_String& getAcceptableName(const ACL_String& name);

} // namespace TELMUR_Naming
