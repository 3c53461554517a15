// Container library: the growth arithmetic the vectors share, whatever they hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace acl_detail {

// Capacity after one growth step: capacity + add + capacity / div, or 0 when it would overflow.
std::uint32_t grownCapacity(std::uint32_t capacity, std::uint32_t add, std::uint32_t div) noexcept;

// Reallocates a buffer to `count` slots of `size` bytes; null when the allocator fails.
void* reallocSlots(void* data, std::uint32_t count, std::size_t size) noexcept;

} // namespace acl_detail
