// The --tree output: one line per link, indented by depth with box-drawing connectors, walked
// in output order with the links' walk, so a chain of any depth prints without recursion and,
// past kMaxTreeIndent levels, without growing its indentation.
#include "TreeText.h"
#include "Text.h"

#include "Loops.h"
#include "export/JointTree.h"

#include <charconv>
#include <ostream>
#include <set>
#include <vector>

namespace telmur_import {

namespace {

using telmur_export::text;

// " exported as "NAME"" when the exports write another name than the library's; else empty.
std::string exportedAs(std::string_view library, std::string_view exported) {
    return exported == library ? std::string() : " exported as \"" + std::string(exported) + "\"";
}

// The occurrence ID goes in parentheses only when it is there and not empty, and the export name
// is compared with the bare name, not with the label built so far. A component "Arm" with
// occurrence "o5" that the exports call "Arm_1" reads: Arm (o5) exported as "Arm_1". The link
// lines and the leftover lists share this label, so a component can be matched between them.
std::string componentLabel(const TELMUR_MechanismComponent& component) {
    std::string label = text(component.getName());
    if (component.getOccurrence() && !component.getOccurrence()->getID().isEmpty())
        label += " (" + text(component.getOccurrence()->getID()) + ")";
    return label + exportedAs(text(component.getName()), telmur_export::exportName(component));
}

// Velocity and acceleration are asked for by presence, not by value, so a driver set to 0 still
// prints "velocity 0".
std::string driverText(const TELMURWrapper_DriverComponent& driver) {
    std::string s = std::string("driver ") + TELMUR_nameOf(driver.getDriverType()) + " " +
                    TELMUR_nameOf(driver.getDegreeOfFreedom());
    if (driver.hasVelocity())
        s += " velocity " + formatNumber(driver.getVelocity());
    if (driver.hasAcceleration())
        s += " acceleration " + formatNumber(driver.getAcceleration());
    return s;
}

// The outer list is separated by ", " and each inner list by " + ". An empty path prints as "-",
// so its place in the list stays visible: {{"a.jt", "b.jt"}, {""}} gives "JT a.jt + b.jt, -".
// Without paths the result is empty, and linkLine then leaves the part out.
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
    // Collected first and joined at the end, so that the optional parts that are absent leave no
    // stray comma. The joint part is pushed for every link, so the line never ends at its colon.
    std::vector<std::string> parts;
    const TELMUR_MechanismConstraint* constraint = link.getConstraint();
    std::string joint = TELMUR_nameOf(link.getJointType());
    if (constraint)
        joint.append(" ")
            .append(text(constraint->getID()))
            .append(exportedAs(text(constraint->getID()), telmur_export::exportName(*constraint)));
    else
        joint += " (no constraint: the open end of a joint chain)";
    parts.push_back(joint);
    if (link.getEntranceMarker())
        parts.push_back("entrance " + markerId(link.getEntranceMarker()));
    if (link.getBindingMarker())
        parts.push_back("binding " + markerId(link.getBindingMarker()));
    // The joint as the robotics exports write it: its origin in the parent link's frame and
    // its axis in the link's.
    if (!link.isRoot())
        parts.push_back(telmur_export::jointGeometryText(telmur_export::describeLink(link)));
    if (const TELMURWrapper_JointLimits* limits = link.getJointLimits())
        parts.push_back(telmur_export::limitsText(*limits));
    if (const TELMURWrapper_DriverComponent* driver = link.getDriverComponent())
        parts.push_back(driverText(*driver));
    const std::string jt = jtText(link);
    if (!jt.empty())
        parts.push_back(jt);

    // A link need not have a component; its own name then stands in, without occurrence or export
    // name.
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
    std::string prefix;
    // The lengths are in bytes and must be stored, not computed from the depth: "│  " takes five
    // bytes in UTF-8 while the three blanks of a last child take three. The first entry, 0, is the
    // empty prefix and is never dropped.
    std::vector<std::size_t> ends{0}; // ends[k]: the prefix's length with k segments
    // The walk must give a parent before its children, as each line builds on the prefix its
    // ancestors left. With A and C below the root and B below A: A prints "├─ " and leaves one
    // segment, B at depth 2 prints "│  └─ ", and C, back at depth 1, cuts the prefix to nothing
    // and prints "└─ ".
    root.walk([&](const TELMUR_MechanismLink& link, int depth) {
        // A link without component or constraint puts a null pointer in the set. That changes
        // nothing in printLeftovers, which looks up only the pointers that the root itself lists.
        placed.insert(link.getComponent());
        used.insert(link.getConstraint());
        const bool last = link.isLastChild();

        // The prefix holds a segment for each ancestor between the root and the parent.
        const std::size_t segments =
            static_cast<std::size_t>(std::min(std::max(depth - 1, 0), kMaxTreeIndent));
        // Cuts away what deeper links of an earlier branch left behind; ends is shortened with it,
        // so its last entry is again the length of the prefix. The inner min keeps the index
        // within ends.
        prefix.resize(ends[std::min(segments, ends.size() - 1)]);
        ends.resize(std::min(segments, ends.size() - 1) + 1);
        std::string line = prefix;
        if (depth > 0)
            line += last ? "└─ " : "├─ ";
        if (depth > kMaxTreeIndent)
            line += "[level " + std::to_string(depth) + "] ";
        out << line << linkLine(link) << '\n';

        // Leaves a segment for the descendants. The root has no connector and so adds none, and a
        // leaf has nobody to read it. Links at depth 24 still add theirs, the 24th; from depth 25
        // on every line reuses those 24 segments and names its level.
        if (!link.isLeaf() && depth >= 1 && depth <= kMaxTreeIndent) {
            prefix += last ? "   " : "│  ";
            ends.push_back(prefix.size());
        }
    });
}

std::string joined(const std::vector<std::string>& items) {
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i)
        s += (i == 0 ? "" : ", ") + items[i];
    return s;
}

// Why a constraint is not a valid supported joint, in words.
std::string whyNotSupported(const TELMUR_MechanismConstraint& constraint) {
    using Support = TELMUR_MechanismConstraint::JointSupport;
    const TELMURTypes::JointType type = constraint.getJointType();
    const auto count = [](int n) { return std::to_string(n) + (n == 1 ? " marker" : " markers"); };
    switch (constraint.getJointSupport()) {
    // Only the wrong number of markers leaves the switch, as its text needs both counts: with 2
    // required and 1 present it ends in "joint needs 2 markers, it has 1 marker". A supported
    // joint gives an empty text.
    case Support::Supported:
        return {};
    case Support::NoDefinition:
        return "its constraint definition is missing or is not a constraint";
    case Support::NoJointData:
        return "its constraint has no joint data";
    case Support::UnsupportedJointType:
        return std::string("its joint type, ") + TELMUR_nameOf(type) + ", is not supported";
    case Support::WrongNumberOfMarkers:
        break;
    }
    const int required = TELMUR_MechanismConstraint::getRequiredNumMarkers(type);
    return std::string("a ") + TELMUR_nameOf(type) + " joint needs " + count(required) +
           ", it has " + count(constraint.getNumMarkers());
}

// The candidate must have a component, which is read without a check. Running out of memory is the
// one outcome put in words; a candidate that failed otherwise is listed without a reason.
std::string candidateLine(const TELMUR_MechanismRoot::Candidate& candidate) {
    std::string line = componentLabel(*candidate.component);
    if (candidate.constraint)
        line += ", held by fixed joint " + text(candidate.constraint->getID());
    else
        line += ", the open end of a joint chain";
    if (candidate.outcome == TELMUR_MechanismRoot::CandidateOutcome::OutOfMemory)
        line += ", out of memory";
    return line;
}

// What took no part in the hierarchies: the constraints, the candidates whose hierarchy was not
// built, the components no hierarchy placed.
void printLeftovers(std::ostream& out, const TELMUR_MechanismRoot* root,
                    const std::set<const TELMUR_MechanismComponent*>& placed,
                    const std::set<const TELMUR_MechanismConstraint*>& used) {
    // Each of the three lists is gathered before its heading is printed, because the heading
    // itself says "none" when the list is empty. With a null root all three say so.
    std::vector<std::string> constraints;
    if (root)
        for (const TELMUR_MechanismConstraint* constraint : root->getConstraints()) {
            // Validity is tested first: a constraint that is not a valid supported joint is listed
            // with its reason even if a link refers to it, and only valid ones are looked up among
            // the used.
            if (!constraint->isValidSupportedJoint())
                constraints.push_back(
                    text(constraint->getID()) +
                    ": not a valid supported joint: " + whyNotSupported(*constraint));
            else if (!used.count(constraint))
                constraints.push_back(text(constraint->getID()) + ": valid " +
                                      TELMUR_nameOf(constraint->getJointType()) +
                                      " joint, but no link uses it");
        }
    out << "\nConstraints that took no part:" << (constraints.empty() ? " none" : "") << '\n';
    for (const std::string& line : constraints)
        out << "  " << line << '\n';

    std::vector<std::string> failed;
    if (root)
        for (const TELMUR_MechanismRoot::Candidate& candidate : root->getCandidates())
            if (candidate.outcome != TELMUR_MechanismRoot::CandidateOutcome::Built)
                failed.push_back(candidateLine(candidate));
    out << "Candidates whose hierarchy failed:" << (failed.empty() ? " none" : "") << '\n';
    for (const std::string& line : failed)
        out << "  " << line << '\n';

    std::vector<std::string> unplaced;
    if (root)
        for (const TELMUR_MechanismComponent* component : root->getComponents())
            if (!placed.count(component))
                unplaced.push_back(componentLabel(*component));
    out << "Components that no hierarchy placed:" << (unplaced.empty() ? " none" : "") << '\n';
    for (const std::string& line : unplaced)
        out << "  " << line << '\n';
}

std::vector<std::string> viewIds(const TELMUR_MechanismAnalysis::Views& views) {
    std::vector<std::string> ids;
    for (const TELMURWrapper_MechanismRevisionView* view : views)
        ids.push_back(text(view->getID()));
    return ids;
}

} // namespace

std::string formatNumber(double value) {
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the conversion cannot run out of room and its error code is not read. to_chars writes no
    // terminating null, hence the string made from the two pointers.
    char buffer[32];
    const std::to_chars_result result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

// Which views there are to choose from, for a document without root.
void printViews(std::ostream& out, const MechanismAnalysis& analysis) {
    // Prints nothing when the document has no views, so callers need not check. The hint about
    // --view appears only when there is more than one to choose from.
    if (analysis.documentViews.isEmpty())
        return;
    out << "Mechanism revision views: " << viewsText(analysis.documentViews)
        << (analysis.documentViews.size() > 1 ? "; choose one with --view ID" : "") << ".\n";
}

void printTree(std::ostream& out, const MechanismAnalysis& analysis) {
    // Tested before the library's analysis, which may be absent: a view that was asked for and not
    // found is reported either way, while a missing analysis alone prints nothing.
    if (!analysis.missingView.empty()) {
        out << "No mechanism revision view '" << analysis.missingView << "' in the document.\n";
        printViews(out, analysis);
        return;
    }
    if (!analysis.library)
        return;
    using Status = TELMUR_MechanismAnalysis::Status;
    const TELMUR_MechanismAnalysis& library = *analysis.library;
    const std::vector<std::string> views = viewIds(library.getViews());
    const ACL_StringVector& names = library.getNamesOfPotentialHierarchyRoots();
    // Read without a check only under Status::Built. The other statuses may come with a null root,
    // which printLeftovers accepts.
    const TELMUR_MechanismRoot* root = library.getRoot();
    switch (library.getStatus()) {
    case Status::Built:
        out << "Mechanism " << text(root->getName());
        if (root->getRevisionView())
            out << " (view " << text(root->getRevisionView()->getID()) << ")";
        out << ": " << root->getComponents().size() << " components, "
            << root->getConstraints().size() << " constraints, " << root->getHierarchies().size()
            << " of " << names.size() << " candidate hierarchies built\n";
        break;
    // The two statuses about the number of views return at once. Those from NoCandidate on concern
    // one view and leave the switch instead, so the potential roots, the leftovers and the
    // mobility still follow.
    case Status::NoMechanismView:
        out << "No mechanism root: the document lists no mechanism revision view with "
               "occurrences.\n";
        printViews(out, analysis);
        return;
    case Status::SeveralMechanismViews:
        out << "No mechanism root: the document lists " << views.size()
            << " mechanism revision views with occurrences (" << joined(views)
            << "); the analysis needs exactly one.\n";
        printViews(out, analysis);
        return;
    case Status::NoCandidate:
    case Status::NoHierarchy:
    case Status::OutOfMemory:
        // The "?" keeps views[0] from being read when the list is empty.
        out << "No mechanism root for view " << (views.empty() ? std::string("?") : views[0])
            << ": "
            << (library.getStatus() == Status::NoCandidate   ? "no component qualifies as a root"
                : library.getStatus() == Status::NoHierarchy ? "no hierarchy could be built"
                                                             : "memory ran out")
            << ".\n";
        printViews(out, analysis);
        break;
    }
    if (!names.isEmpty()) {
        out << "Potential hierarchy roots: ";
        for (int i = 0; i < names.size(); ++i)
            out << (i == 0 ? "" : ", ") << names[i].c_str();
        out << '\n';
    }

    // Both sets are filled across all hierarchies and read only afterwards, so printLeftovers must
    // come after the loop; called earlier, it would report every component as unplaced and every
    // valid constraint as unused.
    std::set<const TELMUR_MechanismComponent*> placed;
    std::set<const TELMUR_MechanismConstraint*> used;
    const TELMUR_MechanismRoot* built = analysis.root();
    if (built) {
        const int count = built->getHierarchies().size();
        for (int i = 0; i < count; ++i) {
            out << "\nHierarchy " << (i + 1) << " of " << count << ":\n";
            printHierarchy(out, *built->getHierarchies()[i], placed, used);
        }
    }
    printLeftovers(out, root, placed, used);
    printMobility(out, analysis);
}

} // namespace telmur_import
