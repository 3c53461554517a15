// The 3D page: one self-contained HTML file that draws the hierarchies of a joint tree at zero,
// with a slider per movable joint, the names the URDF gives, and the mesh files of the links
// embedded. three.js and the page's script are built into the program (HtmlAssets.h), so the
// page opens offline.
#pragma once

#include "JointTree.h"
#include "LoopView.h"
#include "Writers.h"

#include <map>
#include <ostream>
#include <string>
#include <vector>

namespace telmur_export {

// Mesh file name (as meshFileOf gives it) to its bytes.
using MeshFiles = std::map<std::string, std::string>;

// The largest mesh file a page embeds.
constexpr std::uint64_t kMaxMeshBytes = 64ull << 20;

// Reads the STL files of the links' JT files for a page written into `folder`: each mesh file
// name is looked up relative to that folder (a prefix that is a URI with a scheme other than
// file:// names no local folder). A JT label that is an absolute path or climbs out with ".."
// is not followed. Files that are missing, not regular, larger than kMaxMeshBytes or not STL
// are left out, each with a warning; without --mesh-ext stl nothing is read.
MeshFiles readMeshFiles(const JointTree& tree, const ExportSettings& settings,
                        const std::string& folder, std::vector<std::string>& warnings);

// The page. What the joint tree leaves out is listed on the page; what it leaves out of links
// is also appended to the warnings (the tree's own sentences are the caller's).
// With the loop view of the same root, the trees it built for closed loops are drawn too, at
// the document's pose, with their cut joints; they have no sliders.
void writeHtml(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
               const MeshFiles& meshes, std::vector<std::string>& warnings,
               const LoopView* loops = nullptr);

} // namespace telmur_export
