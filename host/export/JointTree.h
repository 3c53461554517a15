// The hierarchies of a mechanism analysis as the robotics exports read them: for every link
// its joint in the parent link's frame (origin, axis, kind, limits in radians and metres,
// velocity), its mass and JT files, and what no robotics format can say about it. Built once,
// without recursion, and shared by the URDF, SDF, MJCF and SVG writers and the joint labels.
//
// Ownership: the links point into the root they were built from, which must outlive the tree.
#pragma once

#include "Dynamics.h"
#include "Geometry.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TELMUR_MechanismComponent;
class TELMUR_MechanismConstraint;
class TELMUR_MechanismDefinition;
class TELMUR_MechanismLink;
class TELMURWrapper_JointLimits;
class TELMURWrapper_Marker;
class TELMUR_MechanismRoot;

namespace telmur_export {

enum class JointKind { Fixed, Revolute, Continuous, Prismatic };

// "fixed", "revolute", "continuous" or "prismatic".
const char* kindName(JointKind kind);

struct ExportLink {
    const TELMUR_MechanismLink* source = nullptr;
    int parent = -1; // index into JointTree::links, -1 for a root
    int depth = 0;   // 0 for a root
    // The document's name of the link's component (see exportName): a view of the document's
    // text (or the library's), which outlives the tree, so that a long name shared by many
    // links is held once.
    std::string_view name;
    // The constraint instance's name, or its identifier when it has none; empty for a root
    // without a constraint.
    std::string jointName;
    std::string jointId; // the constraint instance's identifier, empty without constraint
    JointKind kind = JointKind::Fixed;
    // The joint frame at zero in the parent link's frame; for a root, the link in the world.
    Frame origin;
    // The joint axis in the link's frame (a unit vector). When the tree crosses the joint from
    // its second target to its first (reversed), the axis is the document's negated, so that a
    // joint value moves the child as the document's same value moves the second target.
    Vec3 axis{0, 0, 1};
    bool reversed = false;
    // The degree of freedom the axis stands for: "x" ... "rz".
    std::string dof = "rz";
    // The limits the document gives (radians or metres): both bounds, one of them, or none
    // (limits without a range); hasLimits is false when the joint has no limits that fit it.
    bool hasLimits = false;
    std::optional<double> lower, upper;
    bool limited() const { return lower && upper; }
    // The unit of the limits as the document gives it ("deg"); empty without one.
    std::string limitUnit;
    // The velocity limit (rad/s or m/s): the instance's user data "velocity", else the
    // driver's velocity; the effort limit (N m or N): the user data "effort".
    std::optional<double> velocity;
    std::optional<double> effort;
    // Where the component's own frame lies in the link's frame (the identity unless the link's
    // frame is its binding marker's).
    Frame contents;
    // The mass properties the document gives, in the link's frame; nullopt without a mass.
    std::optional<Inertial> inertial;
    // The JT file labels of the component's parts, in order, as indexes into JointTree::meshes
    // (each label is held once, however many links share it). Left empty by describeLink.
    std::vector<int> meshes;
    // Where each of them lies, in the same order: the link's contents, times the placement its
    // external reference's user data gives ("origin": x y z roll pitch yaw; "scale": sx sy sz).
    struct MeshPlace {
        Frame pose; // in the link's frame
        Vec3 scale{1, 1, 1};
        bool scaled() const { return scale[0] != 1 || scale[1] != 1 || scale[2] != 1; }
    };
    std::vector<MeshPlace> meshPlaces;
    // The markers of the component that no joint uses, each exported as a frame of the link.
    struct Marker {
        const TELMURWrapper_Marker* source = nullptr;
        std::string name; // the marker's name, else its identifier
        // The user data "joint": the name of the fixed joint that holds the frame's URDF link;
        // empty when not given.
        std::string jointName;
        Frame pose; // in the link's frame
    };
    std::vector<Marker> frames;
    // What none of the formats can say about the link or its joint.
    std::vector<Problem> lost;
};

struct ExportTree {
    std::string_view name; // the root link's name (ExportLink::name)
    int first = 0;         // the tree's links are [first, end) in JointTree::links, root first
    int end = 0;
};

// A joint that closes a loop of the mechanism (a cut joint of the loop view): in no tree, each
// format holds it as it can (see LoopExport.h).
struct ClosureJoint {
    std::string jointName; // as ExportLink::jointName
    std::string jointId;
    JointKind kind = JointKind::Fixed; // Continuous for a revolute joint, Prismatic, or Fixed
    // The links of its two ends (indexes into JointTree::links): those of its markers 0 and 1;
    // -1 for the world, which a fixed joint holds at end 0.
    int link[2] = {-1, -1};
    // Each end's marker in its link's frame (in the world at the world's end): the joint's
    // frame, seen from either side; at the document's pose the two coincide but for the turn
    // or shift the joint allows (and the gap, when the loop does not close).
    Frame frame[2];
    Vec3 axis{0, 0, 1}; // the axis in the joint frame (a unit vector)
    std::string dof = "rz";
    double size = 1; // the size of its loop (metres), for constraints that take two points
    // How far apart the markers lie at the document's pose ("0.35 m and 0 rad apart"); empty
    // when the loop closes.
    std::string gap;
    // What no format can say about it: the document gives it limits, or a driver (it is held
    // closed, neither limited nor driven).
    bool limits = false, driver = false;
};

struct JointTree {
    std::string name;              // the mechanism's name as the document writes it
    std::vector<ExportLink> links; // every tree in depth-first order, parents first
    std::vector<ExportTree> trees;
    std::vector<std::string> meshes; // every JT file label of the links, once, in first use
    std::vector<Problem> lost;       // what belongs to no tree
    // The joints that close loops (empty for the analysis' trees: see buildLoopJointTree).
    std::vector<ClosureJoint> closures;
};

// What describeLink reads of a link: a link of the analysis' trees answers it (piecesOf), and
// so does a link of the loop view's trees.
struct LinkPieces {
    const TELMUR_MechanismLink* source = nullptr; // the analysis' link, or null
    const TELMUR_MechanismComponent* component = nullptr;
    // The joint to the parent; for a root, the fixed joint holding it, or null.
    const TELMUR_MechanismConstraint* constraint = nullptr;
    const TELMURWrapper_Marker* entrance = nullptr; // the parent's marker of the joint
    const TELMURWrapper_Marker* binding = nullptr;  // the joint's marker on the component
    bool root = true;
    // The parent's own entrance and binding markers, and whether it is a root.
    const TELMURWrapper_Marker* parentEntrance = nullptr;
    const TELMURWrapper_Marker* parentBinding = nullptr;
    bool parentRoot = true;
};
// A link of a tree to build: its pieces and its parent's index in the tree (-1 for the root).
struct PlacedLink {
    LinkPieces pieces;
    int parent = -1;
};

// The pieces of a link of the analysis' trees.
LinkPieces piecesOf(const TELMUR_MechanismLink& link);

// The names the exports write, as the document gives them (the library's names follow the
// host's naming rule, which binds only the library's objects):
// a component's occurrence's name, else the occurrence's identifier, else the library's name;
// a constraint instance's name, else the constraint's identifier (both views of texts that live
// as long as the document and the root);
std::string_view exportName(const TELMUR_MechanismComponent& component);
std::string_view exportName(const TELMUR_MechanismConstraint& constraint);
// the first name given among the mechanism's revision view, revision and master, else the
// view's identifier; `fallback` when there is none.
std::string exportName(const TELMUR_MechanismDefinition& mechanism, const std::string& fallback);

// One link of a finished tree: its joint in its parent link's frame (parent and depth are left
// at -1 and 0, frames and meshes empty), with what no format can say about it.
ExportLink describeLink(const TELMUR_MechanismLink& link);
ExportLink describeLink(const LinkPieces& link);
// The joint's geometry for people: "origin X Y Z rpy R P Y, axis X Y Z" (no axis for a fixed
// joint).
std::string jointGeometryText(const ExportLink& link);

// Joint limits for people, in the document's numbers and unit: "limits rz -90 to 45 deg",
// "limits z from 0 mm", "limits rx without range".
std::string limitsText(const TELMURWrapper_JointLimits& limits);

// Builds the tree of the root's hierarchies, listing every component, constraint and candidate
// root that took part in none; the walk is iterative, so any depth works. A null root (no
// mechanism to analyse) gives an empty tree. The mechanism is named by exportName of the root,
// or `name` when there is no root or it has no name.
JointTree buildJointTree(const TELMUR_MechanismRoot* root, const std::string& name);
// The same for the given trees (each depth first, parents first), of the root's components and
// constraints; the constraints in `elsewhere` are exported otherwise (as closures), not lost.
JointTree buildJointTree(const TELMUR_MechanismRoot* root, const std::string& name,
                         const std::vector<std::vector<PlacedLink>>& trees,
                         const std::vector<const TELMUR_MechanismConstraint*>& elsewhere);

} // namespace telmur_export
