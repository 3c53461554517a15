// Container library: ACL_PositionTree, the lowest and highest of any range of a sequence of
// positions, kept as single positions change.
#pragma once

#include <telmur/containers/Buffer.h>

#include <cstdint>
#include <limits>

// ---------------------------------------------------------------------------------------------
// ACL_PositionTree: `size` 32-bit values (positions, or absent) in a complete binary tree whose
// nodes keep the lowest and the highest value below them. Changing one value and asking the
// lowest or highest of a range take time logarithmic in the size; listing the values of a
// range below a bound takes time logarithmic per value listed. One block of the host allocator
// (two values per node, twice the size rounded up to a power of two) that the tree frees.
// ---------------------------------------------------------------------------------------------
class ACL_PositionTree {
public:
    // What lowest and highest answer for a range without values.
    static constexpr std::int32_t kNoLowest = std::numeric_limits<std::int32_t>::max();
    static constexpr std::int32_t kNoHighest = std::numeric_limits<std::int32_t>::min();

    constexpr ACL_PositionTree() noexcept = default;

    // `count` values, all absent; false, and empty, when memory ran out.
    bool reset(std::uint32_t count) noexcept;
    // Gives the block back: empty.
    void clear() noexcept;
    std::uint32_t size() const noexcept { return m_count; }

    // Sets value i without bringing the tree up to date: for filling a fresh tree, which
    // `build` then completes at once.
    void setInitial(std::uint32_t i, std::int32_t value) noexcept {
        m_nodes[m_leaves + i] = Node{value, value};
    }
    void build() noexcept;
    // Sets value i and brings its ancestors up to date.
    void set(std::uint32_t i, std::int32_t value) noexcept;
    // The lowest and highest value of [from, to); kNoLowest and kNoHighest when none is there.
    std::int32_t lowest(std::uint32_t from, std::uint32_t to) const noexcept;
    std::int32_t highest(std::uint32_t from, std::uint32_t to) const noexcept;

    // Calls f(i) for every i of [from, to) whose value is below `bound`, in increasing order,
    // until f answers false; false then.
    template <class F>
    bool forEachBelow(std::uint32_t from, std::uint32_t to, std::int32_t bound, F&& f) const {
        if (from >= to || m_count == 0)
            return true;
        struct Range {
            std::uint32_t node, begin, end;
        };
        // Left before right: one pending right half per level at most.
        Range stack[2 * 33];
        int depth = 0;
        stack[depth++] = Range{1, 0, m_leaves};
        while (depth > 0) {
            const Range r = stack[--depth];
            if (r.end <= from || r.begin >= to || m_nodes[r.node].lowest >= bound)
                continue;
            if (r.end - r.begin == 1) {
                if (!f(r.begin))
                    return false;
                continue;
            }
            const std::uint32_t middle = r.begin + (r.end - r.begin) / 2;
            stack[depth++] = Range{2 * r.node + 1, middle, r.end};
            stack[depth++] = Range{2 * r.node, r.begin, middle};
        }
        return true;
    }

private:
    struct Node {
        std::int32_t lowest;
        std::int32_t highest;
    };
    void update(std::uint32_t node) noexcept;
    // pick(result, node) over the nodes covering [from, to), from `result` on.
    template <class Pick>
    std::int32_t fold(std::uint32_t from, std::uint32_t to, std::int32_t result,
                      Pick pick) const noexcept;

    ACL_Buffer<Node> m_nodes;   // node 1 the root, node n's children 2n and 2n + 1
    std::uint32_t m_leaves = 0; // a power of two; value i is node m_leaves + i
    std::uint32_t m_count = 0;
};
