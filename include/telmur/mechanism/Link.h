// Links and joint trees: the nodes of the kinematic trees of a mechanism, each placing one
// component and hanging on its parent by a supported joint, the building of the trees along the
// joints, the walk of the finished trees and their JSON.
//
// Ownership: a link owns its child links (deleting a link deletes its whole subtree, without
// recursion). Its parent, component and constraint belong to the root; its markers belong to
// the document. Both must outlive it.
#pragma once

#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Constraint.h>

#include <cstdint>
#include <type_traits>

class JsonObj;

class TELMUR_MechanismLink : public TELMUR_ObjectBase {
    TELMUR_DECLARE_RUNTIME_CLASS(TELMUR_MechanismLink);

public:
    using Constraints = ACL_PointerVector<TELMUR_MechanismConstraint>;
    using Components = ACL_PointerVector<TELMUR_MechanismComponent>;
    // Exit markers before resolution, child links after it.
    using Elements = ACL_PointerVector<TELMUR_ObjectBase>;
    // Builds the trees (mechanism/TreeBuilder.h, private to the library): one builder serves
    // every hierarchy of a root.
    struct TreeBuilder;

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
    // elsewhere, or memory ran out), placed then being back at its value before the call.
    bool resolveChildren(const Constraints& constraints, Components& working, int& placed);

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
    // A link with an empty list.
    TELMUR_MechanismLink(const TELMUR_MechanismLink* parent, const TELMURWrapper_Marker* entrance,
                         const TELMUR_MechanismConstraint* constraint,
                         const TELMURWrapper_Marker* binding,
                         const TELMUR_MechanismComponent* component);
    // A link with its exit markers, or null when memory ran out.
    static TELMUR_MechanismLink* make(const TELMUR_MechanismLink* parent,
                                      const TELMURWrapper_Marker* entrance,
                                      const TELMUR_MechanismConstraint* constraint,
                                      const TELMURWrapper_Marker* binding,
                                      const TELMUR_MechanismComponent* component);
    // Appends the exit markers (the component's markers but the binding marker) to the empty
    // list, through the scratch list; false when memory ran out (the list then stays empty).
    bool fillExits(ACL_PointerVector<TELMURWrapper_Marker>& scratch);

    // Writes a link's subtree into JSON (a member, so that it uses the JSON operations).
    struct JsonWriter;

    const TELMUR_MechanismLink* m_parent;           // not owned, null for a root link
    const TELMURWrapper_Marker* m_entranceMarker;   // not owned, null for a root link
    const TELMUR_MechanismConstraint* m_constraint; // not owned, null without constraint
    const TELMURWrapper_Marker* m_bindingMarker;    // not owned, null without constraint
    const TELMUR_MechanismComponent* m_component;   // not owned
    Elements m_elements; // exit markers (not owned) or child links (owned)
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
