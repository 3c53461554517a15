// Container library: ACL_Buffer, a fixed number of scalars in one block that frees itself.
#pragma once

#include <telmur/containers/Growth.h>

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

// ---------------------------------------------------------------------------------------------
// ACL_Buffer<T>: `size` trivially copyable elements in one block of the host allocator, given
// back when the buffer is destroyed, cleared or allocated again. It never grows: it is the
// working array of an index whose size is known before it is filled. An allocation the
// allocator refuses (or whose size overflows) leaves the buffer empty and answers false.
// ---------------------------------------------------------------------------------------------
template <class T> class ACL_Buffer : public acl_detail::ContiguousElements<ACL_Buffer<T>, T> {
    friend class acl_detail::ContiguousElements<ACL_Buffer<T>, T>;
    static_assert(std::is_trivially_copyable_v<T>, "a buffer holds its elements bitwise");

public:
    constexpr ACL_Buffer() noexcept = default;
    ACL_Buffer(const ACL_Buffer&) = delete;
    ACL_Buffer& operator=(const ACL_Buffer&) = delete;
    // Takes the source's block; the source is left empty.
    ACL_Buffer(ACL_Buffer&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)) {}
    ACL_Buffer& operator=(ACL_Buffer&& other) noexcept {
        if (this != &other) {
            clear();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
        }
        return *this;
    }
    ~ACL_Buffer() { acl_detail::releaseSlots(m_data); }

    // Replaces the elements by `count` uninitialised ones (no block for 0); false, and empty,
    // when memory ran out.
    bool allocate(std::uint64_t count) noexcept {
        clear();
        if (count == 0)
            return true;
        m_data = static_cast<T*>(acl_detail::allocateSlots(count, sizeof(T)));
        if (!m_data)
            return false;
        m_size = static_cast<std::size_t>(count);
        return true;
    }
    // Replaces the elements by `count` copies of value; false, and empty, when memory ran out.
    bool assign(std::uint64_t count, const T& value) noexcept {
        if (!allocate(count))
            return false;
        for (std::size_t i = 0; i < m_size; ++i)
            m_data[i] = value;
        return true;
    }
    // Gives the block back: empty.
    void clear() noexcept {
        acl_detail::releaseSlots(m_data);
        m_data = nullptr;
        m_size = 0;
    }

    std::size_t size() const noexcept { return m_size; }
    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }

private:
    T* m_data = nullptr;
    std::size_t m_size = 0;
};
