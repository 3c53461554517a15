// The parts of the flat hash tables that do not depend on what they hold.
#include <telmur/containers/FlatHashMap.h>

#include <telmur/containers/Growth.h>

namespace acl_detail {

// Doubles from 8 slots until count fits within loadNum/loadDen of them, rounded down: at 3/4, 8
// slots take 6 entries, so a count of 7 gives 16. Returns 0 when more than 2^31 slots would be
// needed.
std::uint32_t FlatTableCore::slotsFor(std::uint64_t count, unsigned loadNum,
                                      unsigned loadDen) noexcept {
    std::uint64_t slots = 8;
    while (slots * loadNum / loadDen < count) {
        slots *= 2;
        if (slots > (std::uint64_t(1) << 31))
            return 0;
    }
    return static_cast<std::uint32_t>(slots);
}

unsigned FlatTableCore::bitsOf(std::uint32_t slots) noexcept {
    unsigned bits = 0;
    while ((std::uint32_t(1) << bits) < slots)
        ++bits;
    return bits;
}

// Null means either n was zero or the allocation failed.
void* FlatTableCore::allocateZeroed(std::uint32_t n, std::size_t size) noexcept {
    void* slots = n == 0 ? nullptr : allocateSlots(n, size);
    if (slots)
        std::memset(slots, 0, std::size_t(n) * size);
    return slots;
}

} // namespace acl_detail
