// Container library: the host class library's vectors and hash tables, compiled into the loader.
#pragma once

#include <telmur/Module.h>

#include <Halvoran/BaseDLL.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

// Every buffer below comes from the host allocator (BaseDLL::FastMalloc, FastRealloc, FastFree).
// Element access does not check its index (callers keep it in range; debug builds assert); the
// operations that move elements (insert, remove, removeFast) ignore an index out of range
// rather than move memory outside the buffer. When the allocator answers null, the operation
// that needed memory leaves the container as it was.

namespace acl_detail {

// Capacity after one growth step: capacity + add + capacity / div, or 0 when it would overflow.
constexpr std::uint32_t grownCapacity(std::uint32_t capacity, std::uint32_t add,
                                      std::uint32_t div) noexcept {
    const std::uint64_t grown = std::uint64_t(capacity) + add + capacity / div;
    return grown > UINT32_MAX ? 0 : static_cast<std::uint32_t>(grown);
}

// Reallocates a buffer to `count` slots of `size` bytes; null when the allocator fails.
inline void* reallocSlots(void* data, std::uint32_t count, std::size_t size) noexcept {
    return BaseDLL::FastRealloc(data, std::size_t(count) * size);
}

} // namespace acl_detail

// ---------------------------------------------------------------------------------------------
// ACL_ScalarVector<T>: a growable array of scalars or pointers. Elements are copied bitwise and
// never constructed or destroyed, so a vector of pointers never deletes what it points to.
// Layout: data, 32-bit size, 32-bit capacity (size <= capacity).
// ---------------------------------------------------------------------------------------------
template <class T> class ACL_ScalarVector {
    static_assert(std::is_trivially_copyable_v<T>,
                  "ACL_ScalarVector copies its elements bitwise; use ACL_Vector for objects");

public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    // No buffer, size 0, capacity 0.
    constexpr ACL_ScalarVector() noexcept : m_data(nullptr), m_size(0), m_capacity(0) {}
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
    ACL_ScalarVector(ACL_ScalarVector&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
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
    bool isEmpty() const noexcept { return m_size == 0; }
    T* begin() noexcept { return m_data; }
    const T* begin() const noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* end() const noexcept { return m_data + m_size; }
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
    // The C library's quicksort; cmp(const T*, const T*) answers <0, 0 or >0. Not stable.
    template <class Cmp> void sort(Cmp cmp) {
        if (m_size > 1)
            qsort_r(m_data, m_size, sizeof(T), &compareThrough<Cmp>, &cmp);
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
    ACL_ScalarVector(void*, void*) noexcept {}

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
    void swapFields(ACL_ScalarVector& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_data;
    std::uint32_t m_size;
    std::uint32_t m_capacity;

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
    template <class Cmp> static int compareThrough(const void* a, const void* b, void* cmp) {
        return (*static_cast<Cmp*>(cmp))(static_cast<const T*>(a), static_cast<const T*>(b));
    }
};

// ACL_PointerVector<T>: the same vector holding T*; it owns the buffer, never the objects.
template <class T> class ACL_PointerVector : public ACL_ScalarVector<T*> {
public:
    using ACL_ScalarVector<T*>::ACL_ScalarVector;
    constexpr ACL_PointerVector() noexcept : ACL_ScalarVector<T*>() {}
};

// ---------------------------------------------------------------------------------------------
// ACL_BufferedScalarVector<T, N>: a scalar vector with N inline slots after its three fields.
// Inline use is marked by capacity 0 with data at the inline slots; the first append beyond
// them moves to a heap buffer of 2 * N slots (2 for N = 1), which then grows by the growth rule.
// Operations that could free or reallocate the inline slots are not offered.
// ---------------------------------------------------------------------------------------------
template <class T, unsigned N> class ACL_BufferedScalarVector : private ACL_ScalarVector<T> {
    static_assert(N > 0, "a buffered vector needs at least one inline slot");
    using Base = ACL_ScalarVector<T>;

public:
    using typename Base::const_iterator;
    using typename Base::iterator;
    using typename Base::value_type;

    // Empty, using the inline slots.
    ACL_BufferedScalarVector() noexcept : Base(nullptr, nullptr) { useInline(); }
    // Inline when the source fits, else a heap buffer of exactly the source's size.
    ACL_BufferedScalarVector(const ACL_BufferedScalarVector& other) noexcept
        : Base(nullptr, nullptr) {
        useInline();
        addAll(other);
    }
    // Takes the source's heap buffer, or copies its inline elements; the source is left empty.
    ACL_BufferedScalarVector(ACL_BufferedScalarVector&& other) noexcept : Base(nullptr, nullptr) {
        useInline();
        takeFrom(other);
    }
    ~ACL_BufferedScalarVector() { releaseHeap(); }

    // Copies the source's elements; unchanged when memory runs out.
    ACL_BufferedScalarVector& operator=(const ACL_BufferedScalarVector& other) noexcept {
        if (this == &other)
            return *this;
        const std::uint32_t oldSize = this->m_size;
        this->m_size = 0;
        if (!makeRoomForExactly(other.m_size)) {
            this->m_size = oldSize;
            return *this;
        }
        appendFrom(other);
        return *this;
    }
    ACL_BufferedScalarVector& operator=(ACL_BufferedScalarVector&& other) noexcept {
        if (this != &other) {
            releaseHeap();
            takeFrom(other);
        }
        return *this;
    }
    bool operator==(const ACL_BufferedScalarVector& other) const {
        return static_cast<const Base&>(*this) == static_cast<const Base&>(other);
    }
    bool operator!=(const ACL_BufferedScalarVector& other) const { return !(*this == other); }

    using Base::begin;
    using Base::end;
    using Base::find;
    using Base::isEmpty;
    using Base::last;
    using Base::moveElementToBack;
    using Base::moveElementToFront;
    using Base::pop_back;
    using Base::remove;
    using Base::removeAll;
    using Base::removeElement;
    using Base::removeElementFast;
    using Base::removeFast;
    using Base::removeLast;
    using Base::resizeShrinkFast;
    using Base::size;
    using Base::sort;
    using Base::stable_sort;
    using Base::operator[];

    // The heap buffer's capacity; 0 while the inline slots are in use.
    unsigned capacity() const noexcept { return this->m_capacity; }
    // True while the elements live in the inline slots.
    bool usesInlineBuffer() const noexcept { return this->m_data == m_inline; }

    // Appends x: inline while there is room, then in the heap buffer.
    void push_back(T x) noexcept {
        if (makeRoomFor(1))
            this->m_data[this->m_size++] = x;
    }
    // Appends x unless an equal element is already held.
    void push_unique(T x) noexcept {
        for (std::uint32_t i = this->m_size; i > 0; --i)
            if (this->m_data[i - 1] == x)
                return;
        push_back(x);
    }
    // Inserts x at index i (0 to size), moving the later elements up.
    void insert(T x, unsigned i) noexcept {
        assert(i <= this->m_size);
        if (i > this->m_size || !makeRoomFor(1))
            return;
        T* data = this->m_data;
        std::memmove(data + i + 1, data + i, std::size_t(this->m_size - i) * sizeof(T));
        data[i] = x;
        ++this->m_size;
    }
    // Appends all elements of a vector (a too small buffer grows to exactly the sum).
    void addAll(const ACL_ScalarVector<T>& other) noexcept { appendAll(other); }
    void addAll(const ACL_BufferedScalarVector& other) noexcept { appendAll(other); }
    // Makes room for n elements in all.
    void reserve(unsigned n) noexcept {
        if (n > slotCount())
            moveToHeap(n);
    }
    // Frees the heap buffer and returns to the inline slots, empty.
    void removeAllFreeBuf() noexcept {
        releaseHeap();
        useInline();
    }

private:
    void useInline() noexcept {
        this->m_data = m_inline;
        this->m_size = 0;
        this->m_capacity = 0;
    }
    void releaseHeap() noexcept {
        if (!usesInlineBuffer())
            BaseDLL::FastFree(this->m_data);
        this->m_data = nullptr;
    }
    std::uint32_t slotCount() const noexcept { return usesInlineBuffer() ? N : this->m_capacity; }
    // Moves the elements into a heap buffer of n slots (or reallocates the heap buffer).
    bool moveToHeap(std::uint32_t n) noexcept {
        if (!usesInlineBuffer())
            return this->setBufferSize(n);
        T* heap = static_cast<T*>(BaseDLL::FastMalloc(std::size_t(n) * sizeof(T)));
        if (!heap)
            return false;
        std::memcpy(heap, m_inline, std::size_t(this->m_size) * sizeof(T));
        this->m_data = heap;
        this->m_capacity = n;
        return true;
    }
    // Room for one more element: the inline slots, then 2 * N heap slots, then the growth rule.
    bool makeRoomFor(std::uint32_t extra) noexcept {
        const std::uint64_t needed = std::uint64_t(this->m_size) + extra;
        if (needed <= slotCount())
            return true;
        if (usesInlineBuffer())
            return moveToHeap(needed <= 2 * N ? 2 * N : static_cast<std::uint32_t>(needed));
        return this->enlargeBuffer();
    }
    template <class Vector> void appendAll(const Vector& other) noexcept {
        if (makeRoomForExactly(static_cast<std::uint32_t>(other.size())))
            appendFrom(other);
    }
    // Copies other's elements after the last one; the room must be there. other.begin() is read
    // only now because growing may have moved it (when other is *this).
    template <class Vector> void appendFrom(const Vector& other) noexcept {
        const std::uint32_t n = static_cast<std::uint32_t>(other.size());
        if (n == 0)
            return;
        std::memmove(this->m_data + this->m_size, other.begin(), std::size_t(n) * sizeof(T));
        this->m_size += n;
    }
    bool makeRoomForExactly(std::uint32_t extra) noexcept {
        const std::uint64_t needed = std::uint64_t(this->m_size) + extra;
        if (needed <= slotCount())
            return true;
        return needed <= UINT32_MAX && moveToHeap(static_cast<std::uint32_t>(needed));
    }
    void takeFrom(ACL_BufferedScalarVector& other) noexcept {
        if (other.usesInlineBuffer()) {
            useInline();
            std::memcpy(m_inline, other.m_inline, std::size_t(other.m_size) * sizeof(T));
            this->m_size = other.m_size;
        } else {
            this->m_data = other.m_data;
            this->m_size = other.m_size;
            this->m_capacity = other.m_capacity;
        }
        other.useInline();
    }

    T m_inline[N];
};

// ---------------------------------------------------------------------------------------------
// Vectors of objects held by value. The elements are copy-constructed into their slots and
// destroyed from the last to the first; a reallocation moves them with their bytes, so an
// element type must not point into itself (strings, wrappers and vectors do not).
// ---------------------------------------------------------------------------------------------
template <class T, std::uint32_t GrowAdd, std::uint32_t GrowDiv> class ACL_ValueVectorBase {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    constexpr ACL_ValueVectorBase() noexcept : m_data(nullptr), m_size(0), m_capacity(0) {}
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
    ACL_ValueVectorBase(ACL_ValueVectorBase&& other) noexcept
        : m_data(other.m_data), m_size(other.m_size), m_capacity(other.m_capacity) {
        other.m_data = nullptr;
        other.m_size = 0;
        other.m_capacity = 0;
    }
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
    bool isEmpty() const noexcept { return m_size == 0; }
    T* begin() noexcept { return m_data; }
    const T* begin() const noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* end() const noexcept { return m_data + m_size; }
    T& operator[](std::size_t i) noexcept {
        assert(i < m_size);
        return m_data[i];
    }
    const T& operator[](std::size_t i) const noexcept {
        assert(i < m_size);
        return m_data[i];
    }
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
    void swapFields(ACL_ValueVectorBase& other) noexcept {
        std::swap(m_data, other.m_data);
        std::swap(m_size, other.m_size);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_data;
    std::uint32_t m_size;
    std::uint32_t m_capacity;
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

// ---------------------------------------------------------------------------------------------
// Hash tables with a fixed number of buckets B. A Hash type gives `hash(key)` (the bucket is
// hash mod B) and `equal(a, b)`. Each bucket is a scalar vector; insertion appends to the end
// of its bucket and lookup answers the first entry of the bucket whose key is equal.
// ---------------------------------------------------------------------------------------------

// Pointer keys: hashed by the low 32 bits of the address, equal by address.
struct Ptr_Hash {
    template <class P> static unsigned hash(P* key) noexcept {
        return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(key));
    }
    template <class P> static bool equal(P* a, P* b) noexcept { return a == b; }
};

// String keys compared and hashed without regard to letter case (the name cache).
struct ACL_StringNoCase_Hash {
    static unsigned hash(const ACL_String& key) noexcept { return ACL_String::hashIgnoreCase(key); }
    static bool equal(const ACL_String& a, const ACL_String& b) noexcept {
        return ACL_String::equalsIgnoreCase(a, b);
    }
};

template <class K, class V> struct ACL_HashEntry {
    K key;
    V value;
};

// With FixedAddresses = false the entries are stored in the buckets themselves and move when a
// bucket grows (K and V must be trivially copyable; a handed-out value pointer lasts until the
// next insertion or removal). With FixedAddresses = true every entry is allocated on its own
// and the buckets hold pointers to them, so a value stays at its address until it is removed
// or the table is destroyed; K and V may then be any copyable types (strings).
template <class K, class V, class Hash, unsigned B, bool FixedAddresses = false>
class ACL_HashTable {
    static_assert(B > 0, "a hash table needs at least one bucket");

public:
    using Entry = ACL_HashEntry<K, V>;
    using Slot = std::conditional_t<FixedAddresses, Entry*, Entry>;
    using Bucket = ACL_ScalarVector<Slot>;

    // All buckets empty, without buffers (usable as a constant-initialised static).
    constexpr ACL_HashTable() noexcept = default;
    ACL_HashTable(const ACL_HashTable&) = delete;
    ACL_HashTable& operator=(const ACL_HashTable&) = delete;
    // Destroys every entry and frees every bucket buffer.
    ~ACL_HashTable() { removeAll(); }

    static constexpr unsigned bucketCount() noexcept { return B; }
    // The bucket of a key: hash(key) mod B.
    static unsigned bucketOf(const K& key) noexcept { return Hash::hash(key) % B; }
    const Bucket& bucket(unsigned i) const noexcept { return m_buckets[i]; }
    static const Entry& entryOf(const Slot& slot) noexcept {
        if constexpr (FixedAddresses)
            return *slot;
        else
            return slot;
    }

    // Appends (key, value) to the end of its bucket, without looking for an equal key; answers
    // the stored value, or null when memory ran out (the table is then unchanged).
    V* insert(const K& key, const V& value) {
        Bucket& b = m_buckets[bucketOf(key)];
        if constexpr (FixedAddresses) {
            void* memory = BaseDLL::FastMalloc(sizeof(Entry));
            if (!memory)
                return nullptr;
            Entry* entry = ::new (memory) Entry{key, value};
            Entry** slot = b.push_back_allocate();
            if (!slot) {
                destroyEntry(entry);
                return nullptr;
            }
            *slot = entry;
            return &entry->value;
        } else {
            Entry* slot = b.push_back_allocate();
            if (!slot)
                return nullptr;
            *slot = Entry{key, value};
            return &slot->value;
        }
    }
    // The value of the first entry of the key's bucket whose key is equal, or null.
    V* lookup(const K& key) noexcept {
        Bucket& b = m_buckets[bucketOf(key)];
        for (Slot& slot : b)
            if (Hash::equal(entryOf(slot).key, key))
                return &mutableEntry(slot).value;
        return nullptr;
    }
    const V* lookup(const K& key) const noexcept {
        return const_cast<ACL_HashTable*>(this)->lookup(key);
    }
    // Removes the first entry with this key and value; the others keep their order.
    bool remove(const K& key, const V& value) noexcept {
        return removeFirst(key, [&](const Entry& e) { return e.value == value; });
    }
    // Removes the first entry with this key; the others keep their order.
    bool remove(const K& key) noexcept {
        return removeFirst(key, [](const Entry&) { return true; });
    }
    // Number of entries (sums the buckets).
    unsigned count() const noexcept {
        unsigned n = 0;
        for (const Bucket& b : m_buckets)
            n += static_cast<unsigned>(b.size());
        return n;
    }
    bool isEmpty() const noexcept { return count() == 0; }
    // Calls f(key, value) for every entry: bucket 0 to B - 1, each bucket from its first entry.
    // Entries added or removed by f may be seen or skipped, but never read out of bounds.
    template <class F> void forEach(F&& f) {
        for (unsigned i = 0; i < B; ++i)
            for (int j = 0; j < m_buckets[i].size(); ++j) {
                Entry& e = mutableEntry(m_buckets[i][j]);
                f(static_cast<const K&>(e.key), e.value);
            }
    }
    template <class F> void forEach(F&& f) const {
        for (unsigned i = 0; i < B; ++i)
            for (int j = 0; j < m_buckets[i].size(); ++j) {
                const Entry& e = entryOf(m_buckets[i][j]);
                f(e.key, e.value);
            }
    }
    // Destroys every entry and frees every bucket buffer.
    void removeAll() noexcept {
        for (Bucket& b : m_buckets) {
            if constexpr (FixedAddresses)
                for (Entry* entry : b)
                    destroyEntry(entry);
            b.removeAllFreeBuf();
        }
    }

private:
    static Entry& mutableEntry(Slot& slot) noexcept { return const_cast<Entry&>(entryOf(slot)); }
    static void destroyEntry(Entry* entry) noexcept {
        entry->~Entry();
        BaseDLL::FastFree(entry);
    }
    // Removes the first entry of key's bucket with an equal key that also passes `also`; a
    // bucket left empty gives its buffer back.
    template <class Also> bool removeFirst(const K& key, Also also) noexcept {
        Bucket& b = m_buckets[bucketOf(key)];
        for (int j = 0; j < b.size(); ++j) {
            const Entry& e = entryOf(b[j]);
            if (Hash::equal(e.key, key) && also(e)) {
                if constexpr (FixedAddresses)
                    destroyEntry(b[j]);
                b.remove(j);
                if (b.isEmpty())
                    b.removeAllFreeBuf();
                return true;
            }
        }
        return false;
    }

    Bucket m_buckets[B];
};

// The name cache's table: entries at fixed addresses.
template <class K, class V, class Hash, unsigned B>
using ACL_StableHashTable = ACL_HashTable<K, V, Hash, B, true>;

// ---------------------------------------------------------------------------------------------
// The exported instantiation: the vector of JT application references that
// TELMUR_ApplicationRefPath is built on. Compiled once in the loader (containers/).
// ---------------------------------------------------------------------------------------------
class TELMURWrapper_ApplicationRef;
extern template class ACL_ScalarVector<const TELMURWrapper_ApplicationRef*>;
extern template class ACL_PointerVector<const TELMURWrapper_ApplicationRef>;
