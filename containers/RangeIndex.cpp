// The range index's layout.
#include <telmur/containers/RangeIndex.h>

bool ACL_RangeIndex::reset(std::uint32_t keys) noexcept {
    clear();
    if (!m_starts.assign(std::uint64_t(keys) + 2, 0))
        return false;
    m_keys = keys;
    return true;
}

void ACL_RangeIndex::clear() noexcept {
    m_starts.clear();
    m_values.clear();
    m_keys = 0;
}

bool ACL_RangeIndex::layOut() noexcept {
    if (m_starts.isEmpty())
        return true;
    // Entry k + 2 held key k's count; summed up to entry k + 1 it is key k's start.
    std::uint64_t sum = 0;
    for (std::uint32_t k = 0; k < m_keys; ++k) {
        const std::uint32_t counted = m_starts[k + 2];
        m_starts[k + 1] = static_cast<std::uint32_t>(sum);
        sum += counted;
        if (sum > UINT32_MAX)
            return false;
    }
    // The end of the last key's range, which its second pass reaches.
    m_starts[m_keys + 1] = static_cast<std::uint32_t>(sum);
    return m_values.allocate(sum);
}
