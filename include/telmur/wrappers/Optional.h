// Optional values of the wrappers: a string or a number that an element may lack, held in the
// wrapper itself (TELMUR_InlineString and TELMUR_InlineDouble, what the wrappers' fields are) or
// in a block of the host allocator (TELMUR_Optional).
//
// Ownership: an inline optional value is part of its wrapper (a string shares its characters'
// block like any copy of it); a TELMUR_Optional owns its one block (host allocator) and frees it
// when it goes, and a copy owns a block of its own.
#pragma once

#include <telmur/Module.h>

#include <Halvoran/BaseDLL.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

namespace TELMUR_HostBlock {

// A block of the host allocator holding T(args...), or null when memory runs out (for plain
// values, which are no run-time classes and so have no allocating new of their own).
template <class T, class... Args> T* make(Args&&... args) noexcept {
    void* block = BaseDLL::FastMalloc(sizeof(T));
    return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

// Destroys the value and frees its block; null does nothing.
template <class T> void destroy(T* value) noexcept {
    if (!value)
        return;
    value->~T();
    BaseDLL::FastFree(value);
}

} // namespace TELMUR_HostBlock

// An optional value of a wrapper: one owning pointer to a block holding the value, null when
// the element lacks it.
template <class T> class TELMUR_Optional {
public:
    constexpr TELMUR_Optional() noexcept = default;
    TELMUR_Optional(const TELMUR_Optional& other) noexcept
        : m_value(other.m_value ? TELMUR_HostBlock::make<T>(*other.m_value) : nullptr) {}
    TELMUR_Optional& operator=(const TELMUR_Optional&) = delete;
    ~TELMUR_Optional() { TELMUR_HostBlock::destroy(m_value); }

    // Stores value; left absent when memory runs out.
    void assign(T value) noexcept {
        TELMUR_HostBlock::destroy(m_value);
        m_value = TELMUR_HostBlock::make<T>(std::move(value));
    }
    // True when the element has the value.
    bool has() const noexcept { return m_value != nullptr; }
    // The value, or the empty value of T (the null string, 0.0) when absent.
    const T& get() const noexcept;

private:
    T* m_value = nullptr; // owned, null when absent
};

template <> const ACL_String& TELMUR_Optional<ACL_String>::get() const noexcept;
template <> const double& TELMUR_Optional<double>::get() const noexcept;

// A string the element may lack; assigning null characters stores the null string.
using TELMUR_OptionalString = TELMUR_Optional<ACL_String>;
// A number the element may lack.
using TELMUR_OptionalDouble = TELMUR_Optional<double>;

static_assert(sizeof(TELMUR_OptionalString) == sizeof(void*));
static_assert(sizeof(TELMUR_OptionalDouble) == sizeof(void*));

// Optional values held in place, in the 8 bytes of the value itself: a wrapper holds tens of
// thousands of them in a large document, and in place they take no allocation of their own and
// reading one reads the wrapper's own memory. Each stands for "absent" by a bit pattern that no
// value it holds can have.

// A string the element may lack: an ACL_String, or in its place the odd number 1, which no
// string's block address is (blocks are aligned).
class TELMUR_InlineString {
public:
    TELMUR_InlineString() noexcept { setAbsent(); }
    TELMUR_InlineString(const TELMUR_InlineString& other) noexcept {
        if (other.has())
            ::new (m_bytes) ACL_String(other.get());
        else
            setAbsent();
    }
    TELMUR_InlineString& operator=(const TELMUR_InlineString&) = delete;
    ~TELMUR_InlineString() { clear(); }

    // Stores value (the null string when its block could not be allocated).
    void assign(ACL_String value) noexcept {
        clear();
        ::new (m_bytes) ACL_String(std::move(value));
    }
    // True when the element has the value.
    bool has() const noexcept { return bits() != kAbsent; }
    // The value, or the null string when absent.
    const ACL_String& get() const noexcept {
        return has() ? *std::launder(reinterpret_cast<const ACL_String*>(m_bytes)) : none();
    }

private:
    static constexpr std::uintptr_t kAbsent = 1;
    std::uintptr_t bits() const noexcept {
        std::uintptr_t value;
        std::memcpy(&value, m_bytes, sizeof value);
        return value;
    }
    void setAbsent() noexcept { std::memcpy(m_bytes, &kAbsent, sizeof kAbsent); }
    void clear() noexcept {
        if (has())
            std::launder(reinterpret_cast<ACL_String*>(m_bytes))->~ACL_String();
        setAbsent();
    }

    // The null string.
    static const ACL_String& none() noexcept;
    alignas(ACL_String) unsigned char m_bytes[sizeof(ACL_String)];
};

// A number the element may lack: a double, or in its place one NaN of our own (numbers come
// from the document's text, which never reads as a NaN; a NaN given to assign is kept as the
// standard quiet NaN).
class TELMUR_InlineDouble {
public:
    constexpr TELMUR_InlineDouble() noexcept = default;
    TELMUR_InlineDouble(const TELMUR_InlineDouble&) noexcept = default;
    TELMUR_InlineDouble& operator=(const TELMUR_InlineDouble&) = delete;

    void assign(double value) noexcept {
        m_bits = std::bit_cast<std::uint64_t>(value);
        if (m_bits == kAbsent)
            m_bits = std::bit_cast<std::uint64_t>(std::numeric_limits<double>::quiet_NaN());
    }
    // True when the element has the value.
    bool has() const noexcept { return m_bits != kAbsent; }
    // The value, or 0.0 when absent.
    double get() const noexcept { return has() ? std::bit_cast<double>(m_bits) : 0.0; }

private:
    // A signalling NaN with a payload: no arithmetic yields it.
    static constexpr std::uint64_t kAbsent = 0x7FF4'0000'7E1D'AB5Eull;
    std::uint64_t m_bits = kAbsent;
};

static_assert(sizeof(TELMUR_InlineString) == sizeof(void*));
static_assert(sizeof(TELMUR_InlineDouble) == sizeof(double));
