// Container library: the growth arithmetic and the blocks the containers share, whatever they
// hold.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <utility>

namespace acl_detail {

// Capacity after one growth step: capacity + add + capacity / div, or 0 when it would overflow.
std::uint32_t grownCapacity(std::uint32_t capacity, std::uint32_t add, std::uint32_t div) noexcept;

// Reallocates a buffer to `count` slots of `size` bytes; null when the allocator fails.
void* reallocSlots(void* data, std::uint32_t count, std::size_t size) noexcept;

// A block of `count` slots of `size` bytes; null when the size overflows or the allocator fails.
void* allocateSlots(std::uint64_t count, std::size_t size) noexcept;
// Gives a block of allocateSlots or reallocSlots back (nothing for null).
void releaseSlots(void* data) noexcept;

// Iteration and indexing (asserted in debug builds) over Derived's m_data and m_size, for the
// containers that keep their elements in one block. Derived befriends it; being empty, it adds
// nothing to Derived's layout.
template <class Derived, class T> class ContiguousElements {
public:
    bool isEmpty() const noexcept { return self().m_size == 0; }
    T* begin() noexcept { return self().m_data; }
    const T* begin() const noexcept { return self().m_data; }
    T* end() noexcept { return self().m_data + self().m_size; }
    const T* end() const noexcept { return self().m_data + self().m_size; }
    T& operator[](std::size_t i) noexcept {
        assert(i < self().m_size);
        return self().m_data[i];
    }
    const T& operator[](std::size_t i) const noexcept {
        assert(i < self().m_size);
        return self().m_data[i];
    }

protected:
    constexpr ContiguousElements() noexcept = default;

private:
    Derived& self() noexcept { return static_cast<Derived&>(*this); }
    const Derived& self() const noexcept { return static_cast<const Derived&>(*this); }
};

// The fields of a growable vector, in their fixed order (data, 32-bit size, 32-bit capacity), and
// what every vector does with all three at once: start empty, take another's, exchange them.
template <class T> struct VectorFields {
    // Marks the constructor that leaves the fields unset, for a vector that sets them itself.
    struct LeaveUnset {};

    constexpr VectorFields() noexcept : m_data(nullptr), m_size(0), m_capacity(0) {}
    explicit VectorFields(LeaveUnset) noexcept {}
    // Takes the source's buffer; the source is left empty with no buffer.
    VectorFields(VectorFields&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
    VectorFields(const VectorFields&) = delete;
    VectorFields& operator=(const VectorFields&) = delete;
    VectorFields& operator=(VectorFields&&) = delete;

    void swapFields(VectorFields& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_data;
    std::uint32_t m_size;
    std::uint32_t m_capacity;
};

} // namespace acl_detail
