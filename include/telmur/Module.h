// Module frame: reference-counted strings, run-time classes, TELMUR_Base and
// the host's API object.
#pragma once

#include <Halvoran/BaseDLL.h>

#include <cstddef>
#include <cstdint>
#include <type_traits>

class HostAPI;

// ---------------------------------------------------------------------------
// ACL_String: one pointer to a shared block (32-bit count, bytes, zero), or
// null for the null string. Copies share the block; counts are not atomic.
// A string whose block cannot be allocated comes out as the null string (the
// library throws nothing).
// ---------------------------------------------------------------------------

// A static block: count starts at 2 so that no release ever frees it. Define
// it constinit (its count changes, so it must not be const).
template <std::size_t N> struct ACL_StaticStringBlock {
    std::uint32_t count;
    char text[N];
    constexpr ACL_StaticStringBlock(const char (&s)[N]) : count(2), text{} {
        for (std::size_t i = 0; i < N; ++i)
            text[i] = s[i];
    }
};

class ACL_String {
public:
    struct Block {
        std::uint32_t count;
        char text[1];
    };

    constexpr ACL_String() noexcept : m_block(nullptr) {}
    // A null pointer gives the null string; "" gives a block with empty text.
    ACL_String(const char* chars);
    // The first n bytes of chars (which need not end in a zero); null chars
    // give the null string.
    ACL_String(const char* chars, std::size_t n);
    // Shares a static block (never freed), counting one more reference like a
    // copy. The block must be writable (constinit, not constexpr or const).
    template <std::size_t N>
    explicit ACL_String(ACL_StaticStringBlock<N>& block) noexcept
        : m_block(reinterpret_cast<Block*>(&block)) {
        ++m_block->count;
    }
    ACL_String(const ACL_String& other) noexcept;
    ACL_String(ACL_String&& other) noexcept : m_block(other.m_block) { other.m_block = nullptr; }
    ACL_String& operator=(const ACL_String& other) noexcept;
    ACL_String& operator=(ACL_String&& other) noexcept;
    ~ACL_String();

    // The characters, or null for the null string.
    const char* chars() const noexcept { return m_block ? m_block->text : nullptr; }
    // The characters, or "" for the null string.
    const char* c_str() const noexcept { return m_block ? m_block->text : ""; }
    bool isNull() const noexcept { return m_block == nullptr; }
    // True for the null string and for a block of empty text.
    bool isEmpty() const noexcept { return m_block == nullptr || m_block->text[0] == '\0'; }
    std::size_t length() const noexcept;
    // The block's reference count (0 for the null string).
    std::uint32_t refCount() const noexcept { return m_block ? m_block->count : 0; }

    // Byte-wise equality; the null string equals only itself.
    friend bool operator==(const ACL_String& a, const ACL_String& b) noexcept;
    friend bool operator!=(const ACL_String& a, const ACL_String& b) noexcept { return !(a == b); }

    // Case-insensitive equality and hash (0 to 100) of the name cache; the
    // null string counts as empty text. Equal strings have equal hashes.
    static bool equalsIgnoreCase(const ACL_String& a, const ACL_String& b) noexcept;
    static unsigned hashIgnoreCase(const ACL_String& s) noexcept;
    static bool equalsIgnoreCase(const char* a, const char* b) noexcept;
    static unsigned hashIgnoreCase(const char* s) noexcept;
    // A 64-bit hash of the same units under a secret 128-bit key (SipHash-1-3), for indexes
    // that chosen names must not flood; equal strings have equal hashes under one key.
    static std::uint64_t keyedHashIgnoreCase(const ACL_String& s,
                                             const std::uint64_t (&key)[2]) noexcept;

private:
    Block* m_block;
};
static_assert(sizeof(ACL_String) == sizeof(void*));

// ---------------------------------------------------------------------------
// The host's API object.
// ---------------------------------------------------------------------------

// The host's API object, obtained at process attach; null when the host core
// library or its export "getQuendarAPI" could not be found (a message on
// standard error said so).
HostAPI* TELMUR_hostAPI() noexcept;

// ---------------------------------------------------------------------------
// Run-time classes. Every class of the object model carries a static record
// (HCLRuntimeClass) that the host's registrar codes, a class id taken from the
// host counter, a registration object and two token mappings. A class gets
// them from TELMUR_DECLARE_RUNTIME_CLASS in its body and
// TELMUR_DEFINE_RUNTIME_CLASS in module/StaticInit.cpp, in the order of the
// class table (that order is the order of ids and registration).
// ---------------------------------------------------------------------------

namespace TELMUR_RuntimeClassDetail {
// Adds 65536 to the host counter and answers the new value: the next class id.
inline std::int32_t takeClassId() noexcept {
    uniqueClassIdCounter += 65536;
    return uniqueClassIdCounter;
}
// The class id plus the local token, wrapping instead of overflowing.
constexpr int uniqueToken(std::int32_t classId, int localToken) noexcept {
    return static_cast<int>(static_cast<std::uint32_t>(classId) +
                            static_cast<std::uint32_t>(localToken));
}
// The lower 16 bits when the token belongs to the class id, else 0.
constexpr std::uint16_t localToken(std::int32_t classId, int uniqueToken) noexcept {
    const auto token = static_cast<std::uint32_t>(uniqueToken);
    if ((token & 0xFFFF0000u) != static_cast<std::uint32_t>(classId))
        return 0;
    return static_cast<std::uint16_t>(token & 0xFFFFu);
}
} // namespace TELMUR_RuntimeClassDetail

// Root of every run-time class: instances live in the host allocator. No
// fields; its own record is never registered, so its code and mask stay 0.
class TELMUR_Base : public BaseDLL::FastNewDelete {
public:
    // The record of TELMUR_Base.
    static const HCLRuntimeClass* Class() { return &myHCLRuntimeClass; }
    // The record of the object's dynamic class.
    virtual const HCLRuntimeClass* getClass() const { return &myHCLRuntimeClass; }
    virtual ~TELMUR_Base();

    TELMUR_Base() = default;
    TELMUR_Base(const TELMUR_Base&) = default;
    TELMUR_Base& operator=(const TELMUR_Base&) = default;

    // The class name of the dynamic class's record.
    const char* getClassName() const;
    // The record's display name, or null unless the host has set one.
    const char* getFriendlyClassName() const;
    // True when the dynamic class's record is that very record.
    bool isMemberOf(const HCLRuntimeClass* record) const;
    // True when the dynamic class's name is the name (case-sensitive); false for null.
    bool isMemberOf(const char* className) const;
    // True when the dynamic class is the record's class or derives from it
    // (by the registrar's codes and masks); false for null.
    bool isKindOf(const HCLRuntimeClass* record) const;
    // True when the name is that of the dynamic class or of one of its bases
    // along the chain of base records (case-sensitive); false for null.
    bool isKindOf(const char* className) const;

protected:
    static HCLRuntimeClass myHCLRuntimeClass;

private:
    static std::int32_t uniqueClassId;
    static int UniqueTokenMapping(int localToken) {
        return TELMUR_RuntimeClassDetail::uniqueToken(uniqueClassId, localToken);
    }
    friend struct TELMUR_RuntimeClassAccess; // tests only
};

// In the body of a run-time class derived from TELMUR_Base: its record, id,
// registration object, Class(), getClass() and token mappings, with their
// access levels. Leaves the access at private.
#define TELMUR_DECLARE_RUNTIME_CLASS(cls)                                                          \
public:                                                                                            \
    static MetaClassInitializer MCI_dummy;                                                         \
    static const HCLRuntimeClass* Class() {                                                        \
        return &myHCLRuntimeClass;                                                                 \
    }                                                                                              \
    const HCLRuntimeClass* getClass() const override {                                             \
        return &myHCLRuntimeClass;                                                                 \
    }                                                                                              \
                                                                                                   \
protected:                                                                                         \
    static HCLRuntimeClass myHCLRuntimeClass;                                                      \
                                                                                                   \
private:                                                                                           \
    static std::int32_t uniqueClassId;                                                             \
    static int UniqueTokenMapping(int localToken) {                                                \
        return TELMUR_RuntimeClassDetail::uniqueToken(uniqueClassId, localToken);                  \
    }                                                                                              \
    static std::uint16_t LocalTokenMapping(int uniqueToken) {                                      \
        return TELMUR_RuntimeClassDetail::localToken(uniqueClassId, uniqueToken);                  \
    }                                                                                              \
    friend struct TELMUR_RuntimeClassAccess

// At namespace scope, once per class: the record (constant), then the class id
// and the registration, which run in the order the definitions are written.
#define TELMUR_DEFINE_RUNTIME_CLASS(cls, base)                                                     \
    static_assert(                                                                                 \
        std::is_base_of_v<base, cls> &&                                                            \
            std::is_same_v<decltype(&cls::getClass), const HCLRuntimeClass* (cls::*)() const>,     \
        #cls " needs TELMUR_DECLARE_RUNTIME_CLASS in its body");                                   \
    constinit HCLRuntimeClass cls::myHCLRuntimeClass{                                              \
        &base::myHCLRuntimeClass, 0, 0, #cls, sizeof(cls), nullptr};                               \
    std::int32_t cls::uniqueClassId = TELMUR_RuntimeClassDetail::takeClassId();                    \
    MetaClassInitializer cls::MCI_dummy(&cls::myHCLRuntimeClass)
