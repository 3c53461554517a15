// The loop view and mobility in telmur-import's outputs: made once per analysis, written as the
// "Mobility" paragraph, as Graphviz clusters and dashed edges, and as JSON through the host's
// JSON model. Trees are printed from the view's depth-first order, without recursion.
#include "Loops.h"
#include "Text.h"

#include "Dot.h"
#include "TreeText.h"
#include "export/LoopExport.h"

#include <Halvoran/HostAPI.h>

#include <ostream>
#include <unordered_map>

namespace telmur_import {

namespace {

using telmur_export::LoopBody;
using telmur_export::LoopJoint;
using telmur_export::LoopJointType;
using telmur_export::LoopTree;
using telmur_export::LoopView;
using telmur_export::Mobility;

// At most this many loop warnings on standard error; --mobility and --tree list them all.
constexpr std::size_t kMaxLoopWarnings = 40;
// Lists of joints in the paragraph are counted past this many.
constexpr std::size_t kMaxListed = 40;

using telmur_export::text;

// Derives the loop view and its mobility from a mechanism analysis and renders them for people,
// for Graphviz and for programs. The printing functions get their data from loopAnalysis(), which
// keeps it in the analysis, so they agree with each other whichever runs first;
// printLoopWarnings() alone just looks at what is already there. Bodies, joints and trees refer to
// each other by index into the vectors of the view. Body 0 is the world, and a negative joint,
// tree or hierarchy index means none.
std::string occurrenceOf(const LoopBody& body) {
    if (!body.component || !body.component->getOccurrence())
        return {};
    return text(body.component->getOccurrence()->getID());
}

std::string bodyLabel(const LoopBody& body) {
    const std::string occurrence = occurrenceOf(body);
    return occurrence.empty() ? body.name : body.name + " (" + occurrence + ")";
}

std::string markerName(const TELMURWrapper_Marker* marker) {
    return marker ? text(marker->getID()) : std::string("-");
}

// The joints' identifiers, or their count when there are more than 40.
std::string joinedIds(const LoopView& view, const std::vector<int>& joints, bool markCuts) {
    // Exactly 40 joints are still listed by identifier; 41 become "41 joints (--mobility FILE
    // lists them)". An empty list reads "none".
    if (joints.size() > kMaxListed)
        return std::to_string(joints.size()) + " joints (--mobility FILE lists them)";
    std::string s;
    for (int j : joints)
        s += (s.empty() ? "" : ", ") + view.joints[j].id +
             (markCuts && view.joints[j].cut ? " (cut)" : "");
    return s.empty() ? "none" : s;
}

// How a body hangs on its parent, for the tree lines.
std::string linkText(const LoopView& view, int b) {
    const LoopBody& body = view.bodies[b];
    // Must come before the lookup below, since a negative index has no entry in joints.
    if (body.joint < 0)
        return "root without fixed joint";
    const LoopJoint& joint = view.joints[body.joint];
    // Reading marker[1] as the body's own marker relies on the world being body[0] of such a
    // joint.
    if (body.parent == 0)
        return "fixed " + joint.id + ", binding " + markerName(joint.marker[1]);
    // A joint may name its two bodies in either order, whatever the tree made of them. The
    // entrance is the end on the parent: with bodies {5, 2} and parent 2 it is end 1, and the
    // binding is end 0.
    const int entrance = joint.body[0] == body.parent ? 0 : 1;
    // The joint as the exports write it: its origin in the parent link's frame, its axis.
    const telmur_export::ExportLink link =
        telmur_export::describeLink(telmur_export::loopLinkPieces(view, b));
    return std::string(loopJointTypeName(joint.type)) + " " + joint.id + ", entrance " +
           markerName(joint.marker[entrance]) + ", binding " +
           markerName(joint.marker[1 - entrance]) + ", " + telmur_export::jointGeometryText(link);
}

// One tree of the view, indented as the hierarchies are: a segment per ancestor below the root
// ("│  " while it has later siblings), capped at kMaxTreeIndent levels.
void printLoopTree(std::ostream& out, const LoopView& view, const LoopTree& tree,
                   const std::string& indent) {
    // The bodies come depth first, so siblings appear in order and the last write for a parent
    // leaves its last child.
    std::unordered_map<int, int> lastChild;
    for (int b : tree.bodies)
        lastChild[view.bodies[b].parent] = b;
    std::string prefix;
    // ends[k] is the length of the prefix with k segments. The lengths have to be kept because "│"
    // takes several bytes in UTF-8, so the two kinds of segment differ in size and the prefix
    // cannot be cut at a fixed multiple.
    std::vector<std::size_t> ends{0};
    for (int b : tree.bodies) {
        const LoopBody& body = view.bodies[b];
        const int depth = body.depth;
        const bool last = depth == 0 || lastChild[body.parent] == b;
        // A body at depth 3 has two segments, one for each ancestor below the root; depths 0 and 1
        // have none.
        const std::size_t segments =
            static_cast<std::size_t>(std::min(std::max(depth - 1, 0), kMaxTreeIndent));
        // Goes back to the prefix of this body's ancestors, dropping what deeper bodies before it
        // added. The entry for zero segments is never removed, so ends.size() - 1 cannot wrap
        // around.
        prefix.resize(ends[std::min(segments, ends.size() - 1)]);
        ends.resize(std::min(segments, ends.size() - 1) + 1);
        std::string line = indent + prefix;
        if (depth > 0)
            line += last ? "└─ " : "├─ ";
        // Beyond the cap the indentation stops growing, so the depth is given as a number instead.
        if (depth > kMaxTreeIndent)
            line += "[level " + std::to_string(depth) + "] ";
        out << line << bodyLabel(body) << ": " << linkText(view, b) << '\n';
        // Adds this body's own segment for its descendants: a child of a depth 1 body that has
        // later siblings starts with "│  ". The root adds none, which puts its children directly
        // at the indent.
        if (depth >= 1 && depth <= kMaxTreeIndent) {
            prefix += last ? "   " : "│  ";
            ends.push_back(prefix.size());
        }
    }
}

// Asks for measured first, because the distance and the angle are worth printing only for a gap
// that was measured; a closed gap is named without its remaining numbers.
std::string gapText(const telmur_export::ClosureGap& gap) {
    if (!gap.measured)
        return "does not close: its markers lie too far apart to measure";
    if (gap.closed())
        return "closes";
    return "does not close: " + formatNumber(gap.distance) + " m and " + formatNumber(gap.angle) +
           " rad apart";
}

std::string cutText(const LoopView& view, int j, const telmur_export::ClosureGap& gap) {
    const LoopJoint& joint = view.joints[j];
    std::string s = joint.id + ": " + loopJointTypeName(joint.type);
    if (joint.type != LoopJointType::Fixed)
        s += std::string(" (") + telmur_export::directionName(joint.direction) + ")";
    // Body 0 is the world, so just the other end is named, with its marker from the same index 1.
    if (joint.body[0] == 0)
        s += " holding " + bodyLabel(view.bodies[joint.body[1]]) + " at " +
             markerName(joint.marker[1]) + " in the world";
    else
        s += " between " + bodyLabel(view.bodies[joint.body[0]]) + " at " +
             markerName(joint.marker[0]) + " and " + bodyLabel(view.bodies[joint.body[1]]) +
             " at " + markerName(joint.marker[1]);
    return s + ", " + gapText(gap);
}

// The redundant constraints grouped by joint: "j-close (z, rx, ry)".
std::string redundantText(const LoopView& view, const Mobility& mobility) {
    std::string s;
    // Compares each entry with its neighbours to open and close the brackets: j1 z, j1 rx, j2 z
    // becomes "j1 (z, rx), j2 (z)". The entries of one joint must therefore stand next to each
    // other; if they were scattered, the joint would be named several times.
    for (std::size_t i = 0; i < mobility.redundant.size(); ++i) {
        const auto& r = mobility.redundant[i];
        const bool first = i == 0 || mobility.redundant[i - 1].joint != r.joint;
        const bool last =
            i + 1 == mobility.redundant.size() || mobility.redundant[i + 1].joint != r.joint;
        if (first)
            s += (s.empty() ? "" : ", ") + view.joints[r.joint].id + " (";
        else
            s += ", ";
        s += telmur_export::directionName(r.direction);
        if (last)
            s += ")";
    }
    return s;
}

// An empty list still writes the key with an empty array, so readers can count on the member.
void writeIds(JsonObj& obj, const char* key, const LoopView& view, const std::vector<int>& joints) {
    if (JsonArray* array = Halvoran::addArray(obj, key))
        for (int j : joints)
            Halvoran::writeString(*array, view.joints[j].id.c_str());
}

void writeBody(JsonObj& obj, const char* nameKey, const LoopBody& body) {
    Halvoran::writeString(obj, nameKey, body.name.c_str());
    const std::string occurrence = occurrenceOf(body);
    if (!occurrence.empty())
        Halvoran::writeString(obj, "Occurrence", occurrence.c_str());
}

} // namespace

// Fills the cache through the mutable member, which is why a const analysis is enough. The
// reference stays good until the analysis is reset or destroyed. Changes to candidateOrder after
// the first call have no effect while the cached result is there.
const LoopAnalysis& loopAnalysis(const MechanismAnalysis& analysis) {
    if (!analysis.loops) {
        auto loops = std::make_shared<LoopAnalysis>();
        const TELMUR_MechanismRoot* root = analysis.library ? analysis.library->getRoot() : nullptr;
        // The result is cached even without a root, so this flag tells the callers that print
        // numbers whether there is a mechanism behind them.
        loops->analysed = root != nullptr;
        loops->view = telmur_export::buildLoopView(root, analysis.candidateOrder, "");
        loops->mobility = telmur_export::analyseMobility(loops->view);
        // Stored only when both parts are complete: if building either one throws, the cache stays
        // empty and the next call starts afresh.
        analysis.loops = std::move(loops);
    }
    return *analysis.loops;
}

void printMobility(std::ostream& out, const MechanismAnalysis& analysis) {
    const LoopAnalysis& loops = loopAnalysis(analysis);
    if (!loops.analysed)
        return;
    const LoopView& view = loops.view;
    const Mobility& mobility = loops.mobility;
    out << "\nMobility of " << view.name << ":\n";
    // Only the list of trees and cuts depends on loops; the counts further down are printed for
    // every mechanism.
    if (!view.hasLoops()) {
        out << "  No loop: the hierarchies are the loop view.\n";
    } else {
        out << "  Loop view: " << view.trees.size()
            << (view.trees.size() == 1 ? " tree, " : " trees, ") << view.cuts.size()
            << (view.cuts.size() == 1 ? " loop" : " loops") << " closed by cut joints\n";
        for (std::size_t t = 0; t < view.trees.size(); ++t) {
            const LoopTree& tree = view.trees[t];
            out << "  Tree " << t + 1;
            // Such a tree is one of the mechanism's own hierarchies, so a single line refers to it
            // and its bodies are not repeated. Trees and hierarchies are counted from 0 inside and
            // from 1 in the output.
            if (tree.hierarchy >= 0) {
                out << ": hierarchy " << tree.hierarchy + 1 << ", "
                    << bodyLabel(view.bodies[tree.root]) << '\n';
                continue;
            }
            out << ", built for the loops:\n";
            printLoopTree(out, view, tree, "    ");
        }
        out << "  Cut joints:\n";
        // gaps runs parallel to cuts: entry k of one belongs to entry k of the other.
        for (std::size_t k = 0; k < view.cuts.size(); ++k)
            out << "    " << cutText(view, view.cuts[k], view.gaps[k]) << '\n';
    }
    // This count looks at numbers of bodies and constraints and not at geometry. A planar four-bar
    // linkage with one link held and four revolute joints of 5 constraints each gives 6 · (4 − 1)
    // − 20 = −2, although it moves; a negative result is thus no sign of an error.
    out << "  Grübler–Kutzbach: 6 · (" << mobility.bodies << " − " << mobility.frames << ") − "
        << mobility.constraints << " = " << mobility.grueblerKutzbach << " (" << mobility.bodies
        << (view.usesWorld ? " bodies with the world, " : " bodies, ") << mobility.frames
        << " held in place, " << mobility.constraints << " constraints of " << view.joints.size()
        << (view.joints.size() == 1 ? " joint)\n" : " joints)\n");
    // With loops, the rank tells how many of the cut constraints really take away motion. The same
    // four-bar linkage, cut at one joint, has 3 coordinates and 5 cut constraints of rank 2, which
    // leaves 1 degree of freedom and 3 redundant constraints. Without a value the line says so, as
    // 0 would mean a rigid mechanism.
    out << "  Degrees of freedom: ";
    if (!mobility.degreesOfFreedom)
        out << "not computed (see the warnings)\n";
    else if (mobility.loops == 0)
        out << *mobility.degreesOfFreedom << " (no loop: one per joint coordinate)\n";
    else
        out << *mobility.degreesOfFreedom << " (" << mobility.coordinates
            << " joint coordinates less the rank " << mobility.rank << " of the " << mobility.rows
            << " constraints of the cut joints at the document's pose)\n";
    out << "  Redundant constraints: ";
    if (mobility.redundant.empty())
        out << "none\n";
    else
        out << mobility.redundant.size() << ": " << redundantText(view, mobility) << '\n';
    out << "  Independent inputs: " << joinedIds(view, mobility.inputs, false) << '\n';
    out << "  Passive joints: " << joinedIds(view, mobility.passive, true) << '\n';
    if (!view.leftOut.empty() || !view.leftOutBodies.empty()) {
        out << "  Not counted:\n";
        for (const telmur_export::LeftOutJoint& joint : view.leftOut)
            out << "    " << joint.id << ": " << joint.reason << '\n';
        for (int b : view.leftOutBodies)
            out << "    " << bodyLabel(view.bodies[b]) << ": in no tree\n";
    }
    std::vector<std::string> warnings;
    // The notes of the view are printed as warnings too, after the real ones; printLoopWarnings()
    // leaves them out.
    for (const std::vector<std::string>* list : {&view.warnings, &mobility.warnings, &view.notes})
        warnings.insert(warnings.end(), list->begin(), list->end());
    for (const std::string& warning : warnings)
        out << "  Warning: " << warning << '\n';
}

// The numbers in drawn must be those of nodes the graph already has as "n" plus number. next is
// the first free node number, and clusters the last cluster number in use, since it is raised
// before each use. Both are copies, so the caller does not learn which numbers were taken here and
// must not hand out more from its own counters afterwards.
void writeLoopDot(std::ostream& out, const MechanismAnalysis& analysis,
                  const std::vector<std::pair<const TELMUR_MechanismComponent*, long>>& drawn,
                  long next, int clusters) {
    const LoopAnalysis& loops = loopAnalysis(analysis);
    const LoopView& view = loops.view;
    if (!view.hasLoops())
        return;
    std::unordered_map<const TELMUR_MechanismComponent*, long> drawnNode(drawn.begin(),
                                                                         drawn.end());
    // -1 marks a body without a node. The loop starts at 1 because the world gets no node of its
    // own.
    std::vector<long> node(view.bodies.size(), -1);
    for (std::size_t b = 1; b < view.bodies.size(); ++b) {
        const LoopBody& body = view.bodies[b];
        // Only bodies in the mechanism's own hierarchies reuse a drawn node. A body of a tree
        // built for the loops gets a new one below, even if its component has been drawn already.
        if (body.tree < 0 || view.trees[body.tree].hierarchy < 0)
            continue;
        const auto found = drawnNode.find(body.component);
        if (found != drawnNode.end())
            node[b] = found->second;
    }
    for (const LoopTree& tree : view.trees) {
        if (tree.hierarchy >= 0)
            continue;
        ++clusters;
        out << "  subgraph cluster_" << clusters << " {\n"
            << "    label=\"Loop view tree: " << dotEscape(view.bodies[tree.root].name) << "\";\n";
        for (int b : tree.bodies) {
            const LoopBody& body = view.bodies[b];
            // Parents come before their children in tree.bodies, so the parent's number is set by
            // the time the edge from it is written.
            node[b] = next++;
            std::string label = dotEscape(body.name);
            const std::string occurrence = occurrenceOf(body);
            // The parts are escaped one by one and joined afterwards, so the "\\n" between them
            // reaches Graphviz as a line break.
            if (!occurrence.empty())
                label += "\\n" + dotEscape(occurrence);
            out << "    n" << node[b] << " [label=\"" << label << "\"];\n";
            if (body.joint < 0)
                continue;
            const LoopJoint& joint = view.joints[body.joint];
            // The world end is drawn as a small point. It borrows the body's number, as in g12 for
            // n12, which keeps the name unique.
            if (body.parent == 0) {
                out << "    g" << node[b] << " [shape=point, width=0.15, label=\"\"];\n"
                    << "    g" << node[b] << " -> n" << node[b]
                    << " [style=dashed, arrowhead=none, label=\"" << dotEscape("fixed " + joint.id)
                    << "\\n"
                    << dotEscape("at " + markerName(joint.marker[1])) << "\"];\n";
                continue;
            }
            const int entrance = joint.body[0] == body.parent ? 0 : 1;
            // The joint as the exports write it, one line for its origin, one for its axis.
            std::string geometry = dotEscape(telmur_export::jointGeometryText(
                telmur_export::describeLink(telmur_export::loopLinkPieces(view, b))));
            // Replaces just the comma and the space, so "axis" begins the second line. A geometry
            // without an axis stays on one line.
            const std::size_t axis = geometry.find(", axis ");
            if (axis != std::string::npos)
                geometry.replace(axis, 2, "\\n");
            out << "    n" << node[body.parent] << " -> n" << node[b] << " [label=\""
                << dotEscape(std::string(loopJointTypeName(joint.type)) + " " + joint.id) << "\\n"
                << dotEscape(markerName(joint.marker[entrance]) + " -> " +
                             markerName(joint.marker[1 - entrance]))
                << "\\n"
                << geometry << "\"];\n";
        }
        out << "  }\n";
    }
    // The cut joints: dashed, without arrow, not ranked as tree edges.
    for (std::size_t k = 0; k < view.cuts.size(); ++k) {
        const LoopJoint& joint = view.joints[view.cuts[k]];
        const long b1 = node[joint.body[1]];
        // An edge needs both ends drawn, so a cut joint with an undrawn body is skipped, here and
        // for the other end below. Checking this end first also means that no point for the world
        // is written without its edge.
        if (b1 < 0)
            continue;
        std::string label =
            dotEscape("cut " + std::string(loopJointTypeName(joint.type)) + " " + joint.id);
        std::string from;
        if (joint.body[0] == 0) {
            // Named after the index of the cut, which differs from one cut to the next, even when
            // some were skipped.
            from = "c" + std::to_string(k);
            out << "  " << from << " [shape=point, width=0.15, label=\"\"];\n";
            label += "\\n" + dotEscape("at " + markerName(joint.marker[1]));
        } else {
            if (node[joint.body[0]] < 0)
                continue;
            from = "n" + std::to_string(node[joint.body[0]]);
            label += "\\n" +
                     dotEscape(markerName(joint.marker[0]) + " -- " + markerName(joint.marker[1]));
        }
        // A loop that closes adds nothing to the label; only an open or unmeasured gap gets a
        // line.
        if (!view.gaps[k].closed())
            label += "\\n" + dotEscape(gapText(view.gaps[k]));
        out << "  " << from << " -> n" << b1 << " [style=dashed, dir=none, constraint=false, "
            << "color=\"#b03030\", label=\"" << label << "\"];\n";
    }
}

std::string mobilityJson(const std::string& file, const MechanismAnalysis& analysis, bool compact) {
    const LoopAnalysis& loops = loopAnalysis(analysis);
    const LoopView& view = loops.view;
    const Mobility& mobility = loops.mobility;
    Halvoran::JsonDocument json;
    JsonObj& root = json.root();
    Halvoran::writeString(root, "File", file.c_str());
    // Without a mechanism the output is still a valid document, with the file and a reason.
    // missingView is checked first because library is null in that case; the status is read only
    // when an analysis exists.
    if (!loops.analysed) {
        Halvoran::writeString(
            root, "NoMechanism",
            !analysis.missingView.empty() ? "the document has no such mechanism revision view"
            : analysis.library && analysis.library->getStatus() ==
                                      TELMUR_MechanismAnalysis::Status::SeveralMechanismViews
                ? "the document lists several mechanism revision views; "
                  "choose one with --view ID"
                : "the document lists no mechanism revision view with "
                  "occurrences");
        return json.toString(!compact) + "\n";
    }
    // Needs no null check: analysed is true only when there was a library analysis that had a
    // root.
    const TELMUR_MechanismRoot* mechanism = analysis.library->getRoot();
    Halvoran::writeString(root, "Mechanism", view.name.c_str());
    if (mechanism->getRevisionView())
        Halvoran::writeString(root, "View", text(mechanism->getRevisionView()->getID()).c_str());
    Halvoran::writeInteger(root, "Bodies", mobility.bodies);
    Halvoran::writeInteger(root, "HeldInPlace", mobility.frames);
    Halvoran::writeInteger(root, "Joints", static_cast<std::int64_t>(view.joints.size()));
    Halvoran::writeInteger(root, "Constraints", mobility.constraints);
    Halvoran::writeInteger(root, "GrueblerKutzbach", mobility.grueblerKutzbach);
    Halvoran::writeInteger(root, "Coordinates", mobility.coordinates);
    Halvoran::writeInteger(root, "Loops", mobility.loops);
    Halvoran::writeInteger(root, "LoopConstraints", mobility.rows);
    Halvoran::writeInteger(root, "Rank", mobility.rank);
    // The member is missing when the number could not be computed, which readers must keep apart
    // from a written 0.
    if (mobility.degreesOfFreedom)
        Halvoran::writeInteger(root, "DegreesOfFreedom", *mobility.degreesOfFreedom);
    if (JsonArray* list = Halvoran::addArray(root, "RedundantConstraints"))
        for (const telmur_export::RedundantConstraint& r : mobility.redundant)
            if (JsonObj* item = Halvoran::addObject(*list)) {
                Halvoran::writeString(*item, "Joint", view.joints[r.joint].id.c_str());
                Halvoran::writeString(*item, "Direction",
                                      telmur_export::directionName(r.direction));
            }
    writeIds(root, "Inputs", view, mobility.inputs);
    writeIds(root, "Passive", view, mobility.passive);
    if (JsonArray* list = Halvoran::addArray(root, "Trees"))
        for (const LoopTree& tree : view.trees) {
            JsonObj* item = Halvoran::addObject(*list);
            if (!item)
                break;
            writeBody(*item, "Root", view.bodies[tree.root]);
            // The joint that holds the root is given here, for the tree, because the root's entry
            // in "Links" ends after its name.
            if (tree.heldBy >= 0)
                Halvoran::writeString(*item, "HeldBy", view.joints[tree.heldBy].id.c_str());
            // Counted from 1, as in the printed paragraph; a tree built for the loops has no such
            // member.
            if (tree.hierarchy >= 0)
                Halvoran::writeInteger(*item, "Hierarchy", tree.hierarchy + 1);
            JsonArray* links = Halvoran::addArray(*item, "Links");
            if (!links)
                break;
            std::unordered_map<int, int> indexOf;
            for (int b : tree.bodies) {
                const LoopBody& body = view.bodies[b];
                // Gives each body its place in this tree's "Links", counted from 0, since the
                // view's own indices mean nothing to a reader. For bodies 4, 7, 9 with 9 hanging
                // on 7, the "Parent" of 9 is 1. A parent must be entered before its children:
                // looking up an unknown one would insert it as 0 and shift the places that follow.
                indexOf.emplace(b, static_cast<int>(indexOf.size()));
                JsonObj* link = Halvoran::addObject(*links);
                if (!link)
                    break;
                writeBody(*link, "Name", body);
                // The root has no parent in the tree and may have no joint, so this must come
                // before joints is indexed.
                if (body.depth == 0)
                    continue;
                const LoopJoint& joint = view.joints[body.joint];
                Halvoran::writeInteger(*link, "Parent", indexOf[body.parent]);
                Halvoran::writeString(*link, "Joint", joint.id.c_str());
                Halvoran::writeString(*link, "Type", loopJointTypeName(joint.type));
                Halvoran::writeString(*link, "Direction",
                                      telmur_export::directionName(joint.direction));
            }
        }
    if (JsonArray* list = Halvoran::addArray(root, "CutJoints"))
        for (std::size_t k = 0; k < view.cuts.size(); ++k) {
            const LoopJoint& joint = view.joints[view.cuts[k]];
            const telmur_export::ClosureGap& gap = view.gaps[k];
            JsonObj* item = Halvoran::addObject(*list);
            if (!item)
                break;
            Halvoran::writeString(*item, "Joint", joint.id.c_str());
            Halvoran::writeString(*item, "Name", joint.name.c_str());
            Halvoran::writeString(*item, "Type", loopJointTypeName(joint.type));
            if (joint.type != LoopJointType::Fixed)
                Halvoran::writeString(*item, "Direction",
                                      telmur_export::directionName(joint.direction));
            // The two ends keep the order of joint.body, so a joint on the world has the world as
            // its first end. An end without a marker just lacks that member.
            if (JsonArray* ends = Halvoran::addArray(*item, "Ends"))
                for (int end = 0; end < 2; ++end)
                    if (JsonObj* at = Halvoran::addObject(*ends)) {
                        writeBody(*at, "Body", view.bodies[joint.body[end]]);
                        if (joint.marker[end])
                            Halvoran::writeString(*at, "Marker",
                                                  text(joint.marker[end]->getID()).c_str());
                    }
            // "unmeasured" is tested before closed(), in the same order as in gapText(). The two
            // numbers follow for a closed gap as well as for an open one, but not for an
            // unmeasured one.
            Halvoran::writeString(*item, "Closure",
                                  !gap.measured  ? "unmeasured"
                                  : gap.closed() ? "closed"
                                                 : "open");
            if (gap.measured) {
                Halvoran::writeReal(*item, "Distance", gap.distance);
                Halvoran::writeReal(*item, "Angle", gap.angle);
            }
        }
    // Holds two kinds of entry, told apart by their key: "Joint" for a joint that was left out,
    // and "Component" for a body that is in no tree.
    if (JsonArray* list = Halvoran::addArray(root, "NotCounted")) {
        for (const telmur_export::LeftOutJoint& joint : view.leftOut)
            if (JsonObj* item = Halvoran::addObject(*list)) {
                Halvoran::writeString(*item, "Joint", joint.id.c_str());
                Halvoran::writeString(*item, "Reason", joint.reason.c_str());
            }
        for (int b : view.leftOutBodies)
            if (JsonObj* item = Halvoran::addObject(*list)) {
                writeBody(*item, "Component", view.bodies[b]);
                Halvoran::writeString(*item, "Reason", "in no tree");
            }
    }
    // The same lists in the same order as in the printed paragraph, in full and with the notes not
    // marked as such.
    if (JsonArray* list = Halvoran::addArray(root, "Warnings"))
        for (const std::vector<std::string>* warnings :
             {&view.warnings, &mobility.warnings, &view.notes})
            for (const std::string& warning : *warnings)
                Halvoran::writeString(*list, warning.c_str());
    return json.toString(!compact) + "\n";
}

void printLoopWarnings(std::ostream& out, const std::string& file,
                       const MechanismAnalysis& analysis) {
    // Never starts the analysis itself, so it has to be called after the outputs that may need
    // one; before them it prints nothing.
    if (!analysis.loops)
        return;
    // Both lists are joined before the limit is applied, so the 40 lines are shared and the view's
    // warnings come first.
    std::vector<std::string> loops = analysis.loops->view.warnings;
    loops.insert(loops.end(), analysis.loops->mobility.warnings.begin(),
                 analysis.loops->mobility.warnings.end());
    for (std::size_t i = 0; i < loops.size() && i < kMaxLoopWarnings; ++i)
        out << file << ": warning: " << loops[i] << '\n';
    // With 43 warnings, 40 are printed and this line speaks of 3 more; with exactly 40 it does not
    // appear.
    if (loops.size() > kMaxLoopWarnings)
        out << file << ": warning: " << loops.size() - kMaxLoopWarnings
            << " more loop warnings like these (--mobility FILE lists them all)\n";
    out.flush();
}

} // namespace telmur_import
