// The exports of a mechanism with loops: the loop view's trees as the joint tree every writer
// reads, and its cut joints as closures, which each writer holds as its format can. MJCF holds
// them by equality constraints with stiff solver settings (a revolute joint by two connect
// constraints on its axis, a fixed one by a weld, a translational one by a slide joint on a
// body of its own, welded to the other side); SDF, whose joints may close loops, by ordinary
// joints between the links of one model; URDF, which cannot close a loop, by a comment with the
// joint's frames and a warning. A mechanism without loops gets the analysis' tree and no
// closure: every writer then writes what it wrote without the loop view, byte for byte.
#pragma once

#include "JointTree.h"
#include "LoopView.h"
#include "Mobility.h"
#include "Text.h"

#include <string>
#include <vector>

namespace telmur_export {

// What describeLink reads of the body's link in the loop view's trees (a body of a tree).
LinkPieces loopLinkPieces(const LoopView& view, int body);

// The joint tree of the loop view: buildJointTree's when the view has no loops; otherwise its
// trees (the analysis' hierarchies first, as built), with one closure per cut joint.
JointTree buildLoopJointTree(const TELMUR_MechanismRoot* root, const LoopView& view,
                             const Mobility& mobility, const std::string& name);

// The MJCF solver settings that hold the closures, stated in a comment, before the world body;
// nothing without closures.
void writeMjcfLoopSettings(XmlWriter& xml, const JointTree& tree);

// The names MJCF gives what it writes for the closures, filled in as the writer goes.
struct MjcfClosureNames {
    std::vector<std::string> holders; // per closure: the body that slides a translational one
};

// Inside the body of link `link`, before its children: a body of its own for each
// translational closure whose end 0 it is, sliding along the joint's axis at its frame.
void writeMjcfClosureBodies(XmlWriter& xml, const JointTree& tree, int link, NameScope& bodies,
                            NameScope& joints, MjcfClosureNames& names,
                            std::vector<std::string>& warnings);

// After the world body: the equality constraints of the closures, between the bodies named
// bodyNames (one per link); what cannot be held is a comment and a warning.
void writeMjcfClosures(XmlWriter& xml, const JointTree& tree,
                       const std::vector<std::string>& bodyNames, const MjcfClosureNames& names,
                       bool floating, std::vector<std::string>& warnings);

// In the model of hierarchy `index`, after its joints: each closure between two of its links
// (names: the links' names in the model, in order) as an ordinary joint, one held in the world
// as a fixed joint from the world (unless floating); a closure to another model's link, which
// SDF cannot join, as a comment and a warning.
void writeSdfClosures(XmlWriter& xml, const JointTree& tree, int index,
                      const std::vector<std::string>& names, NameScope& scope, bool floating,
                      std::vector<std::string>& warnings);

// In the robot of hierarchy `index`: each closure with an end in it as a comment with its frames
// (names: the links' names in the robot, in order), with a warning.
void writeUrdfClosures(XmlWriter& xml, const JointTree& tree, int index,
                       const std::vector<std::string>& names, std::vector<std::string>& warnings);

} // namespace telmur_export
