// The mechanism analysis as telmur-import runs it: the library's analysis with the reordering
// callback, and the members "PotentialHierarchyRoots", "MechanismRoot", "JtReferencePaths" and
// "Kinematics" of the output.
#pragma once

#include "Options.h"
#include "export/LoopView.h"

#include <telmur/TELMUR.h>

#include <memory>
#include <string>
#include <vector>

class JsonObj;

namespace telmur_import {

struct LoopAnalysis;

// What telmur-import keeps of one analysis. The analysis points into the document, which must
// outlive it; reset() deletes it.
struct MechanismAnalysis {
    std::unique_ptr<TELMUR_MechanismAnalysis> library; // null when none was run
    // Every mechanism revision view of the document, with occurrences or not.
    TELMUR_MechanismAnalysis::Views documentViews;
    // The view asked for with --view when the document has no such view (library is then null).
    std::string missingView;
    // The candidates in the order the reordering left them (empty when the callback did not
    // run: there were fewer than two), for the loop view.
    std::vector<telmur_export::CandidateRef> candidateOrder;
    // The loop view and mobility, made by loopAnalysis() when an output first needs them.
    mutable std::shared_ptr<const LoopAnalysis> loops;

    // The root create would answer: the analysis's root when it was built, else null.
    const TELMUR_MechanismRoot* root() const;
    void reset() {
        loops.reset();
        library.reset();
        documentViews.removeAll();
    }
};

// Runs the analysis on the document (on its view with the identifier view when that is not
// empty), with a callback that applies the reorderings in order.
MechanismAnalysis analyseMechanism(const TELMUR_Document& document,
                                   const std::vector<Reordering>& reorderings,
                                   const std::string& view = {});

// The document's views as "robot-view (3 occurrences), empty-view (no occurrences)".
std::string viewsText(const TELMUR_MechanismAnalysis::Views& views);

// Writes "PotentialHierarchyRoots", "MechanismRoot", "JtReferencePaths" and "Kinematics", each
// under its condition.
void writeMechanism(JsonObj& root, const MechanismAnalysis& analysis);

// The link's component's own JT reference paths (not its subtree's), each as its labels; an
// absent entry or a missing label is the empty string.
std::vector<std::vector<std::string>> jtPathsOf(const TELMUR_MechanismLink& link);

// The identifier of a marker, or "-" for none.
std::string markerId(const TELMURWrapper_Marker* marker);

} // namespace telmur_import
