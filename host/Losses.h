// What the mechanism analysis leaves out of its hierarchies, found once from its results: the
// joints it cannot use and why, the targets of joints that are no marker of a component, the
// candidate hierarchies it dropped and the components no hierarchy placed. The diagnostics and
// the --tree text read the same list; the sentences are made where they are printed.
//
// Ownership: a loss points into the root it was found in (and through it into the document),
// which must outlive it.
#pragma once

#include <telmur/TELMUR.h>

#include <vector>

namespace telmur_import {

struct Loss {
    enum class Kind {
        // A joint's target reference that leads to no marker: to another kind of element (an
        // occurrence, ...), to an element the model does not hold, or to nothing (no target
        // given). The target is left out of the joint; what that does to the joint is a loss
        // of its own.
        TargetNotMarker,
        // A joint whose instanced reference names an element that is no constraint definition
        // (an occurrence, ...).
        DefinitionNotConstraint,
        // A joint that instances no constraint definition (none given, or it did not resolve).
        NoDefinition,
        // A joint whose constraint definition has no joint data.
        NoJointData,
        // A joint of a type the analysis does not follow (spherical, cylindrical, ...).
        UnsupportedJointType,
        // A revolute, translational or fixed joint with another number of markers than it needs.
        WrongNumberOfMarkers,
        // A joint the analysis supports whose marker no component of the view holds.
        MarkerOnNoComponent,
        // A joint the analysis supports that no hierarchy uses: it closes a loop, joins a
        // hierarchy that was not built, or (fixed) holds no hierarchy's root.
        UnusedJoint,
        // A candidate root whose hierarchy could not be built (a loop, or a joint into a
        // hierarchy built before it) and whose component no other hierarchy took.
        HierarchyDropped,
        // The same, for want of memory.
        HierarchyOutOfMemory,
        // A component that no hierarchy placed (other than the root of a dropped hierarchy).
        ComponentUnplaced,
    };

    Kind kind;
    // The joint of the joint kinds; for HierarchyDropped and HierarchyOutOfMemory the fixed joint
    // that holds the candidate (null for the open end of a joint chain).
    const TELMUR_MechanismConstraint* constraint = nullptr;
    // The component of ComponentUnplaced, and the root component of a dropped hierarchy.
    const TELMUR_MechanismComponent* component = nullptr;
    // The target reference of TargetNotMarker.
    const TELMURWrapper_ConstraintTargetRef* target = nullptr;
    // The marker of MarkerOnNoComponent.
    const TELMURWrapper_Marker* marker = nullptr;
};

// The losses of an analysis, joint by joint in the order of the root's constraints (each
// joint's targets first), then the dropped hierarchies in the order the candidates were found,
// then the unplaced components in the order of the view's occurrences. `root` may hold
// hierarchies or none (an analysis without candidates, or whose candidates all failed).
// Reads no name through the naming rule, so it may run before the JSON asks them.
std::vector<Loss> findLosses(const TELMUR_MechanismRoot& root);

} // namespace telmur_import
