// Plain arrays in the host allocator for the link algorithms' working indexes.
#pragma once

#include <Halvoran/BaseDLL.h>

#include <cstddef>
#include <cstdint>
#include <limits>

namespace TELMUR_HostArrays {

// Uninitialised room for count elements (at least one), or null when the size overflows or the
// allocator fails; the caller frees it with BaseDLL::FastFree.
template <class T> T* allocate(std::uint64_t count) {
    if (count == 0)
        count = 1;
    if (count > std::numeric_limits<std::size_t>::max() / sizeof(T))
        return nullptr;
    return static_cast<T*>(BaseDLL::FastMalloc(static_cast<std::size_t>(count) * sizeof(T)));
}

} // namespace TELMUR_HostArrays
