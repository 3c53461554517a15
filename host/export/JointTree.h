// The hierarchies of a mechanism analysis as the robotics exports read them: for every link
// its joint in the parent link's frame (origin, axis, kind, limits in radians and metres,
// velocity), its mass and JT files, and what no robotics format can say about it. Built once,
// without recursion, and shared by the URDF, SDF, MJCF and SVG writers and the joint labels.
//
// Ownership: the links point into the root they were built from, which must outlive the tree.
#pragma once

#include "Geometry.h"

#include <optional>
#include <string>
#include <vector>

class TELMUR_MechanismLink;
class TELMUR_MechanismRoot;

namespace telmur_export {

enum class JointKind { Fixed, Revolute, Continuous, Prismatic };

// "fixed", "revolute", "continuous" or "prismatic".
const char* kindName(JointKind kind);

struct ExportLink {
    const TELMUR_MechanismLink* source = nullptr;
    int parent = -1; // index into JointTree::links, -1 for a root
    int depth = 0;   // 0 for a root
    std::string name;
    // The constraint instance's name, or its identifier when it has none; empty for a root
    // without a constraint.
    std::string jointName;
    std::string jointId; // the constraint instance's identifier, empty without constraint
    JointKind kind = JointKind::Fixed;
    // The joint frame at zero in the parent link's frame; for a root, the link in the world.
    Frame origin;
    // The joint axis in the link's frame (a unit vector).
    Vec3 axis{0, 0, 1};
    // The degree of freedom the axis stands for: "x" ... "rz".
    std::string dof = "rz";
    bool limited = false;
    double lower = 0, upper = 0; // radians or metres
    // The limits as the document gives them, for people: "-90 90 deg"; empty without limits.
    std::string limitsAsGiven;
    std::optional<double> velocity; // the driver's velocity
    // Where the component's own frame lies in the link's frame (the identity unless the link's
    // frame is its binding marker's).
    Frame contents;
    std::optional<double> mass;      // kilograms
    std::vector<std::string> meshes; // JT file labels of the component's parts, in order
    // What none of the formats can say about the link or its joint, one sentence each.
    std::vector<std::string> lost;
};

struct ExportTree {
    std::string name; // the root link's name
    int first = 0;    // the tree's links are [first, end) in JointTree::links, root first
    int end = 0;
};

struct JointTree {
    std::string name;              // the mechanism's name
    std::vector<ExportLink> links; // every tree in depth-first order, parents first
    std::vector<ExportTree> trees;
    std::vector<std::string> lost; // what belongs to no tree, one sentence each
};

// Builds the tree of the root's hierarchies, listing every component, constraint and candidate
// root that took part in none; the walk is iterative, so any depth works. A null root (no
// mechanism to analyse) gives an empty tree. The mechanism is named by the root's name, or
// `name` when there is no root.
JointTree buildJointTree(const TELMUR_MechanismRoot* root, const std::string& name);

} // namespace telmur_export
