// What the writers share: mesh file names, the URDF file names and the world frames at zero.
#include "Writers.h"

#include "Text.h"

#include <unordered_map>
#include <unordered_set>

namespace telmur_export {

// A single tree takes the name of the whole, and index is then not looked at; otherwise index must
// be a valid position in tree.trees.
std::string_view modelName(const JointTree& tree, int index) {
    return tree.trees.size() == 1 ? tree.name : tree.trees[index].name;
}

std::string meshFileOf(const std::string& label, const ExportSettings& settings) {
    std::string extension = settings.meshExtension;
    if (!extension.empty() && extension.front() == '.')
        extension.erase(0, 1);
    const std::size_t slash = label.find_last_of("/\\");
    const std::size_t dot = label.rfind('.');
    // The last dot starts an extension only if it lies in the file name and is not its first
    // character. With prefix "meshes/" and extension ".stl", "parts/arm.jt" becomes
    // "meshes/parts/arm.stl", while "v1.2/arm" keeps its dot and becomes "meshes/v1.2/arm.stl".
    const std::size_t stemEnd =
        dot != std::string::npos && (slash == std::string::npos || dot > slash + 1) ? dot
                                                                                    : label.size();
    return settings.meshPrefix + label.substr(0, stemEnd) + "." + extension;
}

// Answers one name per tree, in the order of tree.trees. Names that differ only in ASCII case
// count as equal, since some file systems would put them in one file: "Arm", "arm", "ARM" give
// Arm.urdf, arm_2.urdf, ARM_3.urdf.
std::vector<std::string> urdfFileNames(const JointTree& tree, std::vector<std::string>& warnings) {
    std::vector<std::string> names;
    std::unordered_set<std::string> taken;           // in lower case
    std::unordered_map<std::string, int> nextSuffix; // per base in lower case
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    for (const ExportTree& exportTree : tree.trees) {
        std::string base = validXmlText(exportTree.name);
        for (char& c : base)
            if (c == '/' || c == '\\' || c == ':' || c == '*' || c == '?' || c == '"' || c == '<' ||
                c == '>' || c == '|')
                c = '_';
        if (base.empty() || base.front() == '.')
            base.insert(0, "robot");
        // Room for a suffix and the extension within the usual limit of 255 bytes, cut at the
        // start of a UTF-8 sequence.
        if (base.size() > 200) {
            std::size_t cut = 200;
            // base[cut] is the first byte dropped. If a three-byte character fills bytes 199 to
            // 201, byte 200 is a continuation byte, so the cut moves back to 199 and drops the
            // character whole.
            while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80)
                --cut;
            base.resize(cut);
        }
        std::string name = base;
        int& next = nextSuffix[lower(base)];
        // next is a reference into the map, so a later tree with the same base goes on from the
        // last number tried. The test against taken also skips a suffixed name that another tree
        // already bears.
        for (next = next < 2 ? 2 : next; taken.count(lower(name)); ++next)
            name = base + "_" + std::to_string(next);
        if (name != exportTree.name)
            warnings.push_back("the URDF of the hierarchy " + quoted(exportTree.name) +
                               " is written as " + quoted(name + ".urdf"));
        taken.insert(lower(name));
        names.push_back(name + ".urdf");
    }
    return names;
}

// One pass is enough only because a parent must stand before its children in tree.links; its frame
// is read as already computed. A root's origin is taken as its world frame.
std::vector<Frame> worldFrames(const JointTree& tree) {
    std::vector<Frame> frames(tree.links.size());
    for (std::size_t i = 0; i < tree.links.size(); ++i) {
        const ExportLink& link = tree.links[i];
        frames[i] = link.parent < 0 ? link.origin : compose(frames[link.parent], link.origin);
    }
    return frames;
}

} // namespace telmur_export
