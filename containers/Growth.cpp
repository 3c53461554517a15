// The growth arithmetic and the blocks of the containers: one copy for every element type.
#include <telmur/containers/Growth.h>

#include <Halvoran/BaseDLL.h>

namespace acl_detail {

// Adds in 64 bits so the sum cannot wrap, and returns 0 when it exceeds 32 bits. With capacity 16,
// add 1 and div 2 the result is 25; div must not be zero.
std::uint32_t grownCapacity(std::uint32_t capacity, std::uint32_t add, std::uint32_t div) noexcept {
    const std::uint64_t grown = std::uint64_t(capacity) + add + capacity / div;
    return grown > UINT32_MAX ? 0 : static_cast<std::uint32_t>(grown);
}

void* reallocSlots(void* data, std::uint32_t count, std::size_t size) noexcept {
    // Dividing first keeps the byte count from wrapping to a small block; on this return data is
    // untouched and still the caller's.
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return BaseDLL::FastRealloc(data, std::size_t(count) * size);
}

void* allocateSlots(std::uint64_t count, std::size_t size) noexcept {
    if (size != 0 && count > SIZE_MAX / size)
        return nullptr;
    return BaseDLL::FastMalloc(static_cast<std::size_t>(count) * size);
}

void releaseSlots(void* data) noexcept {
    BaseDLL::FastFree(data);
}

} // namespace acl_detail
