// The robotics exports of telmur-import: --urdf, --sdf, --mjcf and --svg written into outputs of
// the run's output set, from the analysis that the JSON was written from.
#pragma once

#include "../Kinematics.h"
#include "../Options.h"

#include <string>
#include <vector>

namespace telmur_import {

class OutputSet;

// True when the options ask for any export.
bool wantsExports(const Options& options);

// Writes every export the options ask for into new outputs of the set, each streamed through
// the set's budget. Without a hierarchy (a document that did not load, or holds no mechanism)
// nothing is written, the old files stay, and one line on standard error says so. What a
// format cannot say, and every name that was changed, goes to standard error as warnings naming
// the output (a long list is cut short there; the comments in the files keep all), unless the
// options ask for quiet. False when an output failed (the set knows why).
bool writeExports(const Options& options, const MechanismAnalysis& analysis, OutputSet& outputs);

} // namespace telmur_import
