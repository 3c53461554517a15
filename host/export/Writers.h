// The robotics formats written from a joint tree: URDF (one robot per hierarchy), SDF (one
// world with a model per hierarchy), MJCF (one model, each hierarchy a body tree under the
// world body) and an SVG drawing of the trees in their zero pose. Each writer puts what its
// format cannot say as comments where it belongs and appends one sentence per such thing, and
// per name it had to change, to the warnings. Everything is written without recursion.
#pragma once

#include "JointTree.h"

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace telmur_export {

struct ExportSettings {
    // The extension that replaces the one of each JT file to give a mesh file ("stl"); empty:
    // no meshes are referenced, the JT files are kept as comments.
    std::string meshExtension;
    std::string meshPrefix; // put in front of each mesh file name (URDF and SDF)
    // MJCF's mesh folder (<compiler meshdir>), relative to the MJCF file's folder or absolute;
    // MJCF mesh files are the JT labels with the extension replaced, relative to it.
    std::string mjcfMeshDir;
    bool compact = false;  // no indentation
    bool floating = false; // every root free: no world link or joint, MJCF a free joint
    std::string source;    // the document's file name, for the header comment
};

// The name of hierarchy `index` as a URDF robot or an SDF model: the mechanism's name when it is
// the only one, else its root link's name (as the library names hierarchies).
std::string_view modelName(const JointTree& tree, int index);

// The mesh file for a JT file label: its extension replaced, the prefix in front.
std::string meshFileOf(const std::string& label, const ExportSettings& settings);

// File names for the URDF of each hierarchy: its root link's name with ".urdf", made safe for a
// file system and unique without regard to case.
std::vector<std::string> urdfFileNames(const JointTree& tree, std::vector<std::string>& warnings);
// The names the URDF of hierarchy `index` gives its links, joints and frames, one each per link
// of the tree in order, made acceptable and unique: links (frames too) and joints apart, the
// links' names claimed before the frames'. A root's joint is the one that holds it in the world
// (empty when none is written: floating, or a root named world, which is the world). Every
// change is a warning.
struct UrdfNames {
    std::vector<std::string> links, joints;
    // Per link, each frame's link and fixed joint.
    std::vector<std::vector<std::pair<std::string, std::string>>> frames;
    bool worldLink = false; // a link named world holds the root
};
UrdfNames urdfNames(const JointTree& tree, int index, const ExportSettings& settings,
                    std::vector<std::string>& warnings);
// The same for a fixed export.
UrdfNames urdfNames(const JointTree& tree, int index, std::vector<std::string>& warnings);
// The URDF of hierarchy `index`.
void writeUrdf(std::ostream& out, const JointTree& tree, int index, const ExportSettings& settings,
               std::vector<std::string>& warnings);
// One SDF world holding a model per hierarchy.
void writeSdf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings);
// The most bodies MuJoCo reads nested in one another: its XML reader refuses deeper elements.
constexpr int kMujocoMaxBodyNesting = 96;

// Why a format cannot hold a tree: a hierarchy of `depth` nested bodies, past `limit`.
struct Refusal {
    std::string hierarchy; // its root's name
    int depth = 0;
    int limit = 0;
};
// The refusal in words.
std::string describe(const Refusal& refusal);
// Why the tree cannot be written as MJCF; nullopt when it can.
std::optional<Refusal> mjcfRefusal(const JointTree& tree);
// One MJCF model (check mjcfRefusal first: MuJoCo refuses a deeper tree).
void writeMjcf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
               std::vector<std::string>& warnings);
// The SVG drawing: front, side and top views of every hierarchy at zero.
void writeSvg(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings);

// The world frame of every link at zero, in the order of tree.links.
std::vector<Frame> worldFrames(const JointTree& tree);

} // namespace telmur_export
