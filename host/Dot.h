// The --dot output of telmur-import: the hierarchies as a Graphviz graph.
#pragma once

#include "Kinematics.h"

#include <iosfwd>
#include <string>

namespace telmur_import {

// Writes a directed graph: one cluster per hierarchy, one node per link (its component's name
// and occurrence), one edge per joint from parent to child, labelled with the joint type, the
// constraint and the entrance and binding markers. A root held by a fixed joint hangs on a
// ground point by a dashed edge. Without a root the graph is empty and its label says so.
void writeDot(std::ostream& out, const MechanismAnalysis& analysis);

// The text as the inside of a DOT string: quotes and backslashes escaped, line ends as \n,
// other control bytes as spaces, bytes that are not valid UTF-8 as U+FFFD.
std::string dotEscape(const std::string& text);

} // namespace telmur_import
