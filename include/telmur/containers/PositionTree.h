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
        if (to > m_leaves)
            to = m_leaves;
        if (from >= to || m_count == 0)
            return true;
        // The nodes that cover [from, to) exactly, left to right: those met climbing from the
        // left end in the order met, then those from the right end in the reverse order. Only
        // their subtrees are walked, so no node is looked at for its range, and a subtree
        // whose lowest value is not below the bound is never entered.
        std::uint32_t leftCover[32];
        std::uint32_t rightCover[32];
        int lefts = 0;
        int rights = 0;
        for (std::uint32_t l = from + m_leaves, r = to + m_leaves; l < r; l >>= 1, r >>= 1) {
            if (l & 1)
                leftCover[lefts++] = l++;
            if (r & 1)
                rightCover[rights++] = --r;
        }
        // Left before right: the stack holds at most one pending right child per level.
        const auto walk = [&](std::uint32_t top) {
            if (m_nodes[top].lowest >= bound)
                return true;
            std::uint32_t stack[34];
            int depth = 0;
            stack[depth++] = top;
            while (depth > 0) {
                const std::uint32_t node = stack[--depth];
                if (node >= m_leaves) {
                    if (!f(node - m_leaves))
                        return false;
                    continue;
                }
                if (m_nodes[2 * node + 1].lowest < bound)
                    stack[depth++] = 2 * node + 1;
                if (m_nodes[2 * node].lowest < bound)
                    stack[depth++] = 2 * node;
            }
            return true;
        };
        for (int i = 0; i < lefts; ++i)
            if (!walk(leftCover[i]))
                return false;
        for (int i = rights - 1; i >= 0; --i)
            if (!walk(rightCover[i]))
                return false;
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
