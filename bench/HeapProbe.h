// Counts the bytes the process holds on the C heap, and their peak, by
// standing in for malloc and its relatives (only where no sanitizer owns them).
#pragma once

#include <cstddef>

namespace telmur_bench {

struct HeapProbe {
    // False in sanitizer builds, where the counts stay 0.
    static bool available();
    static std::size_t current();
    static std::size_t peak();
    // Starts a new peak from what is held now.
    static void resetPeak();
};

} // namespace telmur_bench
