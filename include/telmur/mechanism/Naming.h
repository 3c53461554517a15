// Mechanism object naming: candidate names made acceptable to the host, through its name check
// and a process-wide cache of the variants built for names it refuses.
#pragma once

#include <telmur/Containers.h>
#include <telmur/Module.h>
#include <telmur/containers/FlatHashMap.h>

namespace TELMUR_Naming {

// The name cache: each name the host refused, compared without regard to letter case, with the
// variant built for it. Entries are allocated one by one and stay at their addresses until
// unload; nothing is ever removed. They are found through a hash of the name keyed per process,
// so names chosen to share a hash cost no more than any others.
class NameCache {
public:
    constexpr NameCache() noexcept = default;
    NameCache(const NameCache&) = delete;
    NameCache& operator=(const NameCache&) = delete;
    // Releases every entry's two strings and the index.
    ~NameCache();

    // The variant kept for a name equal to key without regard to case, or null.
    const ACL_String* lookup(const ACL_String& key) const noexcept;
    // Keeps (key, value) after a lookup of key found nothing; the stored value, at a fixed
    // address, or null when memory ran out (nothing is kept then).
    const ACL_String* insert(const ACL_String& key, const ACL_String& value) noexcept;
    // The number of entries.
    unsigned count() const noexcept { return m_index.size(); }
    // Releases every entry, as at start, so that names no longer depend on the documents named
    // before. Only while no name it handed out is in use: no mechanism object lives.
    void clear() noexcept;

private:
    struct Entry {
        ACL_String key;
        ACL_String value;
    };
    static std::uint64_t hashOf(const ACL_String& key) noexcept;

    ACL_FlatHashMap<Entry*> m_index; // owns the entries (host allocator)
};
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
