// The candidate roots of a mechanism's kinematic trees, internal to the mechanism root.
//
// With fixed joints, every component that holds a fixed joint's marker is a candidate, held by
// that joint. Without them, the valid joints are examined in list order: the first component
// that settles each end of a joint (by the walk over the components described below) is a
// candidate when it has no marker besides the joint's marker and the other end's component has
// some. The indexed search finds exactly what walking the components for every joint finds,
// through an index from joint marker to the components holding it.
#pragma once

#include <telmur/mechanism/Component.h>
#include <telmur/mechanism/Constraint.h>

namespace TELMUR_RootCandidates {

struct Candidate {
    const TELMUR_MechanismConstraint* constraint; // the fixed joint, or null for a joint end
    const TELMUR_MechanismComponent* component;   // the candidate root component
};
using Candidates = ACL_ScalarVector<Candidate>;
using Constraints = ACL_PointerVector<TELMUR_MechanismConstraint>;
using Components = ACL_PointerVector<TELMUR_MechanismComponent>;

// Indexed: through the marker index (scanning when its memory cannot be had). Scanning: every
// joint walks the component list and asks each component for its markers (the tests compare
// the two).
enum class Lookup { Indexed, Scanning };

// Appends the candidates, in the order they are found, to out. False when memory ran out on
// the way: a candidate could not be kept, so out is not the mechanism's list.
bool find(const Constraints& constraints, const Components& components, Candidates& out,
          Lookup lookup = Lookup::Indexed);

} // namespace TELMUR_RootCandidates
