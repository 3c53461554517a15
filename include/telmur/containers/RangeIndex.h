// Container library: ACL_RangeIndex, values grouped by small integer keys in one block.
#pragma once

#include <telmur/containers/Buffer.h>

#include <cassert>
#include <cstdint>
#include <span>

// ---------------------------------------------------------------------------------------------
// ACL_RangeIndex: 32-bit values filed under keys 0 to keys - 1, each key's values one range of
// the sequence of all values, in the order they were added. It is built in two passes over the
// same (key, value) pairs: `count(key)` for each, `layOut()`, then `add(key, value)` for each
// in the same order. Two blocks of the host allocator, freed with the index.
// ---------------------------------------------------------------------------------------------
class ACL_RangeIndex {
public:
    constexpr ACL_RangeIndex() noexcept = default;

    // `keys` keys without values, ready for counting; false, and empty, when memory ran out.
    bool reset(std::uint32_t keys) noexcept;
    // Gives the blocks back: no keys.
    void clear() noexcept;
    // One more value to come for key (first pass).
    void count(std::uint32_t key) noexcept {
        assert(key < m_keys);
        ++m_starts[key + 2];
    }
    // Places the ranges after counting; false when memory for the values ran out.
    bool layOut() noexcept;
    // Files the value as the next of key's values (second pass); its place in the sequence.
    std::uint32_t add(std::uint32_t key, std::uint32_t value) noexcept {
        assert(key < m_keys && m_starts[key + 1] < m_starts[key + 2]);
        const std::uint32_t at = m_starts[key + 1]++;
        m_values[at] = value;
        return at;
    }

    std::uint32_t keys() const noexcept { return m_keys; }
    // The values counted (all filed once the second pass is done).
    std::uint32_t total() const noexcept { return m_starts.isEmpty() ? 0 : m_starts[m_keys + 1]; }
    // Once every value is filed: where key's range starts and ends in the sequence of all
    // values, and its values in the order they were added.
    std::uint32_t start(std::uint32_t key) const noexcept { return m_starts[key]; }
    std::uint32_t end(std::uint32_t key) const noexcept { return m_starts[key + 1]; }
    std::span<const std::uint32_t> valuesOf(std::uint32_t key) const noexcept {
        return {m_values.data() + m_starts[key], m_values.data() + m_starts[key + 1]};
    }
    // The value at a place of the sequence.
    std::uint32_t at(std::uint32_t i) const noexcept { return m_values[i]; }

private:
    // keys + 2 entries. Counting sums key k's values in entry k + 2; laying out makes entry
    // k + 1 the start of key k, which adding advances to its end, the start of key k + 1.
    ACL_Buffer<std::uint32_t> m_starts;
    ACL_Buffer<std::uint32_t> m_values;
    std::uint32_t m_keys = 0;
};
