// Container library: ACL_BufferedScalarVector, a scalar vector with inline slots.
#pragma once

#include <telmur/containers/ScalarVector.h>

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
