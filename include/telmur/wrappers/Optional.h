// Optional values of the wrappers: a string or a number that an element may lack, and the
// blocks of the host allocator that hold them.
//
// Ownership: an optional value owns its one block (host allocator) and frees it when it goes;
// a copy owns a block of its own.
#pragma once

#include <telmur/Module.h>

#include <Halvoran/BaseDLL.h>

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
