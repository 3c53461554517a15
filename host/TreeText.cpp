// The --tree output: one line per link, indented by depth with box-drawing connectors, walked
// with an explicit stack (children in order, depth first), so a chain of any depth prints
// without recursion and, past kMaxTreeIndent levels, without growing its indentation.
#include "TreeText.h"

#include <charconv>
#include <ostream>
#include <set>
#include <vector>

namespace telmur_import {

namespace {

std::string text(const ACL_String& s) {
    return std::string(s.c_str());
}

std::string componentLabel(const TELMUR_MechanismComponent& component) {
    std::string label = text(component.getName());
    if (component.getOccurrence() && !component.getOccurrence()->getID().isEmpty())
        label += " (" + text(component.getOccurrence()->getID()) + ")";
    return label;
}

std::string limitsText(const TELMURWrapper_JointLimits& limits) {
    std::string s = std::string("limits ") + degreeOfFreedomName(limits.getDegreeOfFreedom());
    if (limits.hasLowerLimit() && limits.hasUpperLimit())
        s += " " + formatNumber(limits.getLowerLimit()) + " to " +
             formatNumber(limits.getUpperLimit());
    else if (limits.hasLowerLimit())
        s += " from " + formatNumber(limits.getLowerLimit());
    else if (limits.hasUpperLimit())
        s += " up to " + formatNumber(limits.getUpperLimit());
    else
        s += " without range";
    return s;
}

std::string driverText(const TELMURWrapper_DriverComponent& driver) {
    std::string s = std::string("driver ") + driverTypeName(driver.getDriverType()) + " " +
                    degreeOfFreedomName(driver.getDegreeOfFreedom());
    if (driver.hasVelocity())
        s += " velocity " + formatNumber(driver.getVelocity());
    if (driver.hasAcceleration())
        s += " acceleration " + formatNumber(driver.getAcceleration());
    return s;
}

std::string jtText(const TELMUR_MechanismLink& link) {
    const std::vector<std::vector<std::string>> paths = jtPathsOf(link);
    if (paths.empty())
        return {};
    std::string s = "JT";
    for (std::size_t p = 0; p < paths.size(); ++p) {
        s += p == 0 ? " " : ", ";
        for (std::size_t i = 0; i < paths[p].size(); ++i) {
            if (i > 0)
                s += " + ";
            s += paths[p][i].empty() ? std::string("-") : paths[p][i];
        }
    }
    return s;
}

// One link: who it is, how it hangs on its parent, and what it carries.
std::string linkLine(const TELMUR_MechanismLink& link) {
    std::vector<std::string> parts;
    const TELMUR_MechanismConstraint* constraint = link.getConstraint();
    std::string joint = jointTypeName(link.getJointType());
    if (constraint)
        joint += " " + text(constraint->getID());
    else
        joint += " (no constraint: the open end of a joint chain)";
    parts.push_back(joint);
    if (link.getEntranceMarker())
        parts.push_back("entrance " + markerId(link.getEntranceMarker()));
    if (link.getBindingMarker())
        parts.push_back("binding " + markerId(link.getBindingMarker()));
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits())
        parts.push_back(limitsText(*limits));
    if (const TELMURWrapper_DriverComponent* driver = link.getDriverComponent())
        parts.push_back(driverText(*driver));
    const std::string jt = jtText(link);
    if (!jt.empty())
        parts.push_back(jt);

    std::string line =
        link.getComponent() ? componentLabel(*link.getComponent()) : text(link.getName());
    line += ":";
    for (std::size_t i = 0; i < parts.size(); ++i)
        line += (i == 0 ? " " : ", ") + parts[i];
    return line;
}

// Prints one hierarchy. Each line's prefix is one segment per ancestor below the root ("│  "
// while that ancestor has later siblings, else blanks) and a connector; the prefix is kept as
// one string cut back to the current depth, so each line costs its own length.
void printHierarchy(std::ostream& out, const TELMUR_MechanismLink& root,
                    std::set<const TELMUR_MechanismComponent*>& placed,
                    std::set<const TELMUR_MechanismConstraint*>& used) {
    struct Pending {
        const TELMUR_MechanismLink* link;
        int depth;
        bool last; // the last child of its parent
    };
    std::vector<Pending> stack{{&root, 0, true}};
    std::string prefix;
    std::vector<std::size_t> ends{0}; // ends[k]: the prefix's length with k segments
    while (!stack.empty()) {
        const Pending pending = stack.back();
        stack.pop_back();
        const TELMUR_MechanismLink& link = *pending.link;
        placed.insert(link.getComponent());
        used.insert(link.getConstraint());

        // The prefix holds a segment for each ancestor between the root and the parent.
        const std::size_t segments =
            static_cast<std::size_t>(std::min(std::max(pending.depth - 1, 0), kMaxTreeIndent));
        prefix.resize(ends[std::min(segments, ends.size() - 1)]);
        ends.resize(std::min(segments, ends.size() - 1) + 1);
        std::string line = prefix;
        if (pending.depth > 0)
            line += pending.last ? "└─ " : "├─ ";
        if (pending.depth > kMaxTreeIndent)
            line += "[level " + std::to_string(pending.depth) + "] ";
        out << line << linkLine(link) << '\n';

        ACL_PointerVector<const TELMUR_MechanismLink> children;
        link.getChildren(children);
        if (children.isEmpty())
            continue;
        if (pending.depth >= 1 && pending.depth <= kMaxTreeIndent) {
            prefix += pending.last ? "   " : "│  ";
            ends.push_back(prefix.size());
        }
        for (int i = children.size() - 1; i >= 0; --i)
            stack.push_back({children[i], pending.depth + 1, i == children.size() - 1});
    }
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i)
        s += (i == 0 ? "" : ", ") + items[i];
    return s;
}

void printLeftovers(std::ostream& out, const MechanismAnalysis& analysis,
                    const std::set<const TELMUR_MechanismComponent*>& placed,
                    const std::set<const TELMUR_MechanismConstraint*>& used) {
    std::vector<std::string> constraints;
    for (const TELMUR_MechanismConstraint* constraint : analysis.constraints()) {
        const std::string why = whyNotSupported(*constraint);
        if (!why.empty())
            constraints.push_back(text(constraint->getID()) +
                                  ": not a valid supported joint: " + why);
        else if (!used.count(constraint))
            constraints.push_back(text(constraint->getID()) + ": valid " +
                                  jointTypeName(constraint->getJointType()) +
                                  " joint, but no link uses it");
    }
    out << "\nConstraints that took no part:" << (constraints.empty() ? " none" : "") << '\n';
    for (const std::string& line : constraints)
        out << "  " << line << '\n';

    out << "Candidates whose hierarchy failed:" << (analysis.failed.empty() ? " none" : "") << '\n';
    for (const Candidate& candidate : analysis.failed) {
        out << "  " << candidate.name;
        if (!candidate.occurrence.empty())
            out << " (" << candidate.occurrence << ")";
        if (!candidate.fixedJoint.empty())
            out << ", held by fixed joint " << candidate.fixedJoint;
        else if (!candidate.occurrence.empty())
            out << ", the open end of a joint chain";
        out << '\n';
    }

    std::vector<std::string> unplaced;
    for (const TELMUR_MechanismComponent* component : analysis.components())
        if (!placed.count(component))
            unplaced.push_back(componentLabel(*component));
    out << "Components that no hierarchy placed:" << (unplaced.empty() ? " none" : "") << '\n';
    for (const std::string& line : unplaced)
        out << "  " << line << '\n';
}

} // namespace

std::string formatNumber(double value) {
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void printTree(std::ostream& out, const MechanismAnalysis& analysis) {
    const TELMUR_MechanismRoot* root = analysis.root.get();
    if (!root) {
        if (analysis.views.empty()) {
            out << "No mechanism root: the document lists no mechanism revision view with "
                   "occurrences.\n";
            return;
        }
        if (analysis.views.size() > 1) {
            out << "No mechanism root: the document lists " << analysis.views.size()
                << " mechanism revision views with occurrences (" << joined(analysis.views)
                << "); the analysis needs exactly one.\n";
            return;
        }
        out << "No mechanism root for view " << analysis.views[0] << ": "
            << (analysis.potentialRoots.empty() ? "no component qualifies as a root"
                                                : "no hierarchy could be built")
            << ".\n";
    } else {
        out << "Mechanism " << text(root->getName());
        if (root->getRevisionView())
            out << " (view " << text(root->getRevisionView()->getID()) << ")";
        out << ": " << root->getComponents().size() << " components, "
            << root->getConstraints().size() << " constraints, " << root->getHierarchies().size()
            << " of " << analysis.potentialRoots.size() << " candidate hierarchies built\n";
    }
    if (!analysis.potentialRoots.empty())
        out << "Potential hierarchy roots: " << joined(analysis.potentialRoots) << '\n';

    std::set<const TELMUR_MechanismComponent*> placed;
    std::set<const TELMUR_MechanismConstraint*> used;
    if (root) {
        const int count = root->getHierarchies().size();
        for (int i = 0; i < count; ++i) {
            out << "\nHierarchy " << (i + 1) << " of " << count << ":\n";
            printHierarchy(out, *root->getHierarchies()[i], placed, used);
        }
    }
    printLeftovers(out, analysis, placed, used);
}

} // namespace telmur_import
