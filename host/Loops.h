// The loop view and the mobility of the analysed mechanism in telmur-import's outputs: the
// "Mobility" paragraph of --tree, the trees and cut joints of --dot, the --mobility JSON file,
// and the warnings on standard error.
#pragma once

#include "Kinematics.h"
#include "export/Mobility.h"

#include <iosfwd>
#include <string>
#include <vector>

namespace telmur_import {

struct LoopAnalysis {
    bool analysed = false; // a mechanism revision view was analysed (there is a root)
    telmur_export::LoopView view;
    telmur_export::Mobility mobility;
};

// The loop view and mobility of the analysis, made on the first call and kept in it.
const LoopAnalysis& loopAnalysis(const MechanismAnalysis& analysis);

// The "Mobility" paragraph: the trees the loop view built, the cut joints with their gaps, the
// Grübler-Kutzbach count, the degrees of freedom, the redundant constraints, the inputs and the
// passive joints, what is not counted and the warnings. Nothing without an analysed view.
void printMobility(std::ostream& out, const MechanismAnalysis& analysis);

// The --dot part of the loop view: a cluster per tree the analysis did not build, and a dashed
// edge per cut joint between the nodes of its bodies. drawn: the node number of each component
// the hierarchies drew; next: the number of the next node; clusters: how many were drawn.
void writeLoopDot(std::ostream& out, const MechanismAnalysis& analysis,
                  const std::vector<std::pair<const TELMUR_MechanismComponent*, long>>& drawn,
                  long next, int clusters);

// The --mobility file: the mobility of the analysed mechanism as JSON (layout in the README).
std::string mobilityJson(const std::string& file, const MechanismAnalysis& analysis, bool compact);

// Prints the warnings of the loop view and the mobility, when an output made them, as
// "FILE: warning: ..." lines: at most 40, then a count.
void printLoopWarnings(std::ostream& out, const std::string& file,
                       const MechanismAnalysis& analysis);

} // namespace telmur_import
