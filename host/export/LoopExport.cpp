// The loop view's trees as placed links for buildJointTree, its cut joints as closures, and what
// each writer writes of the closures.
#include "LoopExport.h"

#include "Dynamics.h"

#include <telmur/Mechanism.h>

#include <unordered_map>

namespace telmur_export {

namespace {

// The stiff settings of the equality constraints that hold the closures: a time constant of
// 2 ms, critically damped, an impedance of 0.9999 from the start, on steps of 1 ms.
const char* const kSolref = "0.002 1";
// The first two numbers are equal, so MuJoCo's impedance stays at 0.9999 however far the
// constraint is violated, and the third, the width of the transition between them, has no visible
// effect while they match.
const char* const kSolimp = "0.9999 0.9999 0.0001";

// Writes x y z and then roll pitch yaw in radians, the order of an SDF pose. The same text serves
// the messages meant for people, so a change of order or unit here alters exported geometry too.
std::string poseText(const Frame& frame) {
    const Vec3 rpy = rollPitchYaw(frame);
    return numbers({frame.t[0], frame.t[1], frame.t[2], rpy[0], rpy[1], rpy[2]});
}

// MJCF reads a quat with its scalar part first, so this relies on quaternion() giving its four
// values in that order.
std::string quatText(const Frame& frame) {
    const auto q = quaternion(frame);
    return numbers({q[0], q[1], q[2], q[3]});
}

// pos and quat attributes, each only when it is not the identity's.
std::string placement(const Frame& frame) {
    std::string text;
    if (frame.hasTranslation())
        text += " pos=\"" + numbers({frame.t[0], frame.t[1], frame.t[2]}) + "\"";
    // Clearing the shift in a copy lets isIdentity judge the rotation alone: a frame moved to 0.3
    // 0 0 but not turned gets a pos and no quat.
    Frame rotation = frame;
    rotation.t = {0, 0, 0};
    if (!rotation.isIdentity())
        text += " quat=\"" + quatText(frame) + "\"";
    return text;
}

// Revolute and Continuous share one word, since a closure is held without limits and the two do
// not differ here.
const char* kindWord(JointKind kind) {
    return kind == JointKind::Fixed       ? "fixed"
           : kind == JointKind::Prismatic ? "translational"
                                          : "revolute";
}

std::string subjectOf(const ClosureJoint& closure) {
    return "the joint " + quoted(closure.jointName) + " (" + kindWord(closure.kind) +
           ", closing a loop)";
}

// The closure's ends for people: "Rocker at 0.3 0 0 0 0 0 and Ground at 0.4 0 0 0 0 0", each
// marker's frame (x y z roll pitch yaw) in its link's frame, or the world's.
std::string endsText(const JointTree& tree, const ClosureJoint& closure) {
    std::string text;
    for (int end = 0; end < 2; ++end) {
        text += end ? " and " : "";
        // A link of -1 stands for the world and must be caught before it is used as an index into
        // the links.
        text += closure.link[end] < 0 ? std::string("the world")
                                      : quoted(tree.links[closure.link[end]].name);
        text += " at " + poseText(closure.frame[end]);
    }
    return text;
}

// What no format can say about the closure, in words.
std::vector<std::string> lostOf(const ClosureJoint& closure) {
    std::vector<std::string> lost;
    if (closure.limits)
        lost.push_back("its limits are left out: it is held closed without them");
    if (closure.driver)
        lost.push_back("its driver is left out: it is held closed, not driven");
    return lost;
}

} // namespace

// Takes b as an index into view.bodies. The inner function is run once for the body and, unless it
// is a root, once for its parent, because a child's joint frame depends on which markers its
// parent is entered and bound by.
LinkPieces loopLinkPieces(const LoopView& view, int b) {
    // A body's own joint and markers, without its parent's.
    auto own = [&](int at) {
        LinkPieces pieces;
        const LoopBody& body = view.bodies[at];
        pieces.component = body.component;
        if (body.joint < 0)
            return pieces; // a root without fixed joint
        const LoopJoint& joint = view.joints[body.joint];
        pieces.constraint = joint.constraint;
        // The joint of a body at depth 0 ties it to the world, so only marker 1 lies on the
        // component. The entrance stays null and root stays true.
        if (body.depth == 0) {
            pieces.binding = joint.marker[1]; // a root held by its fixed joint
            return pieces;
        }
        // The tree may cross a joint in either direction. If the parent is the joint's body 0, the
        // entrance is marker 0 and the binding marker 1; if the parent is body 1, the two swap.
        const int entrance = joint.body[0] == body.parent ? 0 : 1;
        pieces.root = false;
        pieces.entrance = joint.marker[entrance];
        pieces.binding = joint.marker[1 - entrance];
        return pieces;
    };
    LinkPieces pieces = own(b);
    // Only a body that is no root has a parent index to follow; for a root the parent fields keep
    // their defaults.
    if (!pieces.root) {
        const LinkPieces parent = own(view.bodies[b].parent);
        pieces.parentEntrance = parent.entrance;
        pieces.parentBinding = parent.binding;
        pieces.parentRoot = parent.root;
    }
    return pieces;
}

// Turns the view's spanning trees into placed links, lets the common builder describe them, and
// then adds one closure for each cut joint. The closures come last because they need the contents
// frames of the finished links.
JointTree buildLoopJointTree(const TELMUR_MechanismRoot* root, const LoopView& view,
                             const Mobility& mobility, const std::string& name) {
    // Without a root or without loops the analysis' own trees are used, and closures stays empty,
    // which turns the MJCF loop settings and equality section off.
    if (!root || !view.hasLoops())
        return buildJointTree(root, name);
    std::vector<std::vector<PlacedLink>> trees;
    // Holds positions in JointTree::links over all trees, so it is right only while buildJointTree
    // keeps the trees and their links in the order given here. A body in no tree stays at -1.
    std::vector<int> linkOf(view.bodies.size(), -1); // the body's index in the tree's links
    int count = 0;
    for (const LoopTree& loopTree : view.trees) {
        std::vector<PlacedLink>& links = trees.emplace_back();
        // PlacedLink::parent counts within one tree, while linkOf counts across all. After a first
        // tree of three links, the root of the second has 0 here and 3 in linkOf.
        std::unordered_map<int, int> inTree; // body -> index in links
        for (int b : loopTree.bodies) {
            const LoopBody& body = view.bodies[b];
            PlacedLink placed;
            placed.pieces = loopLinkPieces(view, b);
            // The parent must stand before its child in loopTree.bodies: the lookup would
            // otherwise insert a 0 and hang the child on the tree's root without any error.
            if (body.depth > 0)
                placed.parent = inTree[body.parent];
            inTree[b] = static_cast<int>(links.size());
            linkOf[b] = count++;
            links.push_back(placed);
        }
    }
    // Passed on as the constraints exported elsewhere, so that the cut joints are not also
    // reported as lost.
    std::vector<const TELMUR_MechanismConstraint*> cuts;
    for (int j : view.cuts)
        cuts.push_back(view.joints[j].constraint);
    JointTree tree = buildJointTree(root, name, trees, cuts);

    // The size of each cut joint's loop, from its block.
    std::unordered_map<int, double> sizeOf;
    // Blocks name their cuts by joint index, the same index that view.cuts holds, hence the lookup
    // by joint and not by position.
    for (const MobilityBlock& block : mobility.blocks)
        for (int j : block.cuts)
            sizeOf[j] = block.length;
    // view.cuts, view.gaps and tree.closures run in parallel: entry k of each belongs to the same
    // joint.
    for (std::size_t k = 0; k < view.cuts.size(); ++k) {
        const LoopJoint& joint = view.joints[view.cuts[k]];
        ClosureJoint& closure = tree.closures.emplace_back();
        closure.jointName = std::string(exportName(*joint.constraint));
        closure.jointId = joint.id;
        closure.kind = joint.type == LoopJointType::Fixed           ? JointKind::Fixed
                       : joint.type == LoopJointType::Translational ? JointKind::Prismatic
                                                                    : JointKind::Continuous;
        closure.dof = directionName(joint.direction);
        closure.axis = {0, 0, 0};
        // Shifts and turns about the same axis lie three apart, so the remainder picks the
        // component: direction 2 and direction 5 both give 0 0 1.
        closure.axis[joint.direction % 3] = 1;
        for (int end = 0; end < 2; ++end) {
            // Body 0 is the world, which has no link and gets the identity frame. For other bodies
            // the marker's frame is carried from the component's frame into the link's by the
            // link's contents.
            const int b = joint.body[end];
            closure.link[end] = b == 0 ? -1 : linkOf[b];
            closure.frame[end] =
                b == 0 ? Frame{} : compose(tree.links[linkOf[b]].contents, joint.frame[end]);
        }
        const auto size = sizeOf.find(view.cuts[k]);
        // A joint in no block gets 1 m. The floor of 1 mm keeps the two points on a revolute axis
        // apart even for a loop of length 0, as coinciding points would no longer fix the axis.
        closure.size = size == sizeOf.end() ? 1.0 : std::max(size->second, 1e-3);
        const ClosureGap& gap = view.gaps[k];
        if (!gap.closed())
            closure.gap = gap.measured
                              ? number(gap.distance) + " m and " + number(gap.angle) + " rad apart"
                              : "too far apart to measure";
        closure.limits = joint.constraint->getJointLimits() != nullptr;
        closure.driver = joint.constraint->getDriverComponent() != nullptr;
    }
    return tree;
}

void writeMjcfLoopSettings(XmlWriter& xml, const JointTree& tree) {
    if (tree.closures.empty())
        return;
    xml.comment(std::to_string(tree.closures.size()) +
                (tree.closures.size() == 1 ? " joint closes a loop" : " joints close loops") +
                ", in no body tree: each is held by equality constraints, a revolute joint by two "
                "connect constraints on its axis, a fixed one by a weld, a translational one by a "
                "slide joint on a body of its own welded to the other side. They are stiff: "
                "solref " +
                kSolref + " (a time constant of 2 ms, critically damped), solimp " + kSolimp +
                ", with the Newton solver to a tolerance of 1e-12 on steps of 1 ms.");
    // MuJoCo by default raises a solref time constant below twice the timestep. The 2 ms of
    // kSolref is just twice this 1 ms step, so a longer step alone would soften the closures.
    xml.line("<option timestep=\"0.001\" solver=\"Newton\" iterations=\"100\" "
             "tolerance=\"1e-12\"/>");
}

// Meant to be called while the body element of the given link is open, so that the slide bodies
// become its children. It records their names by closure index for writeMjcfClosures, which must
// therefore run afterwards.
void writeMjcfClosureBodies(XmlWriter& xml, const JointTree& tree, int link, NameScope& bodies,
                            NameScope& joints, MjcfClosureNames& names,
                            std::vector<std::string>& warnings) {
    // Repeated calls for other links ask for the same size, so the names already recorded are
    // kept.
    names.holders.resize(tree.closures.size());
    for (std::size_t k = 0; k < tree.closures.size(); ++k) {
        const ClosureJoint& closure = tree.closures[k];
        if (closure.kind != JointKind::Prismatic || closure.link[0] != link)
            continue;
        names.holders[k] = bodies.claim(closure.jointName + " slide", warnings);
        xml.open("<body name=\"" + escaped(names.holders[k]) + "\"" + placement(closure.frame[0]) +
                 ">");
        // The new body sits at marker 0's frame and MJCF reads a joint axis in its body's frame,
        // so the closure's axis is written without turning it.
        xml.line("<joint name=\"" + escaped(joints.claim(closure.jointName, warnings)) +
                 "\" type=\"slide\" axis=\"" +
                 numbers({closure.axis[0], closure.axis[1], closure.axis[2]}) + "\"/>");
        // MuJoCo rejects a moving body without mass, so the helper body gets the default one.
        // Entries 0, 3 and 5 are the diagonal of a symmetric matrix stored as xx xy xz yy yz zz.
        const Inertia inertia = defaultInertia(kDefaultMass);
        xml.line("<inertial pos=\"0 0 0\" mass=\"" + number(kDefaultMass) + "\" diaginertia=\"" +
                 numbers({inertia[0], inertia[3], inertia[5]}) + "\"/>");
        xml.close("</body>");
    }
}

// bodyNames is indexed by position in JointTree::links across all trees, unlike the per-tree name
// lists of the SDF and URDF writers.
void writeMjcfClosures(XmlWriter& xml, const JointTree& tree,
                       const std::vector<std::string>& bodyNames, const MjcfClosureNames& names,
                       bool floating, std::vector<std::string>& warnings) {
    if (tree.closures.empty())
        return;
    NameScope equalities("equality", "closure");
    const std::string stiff =
        std::string(" solref=\"") + kSolref + "\" solimp=\"" + kSolimp + "\"/>";
    xml.open("<equality>");
    for (std::size_t k = 0; k < tree.closures.size(); ++k) {
        const ClosureJoint& closure = tree.closures[k];
        const std::string subject = subjectOf(closure);
        for (const std::string& lost : lostOf(closure)) {
            xml.comment(subject + ": " + lost);
            warnings.push_back(subject + ": " + lost);
        }
        xml.comment(subject + " joins " + endsText(tree, closure) +
                    (closure.gap.empty() ? std::string()
                                         : "; at the document's pose its markers lie " +
                                               closure.gap + ", which MuJoCo keeps"));
        const std::string name = escaped(equalities.claim(closure.jointName, warnings));
        // Valid only for an end on a link: with -1 it would read before the start of bodyNames, so
        // the world's end is handled before body(0) is asked for.
        auto body = [&](int end) { return escaped(bodyNames[closure.link[end]]); };
        // A weld that names no second body ties the first to the world at its pose in the
        // reference configuration. When the roots float, such a tie would pin the mechanism, so it
        // is left out and reported.
        if (closure.link[0] < 0) {
            if (floating) {
                const std::string text = subject + ": left out, as every root floats";
                xml.comment(text);
                warnings.push_back(text);
                continue;
            }
            xml.line("<weld name=\"" + name + "\" body1=\"" + body(1) + "\"" + stiff);
            continue;
        }
        switch (closure.kind) {
        case JointKind::Fixed:
            xml.line("<weld name=\"" + name + "\" body1=\"" + body(0) + "\" body2=\"" + body(1) +
                     "\"" + stiff);
            break;
        // The slide body already moves along the axis relative to end 0, so welding it to end 1
        // leaves just that one shift free.
        case JointKind::Prismatic:
            xml.line("<weld name=\"" + name + "\" body1=\"" + escaped(names.holders[k]) +
                     "\" body2=\"" + body(1) + "\"" + stiff);
            break;
        case JointKind::Revolute:
        case JointKind::Continuous: {
            // Two points of the axis, a loop's size apart, in end 0's body.
            const Frame& f = closure.frame[0];
            // MJCF takes an anchor in body1's frame, so the axis is turned from the marker's frame
            // into the link's. With the marker unturned at 0.3 0 0, axis z and size 0.5, the
            // anchors are 0.3 0 0 and 0.3 0 0.5; holding both points leaves only the turn about
            // the line through them.
            const Vec3 axis = rotate(f, closure.axis);
            const Vec3 second{f.t[0] + closure.size * axis[0], f.t[1] + closure.size * axis[1],
                              f.t[2] + closure.size * axis[2]};
            std::vector<std::string> ours; // the second constraint's name is ours
            const std::string pair = escaped(equalities.claim(closure.jointName + " axis", ours));
            for (const auto& [equality, anchor] : {std::pair{name, f.t}, {pair, second}})
                xml.line("<connect name=\"" + equality + "\" body1=\"" + body(0) + "\" body2=\"" +
                         body(1) + "\" anchor=\"" + numbers({anchor[0], anchor[1], anchor[2]}) +
                         "\"" + stiff);
            break;
        }
        }
    }
    xml.close("</equality>");
}

// Called for one model at a time, with names covering that tree's links alone. Every closure is
// looked at in each call, and the tests below decide which model writes it.
void writeSdfClosures(XmlWriter& xml, const JointTree& tree, int index,
                      const std::vector<std::string>& names, NameScope& scope, bool floating,
                      std::vector<std::string>& warnings) {
    const ExportTree& exportTree = tree.trees[index];
    auto inModel = [&](int link) { return link >= exportTree.first && link < exportTree.end; };
    auto name = [&](int link) { return escaped(names[link - exportTree.first]); };
    for (const ClosureJoint& closure : tree.closures) {
        // The owner is the model of end 0, or of end 1 if end 0 is the world. With models [0, 3)
        // and [3, 5), a joint from link 1 to link 4 is handled in the first call and skipped in
        // the second.
        const bool ours0 =
            closure.link[0] < 0 ? inModel(closure.link[1]) : inModel(closure.link[0]);
        if (!ours0)
            continue; // written with the model of its end 0 (of end 1 when held in the world)
        const std::string subject = subjectOf(closure);
        auto note = [&](const std::string& text) {
            xml.comment(subject + ": " + text);
            warnings.push_back(subject + ": " + text);
        };
        for (const std::string& lost : lostOf(closure))
            note(lost);
        // Past this test end 1 is in this model, which the name lookup needs, since it subtracts
        // the tree's first index.
        if (closure.link[0] >= 0 && !inModel(closure.link[1])) {
            note("it joins " + endsText(tree, closure) +
                 ", of another model, which SDF cannot join: left out");
            continue;
        }
        if (closure.link[0] < 0 && floating) {
            note("left out, as every root floats");
            continue;
        }
        xml.comment(subject + " joins " + endsText(tree, closure) +
                    (closure.gap.empty()
                         ? std::string()
                         : "; at the document's pose its markers lie " + closure.gap));
        xml.open("<joint name=\"" + escaped(scope.claim(closure.jointName, warnings)) +
                 "\" type=\"" + kindName(closure.kind) + "\">");
        xml.line("<parent>" + (closure.link[0] < 0 ? std::string("world") : name(closure.link[0])) +
                 "</parent>");
        xml.line("<child>" + name(closure.link[1]) + "</child>");
        if (closure.kind != JointKind::Fixed) {
            // The joint frame: the child's marker, in the child's frame.
            if (!closure.frame[1].isIdentity())
                xml.line("<pose relative_to=\"" + name(closure.link[1]) + "\">" +
                         poseText(closure.frame[1]) + "</pose>");
            // SDF reads the axis in the joint's own frame unless told otherwise, so it needs no
            // turning. No limit element is written, which leaves the joint unbounded.
            xml.open("<axis>");
            xml.line("<xyz>" + numbers({closure.axis[0], closure.axis[1], closure.axis[2]}) +
                     "</xyz>");
            xml.close("</axis>");
        }
        xml.close("</joint>");
    }
}

// Adds no URDF elements: each closure becomes a comment and a warning with the data needed to
// rebuild it in another tool.
void writeUrdfClosures(XmlWriter& xml, const JointTree& tree, int index,
                       const std::vector<std::string>& names, std::vector<std::string>& warnings) {
    const ExportTree& exportTree = tree.trees[index];
    auto inRobot = [&](int link) { return link >= exportTree.first && link < exportTree.end; };
    for (const ClosureJoint& closure : tree.closures) {
        // A closure between two robots passes in both calls and is reported with each. The world's
        // -1 lies in no robot's range.
        if (!inRobot(closure.link[0]) && !inRobot(closure.link[1]))
            continue;
        std::string ends;
        for (int end = 0; end < 2; ++end) {
            const int link = closure.link[end];
            ends += end ? " and " : "";
            // A link of this robot is called by the name written in its file; one of another robot
            // has no entry in names, so the document's name is used.
            ends += link < 0        ? std::string("the world")
                    : inRobot(link) ? "the link " + quoted(names[link - exportTree.first])
                                    : quoted(tree.links[link].name) + " of another robot";
            ends += " at " + poseText(closure.frame[end]) + " (xyz rpy)";
        }
        // Limits and drivers are not mentioned separately, as the whole joint is left out.
        const std::string text =
            subjectOf(closure) + " is left out, as URDF cannot close a loop: it joins " + ends +
            (closure.kind == JointKind::Fixed
                 ? std::string()
                 : ", about the axis " +
                       numbers({closure.axis[0], closure.axis[1], closure.axis[2]}) +
                       " of those frames") +
            (closure.gap.empty() ? std::string()
                                 : "; at the document's pose its markers lie " + closure.gap);
        xml.comment(text);
        warnings.push_back(text);
    }
}

} // namespace telmur_export
