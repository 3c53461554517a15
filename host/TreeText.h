// The --tree output of telmur-import: the hierarchies as an indented text tree, then what took
// no part in them.
#pragma once

#include "Kinematics.h"

#include <iosfwd>
#include <string>

namespace telmur_import {

// Links deeper than this are not indented further; their lines name their level instead.
inline constexpr int kMaxTreeIndent = 24;

// Prints the analysis: the mechanism, each hierarchy with one line per link (name, occurrence,
// joint type and constraint, entrance and binding markers, limits, driver, JT files), then the
// constraints that took no part and why, the candidates whose hierarchy failed and the
// components that no hierarchy placed. Without a root it says why there is none.
void printTree(std::ostream& out, const MechanismAnalysis& analysis);

// A number as the shortest text that reads back to it, without the locale.
std::string formatNumber(double value);

} // namespace telmur_import
