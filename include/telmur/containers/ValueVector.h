// Container library: ACL_Vector and ACL_StringVector, vectors of objects held by value.
#pragma once

#include <telmur/Module.h>
#include <telmur/containers/Growth.h>

#include <Halvoran/BaseDLL.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// ---------------------------------------------------------------------------------------------
// Vectors of objects held by value. The elements are copy-constructed into their slots and
// destroyed from the last to the first; a reallocation moves them with their bytes, so an
// element type must not point into itself (strings, wrappers and vectors do not).
// ---------------------------------------------------------------------------------------------
template <class T, std::uint32_t GrowAdd, std::uint32_t GrowDiv>
class ACL_ValueVectorBase
    : public acl_detail::ContiguousElements<ACL_ValueVectorBase<T, GrowAdd, GrowDiv>, T>,
      protected acl_detail::VectorFields<T> {
    friend class acl_detail::ContiguousElements<ACL_ValueVectorBase, T>;
    using Fields = acl_detail::VectorFields<T>;

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    constexpr ACL_ValueVectorBase() noexcept {}
    // Copies every element into a buffer of exactly the source's size.
    ACL_ValueVectorBase(const ACL_ValueVectorBase& other) : ACL_ValueVectorBase() {
        if (other.m_size == 0)
            return;
        m_data = static_cast<T*>(BaseDLL::FastMalloc(std::size_t(other.m_size) * sizeof(T)));
        if (!m_data)
            return;
        m_capacity = other.m_size;
        for (const T& element : other)
            ::new (static_cast<void*>(m_data + m_size++)) T(element);
    }
    // Takes the source's buffer; the source is left empty.
    ACL_ValueVectorBase(ACL_ValueVectorBase&& other) noexcept : Fields(std::move(other)) {}
    // Destroys the elements from the last to the first, then frees the buffer.
    ~ACL_ValueVectorBase() { removeAllFreeBuf(); }

    // Replaces the elements by copies of the source's; unchanged when memory runs out.
    ACL_ValueVectorBase& operator=(const ACL_ValueVectorBase& other) {
        if (this != &other) {
            ACL_ValueVectorBase copy(other);
            if (copy.m_size == other.m_size)
                swapFields(copy);
        }
        return *this;
    }
    // Exchanges the two buffers.
    ACL_ValueVectorBase& operator=(ACL_ValueVectorBase&& other) noexcept {
        swapFields(other);
        return *this;
    }

    int size() const noexcept { return static_cast<int>(m_size); }
    unsigned capacity() const noexcept { return m_capacity; }
    // The element at size - 1 (the vector must not be empty).
    T& last() noexcept { return (*this)[m_size - 1]; }
    const T& last() const noexcept { return (*this)[m_size - 1]; }
    // Index of the first element equal to x, or -1.
    int find(const T& x) const {
        for (std::uint32_t i = 0; i < m_size; ++i)
            if (m_data[i] == x)
                return static_cast<int>(i);
        return -1;
    }
    bool contains(const T& x) const { return find(x) >= 0; }

    // Appends a copy of x (which may be an element of this vector), growing a full buffer.
    void push_back(const T& x) {
        const T* source = &x;
        if (m_size == m_capacity) {
            const auto at = reinterpret_cast<std::uintptr_t>(source);
            const auto first = reinterpret_cast<std::uintptr_t>(m_data);
            const bool inside = m_size > 0 && at >= first && at < first + m_size * sizeof(T);
            const std::size_t index = inside ? (at - first) / sizeof(T) : 0;
            if (!enlargeBuffer())
                return;
            if (inside)
                source = m_data + index;
        }
        ::new (static_cast<void*>(m_data + m_size)) T(*source);
        ++m_size;
    }
    // Constructs an element at the end from args; null when the buffer could not grow.
    template <class... Args> T* emplace_back(Args&&... args) {
        if (m_size < m_capacity)
            return ::new (static_cast<void*>(m_data + m_size++)) T(std::forward<Args>(args)...);
        // The arguments may refer to elements that the reallocation moves.
        T element(std::forward<Args>(args)...);
        if (!enlargeBuffer())
            return nullptr;
        return ::new (static_cast<void*>(m_data + m_size++)) T(std::move(element));
    }
    // Destroys the last element.
    void removeLast() noexcept {
        assert(m_size > 0);
        if (m_size > 0)
            m_data[--m_size].~T();
    }
    // Destroys the element at i and moves the later ones down, keeping order.
    void remove(int i) noexcept {
        assert(i >= 0 && std::uint32_t(i) < m_size);
        if (i < 0 || std::uint32_t(i) >= m_size)
            return;
        m_data[i].~T();
        std::memmove(static_cast<void*>(m_data + i), static_cast<const void*>(m_data + i + 1),
                     std::size_t(m_size - i - 1) * sizeof(T));
        --m_size;
    }
    // Destroys every element from the last to the first; the buffer stays.
    void removeAll() noexcept {
        while (m_size > 0)
            m_data[--m_size].~T();
    }
    // Destroys every element and frees the buffer.
    void removeAllFreeBuf() noexcept {
        removeAll();
        BaseDLL::FastFree(m_data);
        m_data = nullptr;
        m_capacity = 0;
    }
    // Grows the buffer to n slots if it is smaller.
    void reserve(unsigned n) noexcept {
        if (n > m_capacity)
            setBufferSize(n);
    }

protected:
    // One growth step: capacity + GrowAdd + capacity / GrowDiv.
    bool enlargeBuffer() noexcept {
        const std::uint32_t grown = acl_detail::grownCapacity(m_capacity, GrowAdd, GrowDiv);
        return grown != 0 && setBufferSize(grown);
    }
    bool setBufferSize(std::uint32_t n) noexcept {
        void* grown = acl_detail::reallocSlots(m_data, n, sizeof(T));
        if (!grown)
            return false;
        m_data = static_cast<T*>(grown);
        m_capacity = n;
        return true;
    }
    using Fields::m_capacity;
    using Fields::m_data;
    using Fields::m_size;
    using Fields::swapFields;
};

// ACL_Vector<T>: objects by value; a full buffer grows to capacity + 2 + capacity / 4
// (2, 4, 7, 10, 14, ...). The vector owns its elements.
template <class T> class ACL_Vector : public ACL_ValueVectorBase<T, 2, 4> {
public:
    constexpr ACL_Vector() noexcept = default;
};

// ACL_StringVector: shared strings; appending shares the block (count + 1), a full buffer grows
// to capacity + 4 + capacity / 8 (4, 8, 13, 18, 24, ...). removeAll releases the strings from
// the last to the first and keeps the buffer.
class ACL_StringVector : public ACL_ValueVectorBase<ACL_String, 4, 8> {
public:
    constexpr ACL_StringVector() noexcept = default;
};
