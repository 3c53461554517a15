// The builder of the joint trees: the one place that turns exit markers into child links.
//
// A link's tree is built along the valid supported joints from its exit markers to the free
// components of the root's working list, link by link in depth-first order (parents before
// children, children in list order) with an explicit stack. One link's step, in the order the
// trees depend on:
//   1. each exit marker e, in list order, follows each supported joint at e, in constraint
//      order: a fixed joint marks e to be dropped; another joint makes a child on the free
//      component that holds its other marker (the one highest in the working list), which
//      takes e's slot while the slot still holds e and otherwise comes after all slot
//      children; that component moves to the front of the free ones. When no free component
//      holds the other marker but a placed one holds e, the subtree fails;
//   2. for each fixed marker in turn, the first slot holding it takes the list's last element;
//   3. from the last slot to the first, every slot still holding a marker takes the list's
//      last element;
//   4. the children that came after the slots are appended, in the order they were made.
// Steps 2 and 3 remove by swapping with the last, which gives the children's order (exit
// markers m1 m2 m3 m4 leading to A, nowhere, B and C give the children A C B).
//
// The builder owns what the steps ask for: the valid supported joints of each joint marker
// (in constraint order), the holders of each joint marker with their positions in the working
// list (kept as the working list is reordered), and the exit list of the link it expands. A
// child's exit list is laid out from its component's marker lists, each run of markers that no
// supported joint has kept as one slot with its length, so that components sharing a mechanism
// instance of many markers do not each walk them all. Every step costs what the joint markers
// it meets cost.
//
// Ownership: the builder owns its indexes and scratch; the links it makes belong to the tree
// they hang in. The constraints, the working list and the placed count belong to the caller;
// while the builder lives the working list changes only through it.
#pragma once

#include <telmur/containers/Buffer.h>
#include <telmur/containers/FlatHashMap.h>
#include <telmur/containers/PositionTree.h>
#include <telmur/containers/RangeIndex.h>
#include <telmur/mechanism/Link.h>

#include <cstdint>

namespace TELMUR_MarkerLists {
class ListDigests;
}

struct TELMUR_MechanismLink::TreeBuilder {
    // How a build ended.
    enum class Outcome {
        Built,       // the subtree is complete
        Failed,      // a loop, or a joint to a component placed elsewhere
        OutOfMemory, // memory for the indexes, the stack or a link ran out
    };

    // A builder for the trees of one root: its constraints, the working list of all its
    // components and the placed count (the entries at the front of the list already placed).
    TreeBuilder(const Constraints& constraints, Components& working, int& placed);
    TreeBuilder(const TreeBuilder&) = delete;
    TreeBuilder& operator=(const TreeBuilder&) = delete;
    ~TreeBuilder();

    // Builds the subtree below the link, placing free components and advancing the placed
    // count. When it cannot be built the placed count is back at its value before the call and
    // the subtree is left as the steps left it: the children made so far in their slots, the
    // exit markers not yet followed, and the children still to expand with their exit markers.
    Outcome build(TELMUR_MechanismLink& link);

private:
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;

    // One slot of the exit list of the link being expanded: a marker (with its joint marker id,
    // or kNoId), a child link (made by this step, or there before), or a run of consecutive
    // markers that no supported joint has (the value is the run's length).
    struct Slot {
        enum class Kind : std::uint8_t { Marker, Run, Child, Made };
        TELMUR_ObjectBase* element; // the marker or link; null for a run
        std::uint32_t value;        // a marker's id, or a run's length
        Kind kind;
    };
    // A link still to expand; fresh when this builder made it and its exit list is not laid
    // out yet (its list is empty until then).
    struct Pending {
        TELMUR_MechanismLink* link;
        bool fresh;
    };

    bool buildIndexes();
    void freeIndexes() noexcept;
    // The joint marker id of a marker, or kNoId when no valid supported joint has it.
    std::uint32_t markerId(const TELMURWrapper_Marker* marker) const noexcept;

    // One link's step; false when the subtree fails (m_outOfMemory tells why).
    bool expand(TELMUR_MechanismLink& link, bool fresh);
    // The exit list as slots: a fresh link's from its component, runs kept as one slot; any
    // other link's from its list, one slot per element. exits is the number of exit markers.
    bool layOutFresh(const TELMUR_MechanismLink& link, std::uint32_t& exits);
    bool layOutStored(const TELMUR_MechanismLink& link, std::uint32_t& exits);
    // Step 1 for joint c at exit marker e of slot s.
    bool follow(TELMUR_MechanismLink& link, int s, const TELMURWrapper_Marker* e,
                const TELMUR_MechanismConstraint& c);
    // Steps 2 and 3 on the slots.
    void dropFixedSlots();
    void dropMarkerSlots();
    // Removes slot i as the list would by swapping with the last (a run gives up one marker).
    void removeSlot(int i) noexcept;
    // A failed step leaves the link's list as the steps would: its exit markers, with the
    // children made in the slots they took (each with its own exit markers).
    void leaveFailed(TELMUR_MechanismLink& link, bool fresh);
    // Fills in the exit markers of a fresh link; false when memory ran out.
    bool fillExits(TELMUR_MechanismLink& link);

    // The highest position from the placed count up whose component holds the marker, or -1.
    int findFree(std::uint32_t id) const;
    // True when a component below the placed count holds the marker.
    bool isHeldByPlaced(std::uint32_t id) const;
    // Exchanges two entries of the working list, keeping the positions in step.
    void exchange(int a, int b) noexcept;
    void setPosition(std::uint32_t component, int position) noexcept;

    const Constraints* m_constraints;
    Components* m_working;
    int* m_placed;
    bool m_indexed = false;         // the indexes below exist
    bool m_outOfMemory = false;     // the step that failed ran out of memory
    std::uint32_t m_componentCount; // working list entries the indexes were built for

    // The joint markers with their ids, numbered in order of first appearance.
    struct MarkerId {
        const TELMURWrapper_Marker* marker;
        std::uint32_t id;
    };
    ACL_FlatHashMap<MarkerId> m_markerIds;
    std::uint32_t m_markerCount = 0;
    // Per joint marker: its valid supported joints (indexes into the constraint list, in list
    // order), and its holders (components by their first position, in working list order).
    ACL_RangeIndex m_jointsOf;
    ACL_RangeIndex m_holdersOf;
    // The current position of every holder of every joint marker, in the ranges of
    // m_holdersOf: the highest and the lowest of a marker's range answer the look-ups.
    ACL_PositionTree m_positions;
    // Per component (by its first position): its holder entries in m_positions; and the
    // component at each position.
    ACL_RangeIndex m_leavesOf;
    ACL_Buffer<std::uint32_t> m_componentAt;
    // The joint markers of each of the parts' marker lists, worked out once per list.
    TELMUR_MarkerLists::ListDigests* m_digests = nullptr; // owned

    // Scratch of one build, kept to spare allocations.
    ACL_ScalarVector<Pending> m_pending;
    ACL_ScalarVector<Slot> m_slots;
    ACL_PointerVector<const TELMURWrapper_Marker> m_fixed;
    ACL_PointerVector<TELMUR_MechanismLink> m_extra;
    ACL_PointerVector<TELMURWrapper_Marker> m_exits;
    ACL_Buffer<std::int32_t> m_firstSlot; // per joint marker: first slot holding it, or -1
    ACL_Buffer<std::int32_t> m_nextSlot;  // per slot: the next slot holding the same marker
};
