// Links and joint trees: the nodes of the kinematic trees of a mechanism, each placing one
// component and hanging on its parent by a supported joint, with the resolution that builds the
// trees along the joints, the walk of the finished trees and their JSON.
//
// Ownership: a link owns its child links (deleting a link deletes its whole subtree, without
// recursion). Its parent, component and constraint belong to the root; its markers belong to
// the document. Both must outlive it. A resolver owns only its indexes.
#pragma once

#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Constraint.h>

#include <cstdint>
#include <type_traits>

class JsonObj;
class TELMUR_MechanismLink;
namespace TELMUR_MarkerLists {
class ListDigests;
}

// Resolves links against one root's constraints and working list of components. It indexes
// the valid supported joints by marker (in list order) and the components by the joint markers
// they hold (with their positions in the working list, kept as resolution reorders it), so
// that every resolution step finds the same constraints and components as scanning the lists
// would, without the scans. Several hierarchies of one root share one resolver. While it lives,
// the working list must change only through it; the placed count is the caller's.
class TELMUR_MechanismLinkResolver {
public:
    using Constraints = ACL_PointerVector<TELMUR_MechanismConstraint>;
    using Components = ACL_PointerVector<TELMUR_MechanismComponent>;

    // Indexed: the indexes described above. Scanning: every step scans the constraint list and
    // the working list from the start (what Indexed falls back to when memory for the indexes
    // runs out; the tests compare the two).
    enum class Lookup { Indexed, Scanning };

    TELMUR_MechanismLinkResolver(const Constraints& constraints, Components& working, int& placed,
                                 Lookup lookup = Lookup::Indexed);
    TELMUR_MechanismLinkResolver(const TELMUR_MechanismLinkResolver&) = delete;
    TELMUR_MechanismLinkResolver& operator=(const TELMUR_MechanismLinkResolver&) = delete;
    ~TELMUR_MechanismLinkResolver();

    // Builds the subtree below the link (see TELMUR_MechanismLink::resolveChildren); false when
    // it cannot be built, the placed count then being back at its value before the call.
    bool resolve(TELMUR_MechanismLink& link);
    // True while the indexes are in use (false when scanning was asked for or memory ran out).
    bool isIndexed() const noexcept { return m_indexed; }
    // After resolve answered false: true when memory ran out, false when the subtree cannot be
    // built (a joint to a component that is placed already).
    bool ranOutOfMemory() const noexcept { return m_ranOutOfMemory; }

private:
    bool buildIndexes();
    void freeIndexes() noexcept;
    // The joint marker id of a marker, or -1 when no valid supported joint has it.
    std::int64_t markerId(const TELMURWrapper_Marker* marker) const noexcept;
    // Steps of one link: follows its exit markers, makes its children, drops the markers.
    bool expand(TELMUR_MechanismLink& link);
    // The same steps for a pending link over m_slots, its exit list laid out without the
    // markers that no supported joint has (see Slot). layOutExits answers false when the list
    // cannot be laid out so (expand then fills it in as usual).
    bool layOutExits(const TELMUR_MechanismLink& link, std::uint32_t& exits);
    bool expandLaidOut(TELMUR_MechanismLink& link, std::uint32_t exits);
    // Follows joint c at exit marker e of the link: a fixed joint drops the marker later;
    // another makes a child when a free component holds its other marker, placed by
    // place(child) (false: the child is deleted and the step fails), and fails when none does
    // but a placed component holds e.
    template <class Place>
    bool follow(TELMUR_MechanismLink& link, const TELMURWrapper_Marker* e,
                const TELMUR_MechanismConstraint& c, Place&& place);
    // The highest position from the placed count up whose component holds the marker, or -1.
    int findFree(const TELMURWrapper_Marker* marker) const;
    // True when a component below the placed count holds the marker.
    bool isHeldByPlaced(const TELMURWrapper_Marker* marker) const;
    // Exchanges two entries of the working list, keeping the indexes in step.
    void exchange(int a, int b) noexcept;
    void setPosition(std::uint32_t component, int position) noexcept;
    // Removes, for each fixed marker in order, the first slot of the list holding it.
    void dropFixedMarkers(ACL_PointerVector<TELMUR_ObjectBase>& list);
    // The same three steps on m_slots: removing one slot as removeFast removes an element,
    // removing the first slot of each fixed marker, and removing every slot but the links.
    void removeSlot(int i) noexcept;
    void dropFixedSlots();
    void dropMarkerSlots();
    // What both removals of fixed markers share once the slot lists can be had: a list of
    // slots per fixed marker, in increasing order, finds each first slot at once. idAt(i) is
    // the tracked joint marker id of slot i (-1 for none), count() the number of slots now, and
    // remove(i) removes slot i as removeFast does (the last slot takes its place).
    template <class IdAt, class Count, class Remove>
    void dropFixedTracked(const IdAt& idAt, const Count& count, const Remove& remove);
    // Fills in the exit markers of every pending link of the subtree, so that a subtree whose
    // resolution failed looks as if its children had been made with their lists.
    void fillPendingBelow(TELMUR_MechanismLink& link);

    const Constraints* m_constraints;
    Components* m_working;
    int* m_placed;
    bool m_indexed;
    bool m_ranOutOfMemory = false;  // the last failed resolve met no closed chain
    bool m_metPlaced = false;       // the current resolve met a joint to a placed component
    std::uint32_t m_componentCount; // working list entries the indexes were built for

    // The joint markers with their ids, numbered in order of first appearance.
    struct MarkerId {
        const TELMURWrapper_Marker* marker;
        std::uint32_t id;
    };
    ACL_FlatHashMap<MarkerId> m_markerIds;
    std::uint32_t m_markerCount;
    // Per joint marker: its valid supported joints (indexes into the constraint list, in list
    // order), and its holders (components, in the order of the working list when indexed).
    ACL_RangeIndex m_jointsOf;
    ACL_RangeIndex m_holdersOf;
    // The current position of every holder of every joint marker, in the ranges of
    // m_holdersOf: the highest and the lowest of a marker's range answer the lookups.
    ACL_PositionTree m_positions;
    // Per component (by its first position): its holder entries in m_positions; and the
    // component at each position.
    ACL_RangeIndex m_leavesOf;
    ACL_Buffer<std::uint32_t> m_componentAt;

    // Scratch of one link's expansion, kept to spare allocations.
    ACL_PointerVector<const TELMURWrapper_Marker> m_fixed;
    ACL_PointerVector<TELMUR_MechanismLink> m_extra;
    ACL_PointerVector<TELMUR_MechanismLink> m_pending;
    ACL_PointerVector<TELMURWrapper_Marker> m_exits; // a child's exit markers being filled in
    ACL_Buffer<std::int32_t> m_firstSlot; // per joint marker: first slot holding it, or -1
    ACL_Buffer<std::int32_t> m_nextSlot;  // per slot: the next slot holding the same marker, or -1

    // A pending link's exit list while it is expanded: a slot holds a marker (with its joint
    // marker id, or kNoId), a child link, or stands for a run of consecutive slots whose
    // markers no supported joint has. Such markers only take up room until they are dropped,
    // so a long run costs what one slot costs: a component placing a mechanism instance of
    // many markers expands in time of its joint markers, however many components share them.
    struct Slot {
        enum class Kind : std::uint8_t { Marker, Link, Run };
        TELMUR_ObjectBase* element; // the marker or link; null for a run
        std::uint32_t value;        // a marker's id, or a run's length
        Kind kind;
    };
    static constexpr std::uint32_t kNoId = 0xFFFFFFFFu;
    ACL_ScalarVector<Slot> m_slots;
    // The joint markers of each marker list, worked out once per list (owned, made with the
    // indexes).
    TELMUR_MarkerLists::ListDigests* m_digests = nullptr;
};

class TELMUR_MechanismLink : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismLink);

public:
    using Constraints = TELMUR_MechanismLinkResolver::Constraints;
    using Components = TELMUR_MechanismLinkResolver::Components;
    // Exit markers before resolution, child links after it.
    using Elements = ACL_PointerVector<TELMUR_ObjectBase>;

    // A root link held by the constraint: its binding marker is the constraint's marker 0
    // (null when the constraint is null or has no marker). Owned by the caller; null when
    // memory ran out.
    static TELMUR_MechanismLink* create(const TELMUR_MechanismConstraint* constraint,
                                        const TELMUR_MechanismComponent* component);
    // A root link of the component alone: no constraint, every marker of the component an exit
    // marker. Owned by the caller; null when memory ran out.
    static TELMUR_MechanismLink* create(const TELMUR_MechanismComponent* component);
    // A child of parent entered at marker: its binding marker is the constraint's marker 1 when
    // marker is its marker 0, else its marker 0 (null when the constraint has no such marker).
    // Owned by the caller; null when memory ran out.
    static TELMUR_MechanismLink* create(const TELMUR_MechanismLink* parent,
                                        const TELMURWrapper_Marker* marker,
                                        const TELMUR_MechanismConstraint* constraint,
                                        const TELMUR_MechanismComponent* component);

    TELMUR_MechanismLink(const TELMUR_MechanismLink&) = delete;
    TELMUR_MechanismLink& operator=(const TELMUR_MechanismLink&) = delete;
    // Deletes the child links and their subtrees, level by level, without recursion.
    ~TELMUR_MechanismLink() override;

    // Builds the subtree below this link along the supported joints of constraints, placing
    // free components of the working list (those from index placed on) and advancing placed;
    // false when the subtree cannot be built (a loop, or a joint to a component placed
    // elsewhere), placed then being back at its value before the call. Builds a resolver of
    // its own; callers that resolve several links of one root share one instead.
    bool resolveChildren(const Constraints& constraints, Components& working, int& placed);
    // The same through a shared resolver.
    bool resolveChildren(TELMUR_MechanismLinkResolver& resolver);

    // Appends the child links in order (nothing for an unresolved link); the list is not
    // cleared first.
    void getChildren(ACL_PointerVector<const TELMUR_MechanismLink>& children) const;
    // True for a link without parent.
    bool isRoot() const noexcept { return m_parent == nullptr; }
    // True when the list is empty: after resolution, a link without children.
    bool isLeaf() const noexcept { return m_elements.isEmpty(); }
    // The component's name; "O" for a link without component.
    const ACL_String& getName() const;
    // Fixed for a link without constraint; else the constraint's joint type (Unset when it has
    // no definition or joint data).
    TELMURTypes::JointType getJointType() const;
    // The constraint's joint limits and driver component; null without constraint.
    const TELMURWrapper_JointLimits* getJointLimits() const noexcept;
    const TELMURWrapper_DriverComponent* getDriverComponent() const noexcept;
    // The transforms of the entrance marker and of the binding marker; each null when the
    // marker is absent or has no transform.
    void getTransformations(TELMURWrapper_Transform*& entrance,
                            TELMURWrapper_Transform*& binding) const;
    // Calls visit(link, depth) for this link (depth 0) and for each link of its subtree, in
    // output order: each link before its children, first child first, without recursion. When
    // visit answers a bool, false leaves out the subtree below that link. False when memory for
    // the walk ran out (the walk stops there).
    template <class Visit> bool walk(Visit&& visit) const;
    // True for a root link and for the last child of its parent.
    bool isLastChild() const noexcept {
        return !m_parent ||
               m_parent->m_elements.last() == static_cast<const TELMUR_ObjectBase*>(this);
    }
    // The unique JT reference paths of the subtree, parents before children, depth first,
    // appended unless the vector holds an equal path already.
    void addJtReferencePaths(TELMUR_ApplicationRefPathVector& paths) const;
    // The same through a collector, for callers that add the paths of several trees.
    void addJtReferencePaths(TELMUR_ApplicationRefPathCollector& collector) const;

    // The parts of the link; each may be null as the creation operations say.
    const TELMUR_MechanismLink* getParent() const noexcept { return m_parent; }
    const TELMURWrapper_Marker* getEntranceMarker() const noexcept { return m_entranceMarker; }
    const TELMUR_MechanismConstraint* getConstraint() const noexcept { return m_constraint; }
    const TELMURWrapper_Marker* getBindingMarker() const noexcept { return m_bindingMarker; }
    const TELMUR_MechanismComponent* getComponent() const noexcept { return m_component; }
    // The exit markers (before resolution) or child links (after it).
    const Elements& getElements() const noexcept { return m_elements; }

    // "MechanismLink".
    const ACL_String& getObjectTypeName() const override;
    // "ClassType", "EntranceMarker", "Constraint" and "BindingMarker" (identifiers, each when
    // present), "Children" (objects) or "ExitMarkers" (identifiers) when the list is not empty,
    // and always "JtReferences": the labels of each unique JT reference path of the subtree
    // (an absent entry or a missing label as ""). Deep trees are written without recursion, in
    // time proportional to what is written.
    void writeToJson(JsonObj& obj) const override;

    // True when a list element is a link (by its run-time class); otherwise it is a marker.
    static bool isLink(const TELMUR_ObjectBase* element) noexcept;

private:
    TELMUR_MechanismLink(const TELMUR_MechanismLink* parent, const TELMURWrapper_Marker* entrance,
                         const TELMUR_MechanismConstraint* constraint,
                         const TELMURWrapper_Marker* binding,
                         const TELMUR_MechanismComponent* component);
    static TELMUR_MechanismLink* make(const TELMUR_MechanismLink* parent,
                                      const TELMURWrapper_Marker* entrance,
                                      const TELMUR_MechanismConstraint* constraint,
                                      const TELMURWrapper_Marker* binding,
                                      const TELMUR_MechanismComponent* component);
    // A child as the third create makes it, but with its exit markers still to be filled in
    // (by fillExits): resolution fills a child's list only when it comes to the child, so that
    // the lists of one link's children never all exist at once.
    static TELMUR_MechanismLink* makePending(const TELMUR_MechanismLink* parent,
                                             const TELMURWrapper_Marker* entrance,
                                             const TELMUR_MechanismConstraint* constraint,
                                             const TELMUR_MechanismComponent* component);
    // Fills in the exit markers of a pending link through the scratch list; false when memory
    // ran out (the link then stays pending).
    bool fillExits(ACL_PointerVector<TELMURWrapper_Marker>& scratch);

    // Writes a link's subtree into JSON (a member, so that it uses the JSON operations).
    struct JsonWriter;
    friend class TELMUR_MechanismLinkResolver;

    const TELMUR_MechanismLink* m_parent;           // not owned, null for a root link
    const TELMURWrapper_Marker* m_entranceMarker;   // not owned, null for a root link
    const TELMUR_MechanismConstraint* m_constraint; // not owned, null without constraint
    const TELMURWrapper_Marker* m_bindingMarker;    // not owned, null without constraint
    const TELMUR_MechanismComponent* m_component;   // not owned
    Elements m_elements;         // exit markers (not owned) or child links (owned)
    bool m_exitsPending = false; // made by resolution, exit markers not filled in yet
};

template <class Visit> bool TELMUR_MechanismLink::walk(Visit&& visit) const {
    struct Step {
        const TELMUR_MechanismLink* link;
        int depth;
    };
    // The links still to visit, each link's children stacked last to first.
    ACL_ScalarVector<Step> pending;
    Step* first = pending.push_back_allocate();
    if (!first)
        return false;
    *first = {this, 0};
    while (!pending.isEmpty()) {
        const Step step = pending.pop_back();
        if constexpr (std::is_void_v<
                          std::invoke_result_t<Visit&, const TELMUR_MechanismLink&, int>>) {
            visit(*step.link, step.depth);
        } else {
            if (!visit(*step.link, step.depth))
                continue;
        }
        const Elements& elements = step.link->m_elements;
        for (int i = elements.size() - 1; i >= 0; --i) {
            if (!isLink(elements[i]))
                continue;
            Step* slot = pending.push_back_allocate();
            if (!slot)
                return false;
            *slot = {static_cast<const TELMUR_MechanismLink*>(elements[i]), step.depth + 1};
        }
    }
    return true;
}
