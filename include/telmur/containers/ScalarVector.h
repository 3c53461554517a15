// Container library: ACL_ScalarVector and ACL_PointerVector, growable arrays of scalars and
// pointers in the host allocator.
#pragma once

#include <telmur/containers/Growth.h>

#include <Halvoran/BaseDLL.h>

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>
#include <utility>

// Every buffer below comes from the host allocator (BaseDLL::FastMalloc, FastRealloc, FastFree).
// Element access does not check its index (callers keep it in range; debug builds assert); the
// operations that move elements (insert, remove, removeFast) ignore an index out of range
// rather than move memory outside the buffer. When the allocator answers null, the operation
// that needed memory leaves the container as it was.

// ---------------------------------------------------------------------------------------------
// ACL_ScalarVector<T>: a growable array of scalars or pointers. Elements are copied bitwise and
// never constructed or destroyed, so a vector of pointers never deletes what it points to.
// Layout: data, 32-bit size, 32-bit capacity (size <= capacity).
// ---------------------------------------------------------------------------------------------
template <class T>
class ACL_ScalarVector : public acl_detail::ContiguousElements<ACL_ScalarVector<T>, T>,
                         protected acl_detail::VectorFields<T> {
    friend class acl_detail::ContiguousElements<ACL_ScalarVector<T>, T>;
    using Fields = acl_detail::VectorFields<T>;
    static_assert(std::is_trivially_copyable_v<T>,
                  "ACL_ScalarVector copies its elements bitwise; use ACL_Vector for objects");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // No buffer, size 0, capacity 0.
    constexpr ACL_ScalarVector() noexcept {}
    // Size 0 and a buffer of n slots (allocated also for n = 0).
    explicit ACL_ScalarVector(unsigned n) noexcept : ACL_ScalarVector() {
        m_data = static_cast<T*>(BaseDLL::FastMalloc(std::size_t(n) * sizeof(T)));
        if (m_data)
            m_capacity = n;
    }
    // Size n, capacity m (at least n); the n elements are left for the caller to fill.
    ACL_ScalarVector(unsigned n, unsigned m) noexcept : ACL_ScalarVector() {
        const unsigned capacity = m < n ? n : m;
        m_data = static_cast<T*>(BaseDLL::FastMalloc(std::size_t(capacity) * sizeof(T)));
        if (m_data) {
            m_size = n;
            m_capacity = capacity;
        }
    }
    // Size and capacity n, holding a copy of the n values.
    ACL_ScalarVector(unsigned n, const T* values) noexcept : ACL_ScalarVector() {
        assignExact(n, values);
    }
    // Size and capacity equal to the list's length, holding its values in order.
    ACL_ScalarVector(std::initializer_list<T> values) noexcept : ACL_ScalarVector() {
        assignExact(static_cast<unsigned>(values.size()), values.begin());
    }
    // A buffer of exactly the source's size (no buffer when the source is empty).
    ACL_ScalarVector(const ACL_ScalarVector& other) noexcept : ACL_ScalarVector() {
        assignExact(other.m_size, other.m_data);
    }
    // Takes the source's buffer; the source is left with no buffer.
    ACL_ScalarVector(ACL_ScalarVector&& other) noexcept : Fields(std::move(other)) {}
    ~ACL_ScalarVector() { BaseDLL::FastFree(m_data); }

    // Copies the source's elements; the buffer grows to the source's size if smaller, never
    // shrinks.
    ACL_ScalarVector& operator=(const ACL_ScalarVector& other) noexcept {
        if (this == &other)
            return *this;
        if (m_capacity < other.m_size && !setBufferSize(other.m_size))
            return *this;
        if (other.m_size)
            std::memcpy(m_data, other.m_data, std::size_t(other.m_size) * sizeof(T));
        m_size = other.m_size;
        return *this;
    }
    // Exchanges the two buffers; the source releases the target's former buffer later.
    ACL_ScalarVector& operator=(ACL_ScalarVector&& other) noexcept {
        swapFields(other);
        return *this;
    }

    // Equal sizes and equal elements (compared from the last down); two empty vectors are equal.
    bool operator==(const ACL_ScalarVector& other) const {
        if (m_size != other.m_size)
            return false;
        for (std::uint32_t i = m_size; i > 0; --i)
            if (!(m_data[i - 1] == other.m_data[i - 1]))
                return false;
        return true;
    }
    bool operator!=(const ACL_ScalarVector& other) const { return !(*this == other); }

    int size() const noexcept { return static_cast<int>(m_size); }
    unsigned capacity() const noexcept { return m_capacity; }
    // The element at size - 1 (the vector must not be empty).
    T& last() noexcept { return at(m_size - 1); }
    const T& last() const noexcept { return at(m_size - 1); }
    T& operator[](std::int64_t i) noexcept { return at(i); }
    const T& operator[](std::int64_t i) const noexcept { return at(i); }
    T& operator[](std::uint64_t i) noexcept { return at(i); }
    const T& operator[](std::uint64_t i) const noexcept { return at(i); }
    T& operator[](std::uint32_t i) noexcept { return at(i); }
    const T& operator[](std::uint32_t i) const noexcept { return at(i); }
    T& operator[](std::int32_t i) noexcept { return at(i); }
    const T& operator[](std::int32_t i) const noexcept { return at(i); }

    // Index of the first element equal to x, or -1 when there is none.
    int find(T x) const {
        for (std::uint32_t i = 0; i < m_size; ++i)
            if (m_data[i] == x)
                return static_cast<int>(i);
        return -1;
    }
    // The buffer plus the vector itself, in bytes.
    std::size_t memUsage() const noexcept { return allocUsage() + sizeof(*this); }
    // The buffer, in bytes.
    std::size_t allocUsage() const noexcept { return std::size_t(m_capacity) * sizeof(T); }

    // Appends x, growing a full buffer by capacity + 4 + capacity / 4 (4, 9, 15, 22, 31, ...).
    void push_back(T x) noexcept {
        if (T* slot = push_back_allocate())
            *slot = x;
    }
    // Appends an uninitialised slot and returns it; null when the buffer could not grow.
    T* push_back_allocate() noexcept {
        if (m_size == m_capacity && !enlargeBuffer())
            return nullptr;
        return m_data + m_size++;
    }
    // Appends x unless an equal element is already held (searched from the last down).
    void push_unique(T x) noexcept {
        for (std::uint32_t i = m_size; i > 0; --i)
            if (m_data[i - 1] == x)
                return;
        push_back(x);
    }
    // Makes x the only element; a vector without slots first gets a buffer of 4.
    void push_1st(T x) noexcept {
        if (m_capacity == 0 && !setBufferSize(4))
            return;
        m_data[0] = x;
        m_size = 1;
    }
    // Inserts x at index i (0 to size), moving the later elements up.
    void insert(T x, unsigned i) noexcept {
        assert(i <= m_size);
        if (i > m_size || (m_size == m_capacity && !enlargeBuffer()))
            return;
        std::memmove(m_data + i + 1, m_data + i, std::size_t(m_size - i) * sizeof(T));
        m_data[i] = x;
        ++m_size;
    }
    // Appends all of other's elements; a buffer too small grows to exactly the sum.
    void addAll(const ACL_ScalarVector& other) noexcept {
        const std::uint32_t n = other.m_size;
        if (n == 0)
            return;
        const std::uint64_t needed = std::uint64_t(m_size) + n;
        if (needed > UINT32_MAX)
            return;
        if (m_capacity < needed && !setBufferSize(static_cast<unsigned>(needed)))
            return;
        // After a reallocation other.m_data is re-read, which matters when other is *this.
        std::memcpy(m_data + m_size, other.m_data, std::size_t(n) * sizeof(T));
        m_size = static_cast<std::uint32_t>(needed);
    }

    // Drops the last element.
    void removeLast() noexcept {
        assert(m_size > 0);
        if (m_size > 0)
            --m_size;
    }
    // Drops the last element and returns it (it stays in the buffer until overwritten).
    T& pop_back() noexcept {
        assert(m_size > 0);
        return m_data[--m_size];
    }
    // Removes the element at a slot, keeping the order of the others.
    void remove(T* position) noexcept { remove(static_cast<int>(position - m_data)); }
    void remove(int i) noexcept {
        assert(inRange(i));
        if (!inRange(i))
            return;
        std::memmove(m_data + i, m_data + i + 1, std::size_t(m_size - i - 1) * sizeof(T));
        --m_size;
    }
    // Removes the element at a slot by moving the last element into it.
    void removeFast(T* position) noexcept { removeFast(static_cast<int>(position - m_data)); }
    void removeFast(int i) noexcept {
        assert(inRange(i));
        if (!inRange(i))
            return;
        --m_size;
        m_data[i] = m_data[m_size];
    }
    // As remove(i), then gives back the buffer when at most half of it is in use.
    void removeSlow(unsigned i) noexcept {
        remove(static_cast<int>(i));
        shrinkToSizeIfHalfEmpty();
    }
    // Removes the first element equal to x, keeping order; nothing when absent.
    void removeElement(T x) noexcept {
        const int i = find(x);
        if (i >= 0)
            remove(i);
    }
    // Replaces the first element equal to x by the last element; nothing when absent.
    void removeElementFast(T x) noexcept {
        const int i = find(x);
        if (i >= 0)
            removeFast(i);
    }
    // As removeElement(x), then gives back the buffer when at most half of it is in use.
    void removeElementSlow(T x) noexcept {
        removeElement(x);
        shrinkToSizeIfHalfEmpty();
    }
    // Size 0; the buffer stays.
    void removeAll() noexcept { m_size = 0; }
    // Frees the buffer: no buffer, size 0, capacity 0.
    void removeAllFreeBuf() noexcept {
        BaseDLL::FastFree(m_data);
        m_data = nullptr;
        m_size = 0;
        m_capacity = 0;
    }

    // Moves the last element equal to x to index 0, shifting those before it up; nothing when
    // absent.
    void moveElementToFront(T x) noexcept {
        const int j = findLast(x);
        if (j < 0)
            return;
        const T value = m_data[j];
        std::memmove(m_data + 1, m_data, std::size_t(j) * sizeof(T));
        m_data[0] = value;
    }
    // Moves the last element equal to x to the end, keeping the order of the others.
    void moveElementToBack(T x) noexcept {
        const int j = findLast(x);
        if (j < 0)
            return;
        const T value = m_data[j];
        std::memmove(m_data + j, m_data + j + 1, std::size_t(m_size - j - 1) * sizeof(T));
        m_data[m_size - 1] = value;
    }
    // An introsort (std::sort); cmp(const T*, const T*) answers <0, 0 or >0. Not stable.
    template <class Cmp> void sort(Cmp cmp) {
        if (m_size > 1)
            std::sort(m_data, m_data + m_size,
                      [&](const T& a, const T& b) { return cmp(&a, &b) < 0; });
    }
    // Insertion sort keeping equal elements in their order; cmp as for sort.
    template <class Cmp> void stable_sort(Cmp cmp) {
        for (std::uint32_t i = 1; i < m_size; ++i) {
            const T value = m_data[i];
            std::uint32_t j = i;
            while (j > 0 && cmp(&value, &m_data[j - 1]) < 0)
                --j;
            if (j < i) {
                std::memmove(m_data + j + 1, m_data + j, std::size_t(i - j) * sizeof(T));
                m_data[j] = value;
            }
        }
    }

    // Grows the buffer to n slots if it is smaller.
    void reserve(unsigned n) noexcept {
        if (n > m_capacity)
            setBufferSize(n);
    }
    // Size n; new slots (from the old size on) are set to x, the buffer grows to n if needed.
    void resize(unsigned n, T x) noexcept {
        if (n > m_size) {
            if (n > m_capacity && !setBufferSize(n))
                return;
            for (std::uint32_t i = m_size; i < n; ++i)
                m_data[i] = x;
        }
        m_size = n;
    }
    // Size and capacity n: the buffer is reallocated to exactly n slots (new ones uninitialised).
    void resize(unsigned n) noexcept {
        if (setBufferSize(n) || n <= m_capacity)
            m_size = n;
    }
    // Size n; the buffer grows to n only when it is smaller (new slots uninitialised).
    void resizeFast(unsigned n) noexcept {
        if (n > m_capacity && !setBufferSize(n))
            return;
        m_size = n;
    }
    // Size n, nothing else; meant for n <= size (a larger n than the capacity is ignored).
    void resizeShrinkFast(unsigned n) noexcept {
        assert(n <= m_size);
        if (n <= m_capacity)
            m_size = n;
    }

protected:
    // Leaves every field untouched, for derived classes that set them themselves.
    ACL_ScalarVector(void*, void*) noexcept : Fields(typename Fields::LeaveUnset{}) {}

    // One step of the growth rule; false when the allocator fails.
    bool enlargeBuffer() noexcept {
        const std::uint32_t grown = acl_detail::grownCapacity(m_capacity, 4, 4);
        return grown != 0 && setBufferSize(grown);
    }
    // Reallocates the buffer to n slots (freeing it for n = 0); a size above n drops to n.
    bool setBufferSize(unsigned n) noexcept {
        if (n == 0) {
            removeAllFreeBuf();
            return true;
        }
        void* grown = acl_detail::reallocSlots(m_data, n, sizeof(T));
        if (!grown)
            return false;
        m_data = static_cast<T*>(grown);
        m_capacity = n;
        if (m_size > n)
            m_size = n;
        return true;
    }
    // The shrink rule of the *Slow removals: capacity / 2 >= size gives capacity = size.
    void shrinkToSizeIfHalfEmpty() noexcept {
        if (m_capacity / 2 >= m_size)
            setBufferSize(m_size);
    }
    using Fields::m_capacity;
    using Fields::m_data;
    using Fields::m_size;
    using Fields::swapFields;

private:
    template <class I> bool inRange(I i) const noexcept {
        if constexpr (std::is_signed_v<I>)
            if (i < 0)
                return false;
        return std::uint64_t(i) < m_size;
    }
    template <class I> T& at(I i) noexcept {
        assert(inRange(i));
        return m_data[i];
    }
    template <class I> const T& at(I i) const noexcept {
        assert(inRange(i));
        return m_data[i];
    }
    int findLast(T x) const {
        for (std::uint32_t i = m_size; i > 0; --i)
            if (m_data[i - 1] == x)
                return static_cast<int>(i - 1);
        return -1;
    }
    // A buffer of exactly n slots holding the n values (nothing for n = 0).
    void assignExact(unsigned n, const T* values) noexcept {
        if (n == 0)
            return;
        m_data = static_cast<T*>(BaseDLL::FastMalloc(std::size_t(n) * sizeof(T)));
        if (!m_data)
            return;
        std::memcpy(m_data, values, std::size_t(n) * sizeof(T));
        m_size = m_capacity = n;
    }
};

// ACL_PointerVector<T>: the same vector holding T*; it owns the buffer, never the objects.
template <class T> class ACL_PointerVector : public ACL_ScalarVector<T*> {
public:
    using ACL_ScalarVector<T*>::ACL_ScalarVector;
    constexpr ACL_PointerVector() noexcept : ACL_ScalarVector<T*>() {}
};
