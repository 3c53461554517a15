// The mechanism analysis as telmur-import runs it: the candidate names, the root created with
// the reordering callback, what became of each candidate, and the members "PotentialHierarchy
// Roots", "MechanismRoot", "JtReferencePaths" and "Kinematics" of the output.
#pragma once

#include "Options.h"

#include <telmur/Mechanism.h>
#include <telmur/TELMUR.h>

#include <memory>
#include <string>
#include <vector>

class JsonObj;

namespace telmur_import {

// A candidate root as the callback of create saw it, before the reordering options ran.
struct Candidate {
    std::string name;       // the root component's name
    std::string occurrence; // its occurrence's identifier (may be empty)
    std::string fixedJoint; // the identifier of the fixed joint holding it; empty for a joint end
    const TELMUR_MechanismComponent* component = nullptr;   // valid while the root lives
    const TELMUR_MechanismConstraint* constraint = nullptr; // likewise; null for a joint end
};

// Everything the host learnt from one analysis. The root points into the document, which must
// outlive it; reset() deletes the root and the objects made for the report.
struct MechanismAnalysis {
    std::vector<std::string> potentialRoots;    // getNamesOfPotentialHierarchyRoots
    std::unique_ptr<TELMUR_MechanismRoot> root; // null when create answered null
    // The views the root looks for (mechanism revision views with occurrences), by identifier.
    std::vector<std::string> views;
    // The candidates whose hierarchy failed, in the order they were found. When create was not
    // called back (fewer than two candidates) only the name is known.
    std::vector<Candidate> failed;
    // Without a root but with one view: its components and constraints, made for the report
    // alone so that it can still say what took no part.
    std::vector<std::unique_ptr<TELMUR_MechanismComponent>> ownComponents;
    std::vector<std::unique_ptr<TELMUR_MechanismConstraint>> ownConstraints;

    // The components and constraints to report on: the root's, or the ones made for the report.
    std::vector<const TELMUR_MechanismComponent*> components() const;
    std::vector<const TELMUR_MechanismConstraint*> constraints() const;
    void reset();
};

// Runs the analysis on the document, with a callback that applies the reorderings in order.
MechanismAnalysis analyseMechanism(const TELMUR_Document& document,
                                   const std::vector<Reordering>& reorderings);

// Writes "PotentialHierarchyRoots", "MechanismRoot", "JtReferencePaths" and "Kinematics", each
// under its condition.
void writeMechanism(JsonObj& root, const MechanismAnalysis& analysis);

// The link's component's own JT reference paths (not its subtree's), each as its labels; an
// absent entry or a missing label is the empty string.
std::vector<std::vector<std::string>> jtPathsOf(const TELMUR_MechanismLink& link);

// Names of the joint types, degrees of freedom and driver types, for people.
const char* jointTypeName(TELMURTypes::JointType type);
const char* degreeOfFreedomName(TELMURTypes::DegreeOfFreedom dof);
const char* driverTypeName(TELMURWrapper_DriverComponent::DriverType type);
// Why a constraint is not a valid supported joint (its joint type or its number of markers);
// empty when it is one.
std::string whyNotSupported(const TELMUR_MechanismConstraint& constraint);
// The identifier of a marker, or "-" for none.
std::string markerId(const TELMURWrapper_Marker* marker);

} // namespace telmur_import
