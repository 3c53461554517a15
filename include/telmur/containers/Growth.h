// Container library: the growth arithmetic and the blocks the containers share, whatever they
// hold.
#pragma once

#include <cstddef>
#include <cstdint>

namespace acl_detail {

// Capacity after one growth step: capacity + add + capacity / div, or 0 when it would overflow.
std::uint32_t grownCapacity(std::uint32_t capacity, std::uint32_t add, std::uint32_t div) noexcept;

// Reallocates a buffer to `count` slots of `size` bytes; null when the allocator fails.
void* reallocSlots(void* data, std::uint32_t count, std::size_t size) noexcept;

// A block of `count` slots of `size` bytes; null when the size overflows or the allocator fails.
void* allocateSlots(std::uint64_t count, std::size_t size) noexcept;
// Gives a block of allocateSlots or reallocSlots back (nothing for null).
void releaseSlots(void* data) noexcept;

} // namespace acl_detail
