// Module frame: reference-counted strings, run-time classes and TELMUR_Base.
#pragma once

#include <Halvoran/BaseDLL.h>

#include <cstddef>
#include <cstdint>

// ---------------------------------------------------------------------------
// ACL_String: one pointer to a shared block (32-bit count, bytes, zero), or
// null for the null string. Copies share the block; counts are not atomic.
// ---------------------------------------------------------------------------

// A static block: count starts at 2 so that no release ever frees it.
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
    // The first n bytes of chars (which need not end in a zero).
    ACL_String(const char* chars, std::size_t n);
    // Shares a static block (never freed).
    template <std::size_t N>
    constexpr explicit ACL_String(const ACL_StaticStringBlock<N>& block) noexcept
        : m_block(reinterpret_cast<Block*>(const_cast<ACL_StaticStringBlock<N>*>(&block))) {}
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

    // Case-insensitive equality and hash (0 to 100) of the name cache.
    static bool equalsIgnoreCase(const ACL_String& a, const ACL_String& b) noexcept;
    static unsigned hashIgnoreCase(const ACL_String& s) noexcept;
    static bool equalsIgnoreCase(const char* a, const char* b) noexcept;
    static unsigned hashIgnoreCase(const char* s) noexcept;

private:
    Block* m_block;
};
static_assert(sizeof(ACL_String) == sizeof(void*));
