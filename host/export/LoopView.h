// The loop view of a mechanism: its components as bodies and its supported joints as the edges
// of a graph that may hold closed loops, which the analysis' trees cannot. The view keeps the
// trees the analysis built, adds a spanning tree for each connected part of the graph that
// holds a loop, lists the cut joints that close the loops, places every body at the document's
// pose (every tree joint at zero) and measures how far each cut joint is from closing.
//
// The graph: one body per component of the root and the world; a revolute or translational
// joint joins the bodies of its two markers (a marker belongs to the first component, in the
// root's order, that holds it); a fixed joint joins the world and its marker's body, the
// marker being where the world is. A connected part of the graph that holds no loop is left
// exactly as the analysis left it. In a part with loops the spanning tree is chosen so:
//   1. the joints of the hierarchies the analysis built, as it built them;
//   2. the candidate roots in the order the analysis resolves them (the last first, after
//      --prefer, --defer and --reverse): a candidate held by a fixed joint hangs on the world
//      by that joint unless its body already does through another;
//   3. every other joint in document order: it joins the tree when it joins two bodies that
//      the joints before it leave apart, else it is cut (it closes a loop).
// A part without the world is rooted at its analysis hierarchy's root, else its first
// candidate in resolution order, else its first component in the root's order. Everything is
// linear in the number of components, markers and joints and runs without recursion.
//
// Ownership: the view points into the root it was built from, which must outlive it.
#pragma once

#include "Geometry.h"

#include <string>
#include <vector>

class TELMUR_MechanismComponent;
class TELMUR_MechanismConstraint;
class TELMUR_MechanismRoot;
class TELMURWrapper_Marker;

namespace telmur_export {

// A candidate root: its component and the fixed joint holding it (null for the open end of a
// joint chain), both the root's.
struct CandidateRef {
    const TELMUR_MechanismComponent* component = nullptr;
    const TELMUR_MechanismConstraint* constraint = nullptr;
};

enum class LoopJointType { Revolute, Translational, Fixed };

// "revolute", "translational" or "fixed".
const char* loopJointTypeName(LoopJointType type);
// The constraints a joint of the type imposes: 5, 5 or 6.
int constraintCount(LoopJointType type);

// The six directions of a joint frame: translations along x, y, z, rotations about x, y, z.
enum Direction { Tx, Ty, Tz, Rx, Ry, Rz };
// "x", "y", "z", "rx", "ry" or "rz".
const char* directionName(int direction);

struct LoopJoint {
    const TELMUR_MechanismConstraint* constraint = nullptr;
    std::string id;   // the constraint instance's identifier
    std::string name; // its name, or the identifier when it has none
    LoopJointType type = LoopJointType::Fixed;
    // The bodies at its two ends (indexes into LoopView::bodies): those of its markers 0 and 1;
    // a fixed joint has the world at end 0 and its marker's body at end 1.
    int body[2] = {-1, -1};
    const TELMURWrapper_Marker* marker[2] = {nullptr, nullptr}; // null at the world's end
    Frame frame[2]; // each end's marker in its body (the identity at the world's end)
    // The direction it moves in its joint frame (the frame of its markers): Rz for a revolute
    // joint unless its limits (first) or its driver name another rotation, Tz for a
    // translational one unless they name another translation; unused for a fixed joint.
    int direction = Rz;
    bool driven = false;       // a constant driver moves it
    bool fromAnalysis = false; // a joint of a hierarchy that the analysis built
    bool cut = false;          // it closes a loop: not in the spanning tree
    int block = -1;            // its biconnected block, for joints on loops; else -1
};

struct LoopBody {
    const TELMUR_MechanismComponent* component = nullptr; // null for the world (body 0)
    std::string name;                                     // the component's name
    int tree = -1;   // the tree that places it; -1 for a body outside the view (and the world)
    int parent = -1; // the body it hangs on (0 for a root held by a fixed joint), or -1
    int joint = -1;  // the tree joint to the parent, or -1
    int depth = 0;   // 0 for a tree's root
    Frame pose;      // the component's frame in the world at the document's pose
};

struct LoopTree {
    int root = -1;      // its root body
    int heldBy = -1;    // the fixed joint that holds the root in the world, or -1
    int hierarchy = -1; // the index of the analysis' hierarchy it is, or -1 when the view built it
    std::vector<int> bodies; // depth first, parents first, children in the order they joined
};

// How far a cut joint is from closing at the document's pose.
struct ClosureGap {
    int joint = -1;
    bool measured = false; // false when the markers lie too far apart to give finite numbers
    double distance = 0;   // metres, between the markers' origins, in the directions the
                           // joint holds (a translational joint's own travel left out)
    double angle = 0; // radians, between the markers' orientations (a revolute joint's own turn
                      // left out)
    bool closed() const { return measured && distance <= 1e-6 && angle <= 1e-6; }
};

// A constraint of the root that the view does not count, and why.
struct LeftOutJoint {
    const TELMUR_MechanismConstraint* constraint = nullptr;
    std::string id, name;
    std::string reason; // "its joint type, spherical, is not supported"
};

struct LoopView {
    std::string name; // the mechanism's name
    // Body 0 is the world, body 1 + i the root's component i.
    std::vector<LoopBody> bodies;
    std::vector<LoopJoint> joints; // the counted joints, in document order
    std::vector<LoopTree> trees;   // the analysis' hierarchies first, in their order
    std::vector<int> cuts;         // the cut joints, in document order
    std::vector<ClosureGap> gaps;  // one per cut joint, in the same order
    std::vector<LeftOutJoint> leftOut;
    // Components the view leaves out (in no tree): indexes into bodies.
    std::vector<int> leftOutBodies;
    int blocks = 0;         // biconnected blocks that hold a loop
    bool rebuilt = false;   // an analysis hierarchy was not kept (it placed a component twice)
    int selfJoints = 0;     // joints left out for joining a component to itself
    bool usesWorld = false; // a tree hangs on the world by a fixed joint
    // For people: joints left out for bad input, loops that do not close; one sentence each.
    std::vector<std::string> warnings;
    // Approximations of marker frames (not finite, scaled), one sentence each.
    std::vector<std::string> notes;

    // True when the view differs from the analysis' trees: a loop was cut, a hierarchy rebuilt,
    // or a joint of a component to itself (which the analysis takes for a loop) left out.
    // Otherwise the trees are the analysis' own, and the exports stay as they were.
    bool hasLoops() const { return !cuts.empty() || rebuilt || selfJoints > 0; }
    // The index of the tree joint or cut joint of a constraint, or -1.
    int jointOf(const TELMUR_MechanismConstraint* constraint) const;
};

// The loop view of the root's mechanism. order: the candidates in the order the callback of
// create left them (the analysis resolves them from the last to the first); empty means the
// order of the root's candidates. A null root gives an empty view named `name`.
LoopView buildLoopView(const TELMUR_MechanismRoot* root, const std::vector<CandidateRef>& order,
                       const std::string& name);

// The frame of a body in the world with the tree joints at q (one value per joint of the view,
// radians or metres, each as the document reads it: the turn or shift of the joint's end 1
// against its end 0, whichever end the tree reaches first; cut joints' values unused).
std::vector<Frame> bodyPoses(const LoopView& view, const std::vector<double>& q);

// The motion of a joint moved by q in its frame: a turn about, or a shift along, its direction.
Frame jointMotion(int direction, double q);

} // namespace telmur_export
