// The position tree's operations that do not depend on the caller's function.
#include <telmur/containers/PositionTree.h>

#include <algorithm>

// Answers lowest and highest value queries over ranges of positions with a binary tree kept in one
// array: the children of node n are 2n and 2n + 1, and position i is the leaf m_leaves + i. build
// computes the inner nodes from the leaves, set repairs one leaf's ancestors, and fold combines
// the few nodes that cover a range.
bool ACL_PositionTree::reset(std::uint32_t count) noexcept {
    clear();
    // Beyond 2^31 the doubling below would wrap to 0 and never end.
    if (count > (std::uint32_t(1) << 31))
        return false;
    std::uint32_t leaves = 1;
    while (leaves < count)
        leaves *= 2;
    // A count of 5 gives 8 leaves and 16 nodes; the spare leaves keep the neutral pair, so they
    // change no minimum or maximum.
    if (!m_nodes.assign(2 * std::uint64_t(leaves), Node{kNoLowest, kNoHighest}))
        return false;
    m_leaves = leaves;
    m_count = count;
    return true;
}

void ACL_PositionTree::clear() noexcept {
    m_nodes.clear();
    m_leaves = m_count = 0;
}

void ACL_PositionTree::update(std::uint32_t node) noexcept {
    const Node& left = m_nodes[2 * node];
    const Node& right = m_nodes[2 * node + 1];
    m_nodes[node] =
        Node{std::min(left.lowest, right.lowest), std::max(left.highest, right.highest)};
}

// Runs from the highest inner node down to 1, so both children are final before their parent reads
// them.
void ACL_PositionTree::build() noexcept {
    for (std::uint32_t node = m_leaves; node-- > 1;)
        update(node);
}

// i must be below the count given to reset; it is not checked here.
void ACL_PositionTree::set(std::uint32_t i, std::int32_t value) noexcept {
    std::uint32_t node = m_leaves + i;
    m_nodes[node] = Node{value, value};
    // A node depends on its children alone: once one keeps its values, so do its ancestors.
    for (node >>= 1; node >= 1; node >>= 1) {
        const Node before = m_nodes[node];
        update(node);
        if (m_nodes[node].lowest == before.lowest && m_nodes[node].highest == before.highest)
            break;
    }
}

template <class Pick>
std::int32_t ACL_PositionTree::fold(std::uint32_t from, std::uint32_t to, std::int32_t result,
                                    Pick pick) const noexcept {
    // The nodes that cover [from, to) exactly, climbing from both ends at once.
    for (std::uint32_t l = from + m_leaves, r = to + m_leaves; l < r; l >>= 1, r >>= 1) {
        // An odd l is a right child, whose parent would also cover a position before the range, so
        // it is taken alone. With 8 leaves, [1, 5) starts as l = 9, r = 13 and takes nodes 9, 12
        // and 5.
        if (l & 1)
            result = pick(result, m_nodes[l++]);
        if (r & 1)
            result = pick(result, m_nodes[--r]);
    }
    return result;
}

// An empty range gives kNoLowest.
std::int32_t ACL_PositionTree::lowest(std::uint32_t from, std::uint32_t to) const noexcept {
    return fold(from, to, kNoLowest,
                [](std::int32_t v, const Node& node) { return std::min(v, node.lowest); });
}

std::int32_t ACL_PositionTree::highest(std::uint32_t from, std::uint32_t to) const noexcept {
    return fold(from, to, kNoHighest,
                [](std::int32_t v, const Node& node) { return std::max(v, node.highest); });
}
