// Mechanism object naming: the host's name check, the variants built for refused names and the
// name cache that keeps them.
#include <telmur/mechanism/Naming.h>

#include <Halvoran/HostAPI.h>

#include "base/StaticStrings.h"

#include <chrono>
#include <new>
#include <random>

namespace TELMUR_Naming {
namespace {

// The key of the name cache's hash: random per process, so that no document can know which
// names collide. Without a random source, the clock and an address still vary it.
struct HashKey {
    std::uint64_t words[2];
};

HashKey makeHashKey() noexcept {
    HashKey key{};
    key.words[0] = 0x243F6A8885A308D3ull ^ reinterpret_cast<std::uintptr_t>(&key);
    key.words[1] =
        0x13198A2E03707344ull ^
        static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    try {
        std::random_device device;
        for (std::uint64_t& word : key.words)
            word ^= (std::uint64_t(device()) << 32) ^ device();
    } catch (...) {
        // No random source: the key above stays.
    }
    return key;
}

// A byte buffer that starts with room for 32 bytes and grows as bytes are appended.
class VariantBuffer {
public:
    VariantBuffer() noexcept { m_bytes.reserve(32); }
    void append(char c) noexcept { m_bytes.push_back(c); }
    void append(const char* bytes, std::size_t n) noexcept {
        m_bytes.reserve(static_cast<unsigned>(m_bytes.size() + n));
        for (std::size_t i = 0; i < n; ++i)
            m_bytes.push_back(bytes[i]);
    }
    void truncate(std::size_t n) noexcept {
        if (static_cast<std::size_t>(m_bytes.size()) > n)
            m_bytes.resizeShrinkFast(static_cast<unsigned>(n));
    }
    std::size_t size() const noexcept { return static_cast<std::size_t>(m_bytes.size()); }
    const char* data() const noexcept { return m_bytes.begin(); }

private:
    ACL_ScalarVector<char> m_bytes;
};

// The first byte that ends the skipping of leading bytes: an ASCII letter, '_', ' ' or '-'.
bool startsVariant(unsigned char c) noexcept {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c == ' ' || c == '-';
}

// The variant for a name refused with an answer other than 8282 and 8902: leading bytes
// skipped, space and hyphen turned into '_', other bytes that are no name character removed,
// at most 1899 bytes. False when no byte starts a variant.
bool buildCleanedVariant(const char* name, VariantBuffer& out) noexcept {
    const char* p = name;
    while (*p && !startsVariant(static_cast<unsigned char>(*p)))
        ++p;
    if (!*p)
        return false;
    for (; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c == ' ' || c == '-')
            out.append('_');
        else if (isNameCharacter(c))
            out.append(static_cast<char>(c));
    }
    out.truncate(kMaxVariantLength);
    return true;
}

} // namespace

NameCache::~NameCache() {
    clear();
}

void NameCache::clear() noexcept {
    m_index.forEach([](Entry* entry) {
        entry->~Entry();
        BaseDLL::FastFree(entry);
    });
    m_index.clear();
}

std::uint64_t NameCache::hashOf(const ACL_String& key) noexcept {
    static const HashKey s_key = makeHashKey();
    return ACL_String::keyedHashIgnoreCase(key, s_key.words);
}

const ACL_String* NameCache::lookup(const ACL_String& key) const noexcept {
    Entry* const* found = m_index.find(hashOf(key), [&](const Entry* entry) {
        return ACL_String::equalsIgnoreCase(entry->key, key);
    });
    return found ? &(*found)->value : nullptr;
}

const ACL_String* NameCache::insert(const ACL_String& key, const ACL_String& value) noexcept {
    void* block = BaseDLL::FastMalloc(sizeof(Entry));
    if (!block)
        return nullptr;
    Entry* entry = ::new (block) Entry{key, value};
    if (!m_index.insert(hashOf(key), entry)) {
        entry->~Entry();
        BaseDLL::FastFree(entry);
        return nullptr;
    }
    return &entry->value;
}

const ACL_String& getAcceptableName(const ACL_String& name) {
    if (name.isEmpty())
        return TELMUR_Strings::s_emptyText;
    HostAPI* host = TELMUR_hostAPI();
    if (!host)
        return name;
    const int answer = host->checkName(name.chars());
    if (answer == kAccepted)
        return name;
    if (const ACL_String* cached = s_nameCache.lookup(name))
        return *cached;

    VariantBuffer variant;
    if (answer == kReservedName) {
        variant.append(name.chars(), name.length());
        variant.append('_');
    } else if (answer == kTooLong) {
        const std::size_t length = name.length();
        variant.append(name.chars(), length < kMaxVariantLength ? length : kMaxVariantLength);
    } else if (!buildCleanedVariant(name.chars(), variant)) {
        return TELMUR_Strings::s_emptyText;
    }
    const ACL_String value(variant.data(), variant.size());
    // Without memory for the variant or its entry there is nothing to hand out that lasts; the
    // caller then goes on to its next candidate name.
    if (value.isNull())
        return TELMUR_Strings::s_emptyText;
    const ACL_String* stored = s_nameCache.insert(name, value);
    return stored ? *stored : TELMUR_Strings::s_emptyText;
}

} // namespace TELMUR_Naming
