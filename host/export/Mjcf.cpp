// MJCF: one model; each hierarchy is a body tree directly under the world body (a body without
// a joint is welded to its parent, so the root needs none). Each body's pose is its joint's
// origin in the parent body, and its joint (hinge or slide) lies at the body's origin.
#include "Writers.h"

#include "Text.h"

#include <unordered_map>

namespace telmur_export {

namespace {

// The four components go out in the order quaternion() returns them; MJCF reads quat as w x y z.
std::string quatText(const Frame& frame) {
    const auto q = quaternion(frame);
    return numbers({q[0], q[1], q[2], q[3]});
}

// pos and quat attributes of a frame, each only when it is not the identity's.
std::string placement(const Frame& frame) {
    // Each attribute starts with its own space, so the result can follow another attribute
    // directly, and an identity frame adds nothing.
    std::string text;
    if (frame.hasTranslation())
        text += " pos=\"" + numbers({frame.t[0], frame.t[1], frame.t[2]}) + "\"";
    // The translation is cleared in a copy so that isIdentity() answers for the rotation alone; a
    // frame that is only shifted then gets a pos and no quat.
    Frame rotation = frame;
    rotation.t = {0, 0, 0};
    if (!rotation.isIdentity())
        text += " quat=\"" + quatText(frame) + "\"";
    return text;
}

// Takes its frame by value, so the caller's stays as it is. The inertial element writes its own
// pos and passes this to placement(), which then adds at most a quat and not a second pos.
Frame rotationOf(Frame frame) {
    frame.t = {0, 0, 0};
    return frame;
}

} // namespace

// Works in two passes over the links: the first declares the mesh assets and records their names,
// the second writes the nested bodies that refer to them. The second relies on each hierarchy's
// links lying in depth-first order from first up to end, because the nesting is rebuilt from depth
// alone.
void writeMjcf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
               std::vector<std::string>& warnings) {
    XmlWriter xml(out, settings.compact);
    NameScope models("model", "mechanism");
    xml.open("<mujoco model=\"" + escaped(models.claim(tree.name, warnings)) + "\">");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + ", each hierarchy a body tree under the world body.");
    xml.comment("MuJoCo refuses moving bodies without mass or inertia, which the document "
                "does not give: the compiler bounds them from below.");
    if (tree.trees.empty())
        xml.comment("The mechanism has no hierarchy: the world body is empty.");
    // These notes concern the whole mechanism and go only into the file; the notes of single links
    // below also become warnings.
    for (const std::string& lost : tree.lost)
        xml.comment(lost);
    // MuJoCo reads angles as degrees unless told otherwise, and the ranges below are written as
    // the tree holds them. With inertiafromgeom off, the mesh geoms add no mass of their own; the
    // two bounds lift the zero inertias written below.
    xml.line("<compiler angle=\"radian\" inertiafromgeom=\"false\" boundmass=\"1e-06\" "
             "boundinertia=\"1e-12\"/>");

    // Mesh assets first: one per distinct mesh file.
    NameScope meshes("mesh", "mesh");
    // Asset names by link index and then by position in that link's meshes, so meshNames[i][k]
    // belongs to links[i].meshes[k]. The inner lists stay empty when there is no mesh extension.
    std::vector<std::vector<std::string>> meshNames(tree.links.size());
    if (!settings.meshExtension.empty()) {
        // Looks for a first mesh beforehand, so that a mechanism without meshes gets no empty
        // asset element.
        bool any = false;
        for (std::size_t i = 0; i < tree.links.size(); ++i)
            any = any || !tree.links[i].meshes.empty();
        if (any) {
            xml.open("<asset>");
            std::unordered_map<std::string, std::string> byFile;
            for (std::size_t i = 0; i < tree.links.size(); ++i)
                for (const std::string& label : tree.links[i].meshes) {
                    const std::string file = meshFileOf(label, settings);
                    // Inserts only when the file is new. Two labels that lead to the same file
                    // therefore share one mesh element and one asset name.
                    auto [entry, added] = byFile.try_emplace(file);
                    if (added) {
                        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0,
                        // which keeps the whole text. For example "parts/arm.stl" becomes
                        // "arm.stl" and then "arm"; a second file "old/arm.stl" has the same stem
                        // and is claimed as "arm_2".
                        std::string stem = file.substr(file.find_last_of("/\\") + 1);
                        stem = stem.substr(0, stem.rfind('.'));
                        std::vector<std::string> quiet; // asset names are ours, not the document's
                        entry->second = meshes.claim(stem, quiet);
                        xml.line("<mesh name=\"" + escaped(entry->second) + "\" file=\"" +
                                 escaped(file) + "\"/>");
                    }
                    // Done for repeated files as well, otherwise the positions would no longer
                    // match those in link.meshes.
                    meshNames[i].push_back(entry->second);
                }
            xml.close("</asset>");
        }
    }

    // Both scopes span all hierarchies, since these share one model: a link name used in two trees
    // gets a suffix in the second. A body and a joint may still have the same name.
    NameScope bodies("body", "body"), joints("joint", "joint");
    bodies.reserveWord("world");
    xml.open("<worldbody>");
    int open = 0; // bodies open in the current tree
    for (const ExportTree& exportTree : tree.trees) {
        xml.comment("The hierarchy " + quoted(exportTree.name) + ".");
        for (int i = exportTree.first; i < exportTree.end; ++i) {
            const ExportLink& link = tree.links[i];
            // A link of depth d belongs inside d open bodies, so the deeper ones are closed first.
            // After a root (0) and its child (1) two bodies are open; a second child of depth 1
            // closes one and opens its own beside it.
            for (; open > link.depth; --open)
                xml.close("</body>");
            const std::string name = bodies.claim(link.name, warnings);
            const std::string subject =
                "body " + quoted(link.name) +
                (link.jointName.empty() ? "" : " (joint " + quoted(link.jointName) + ")");
            auto note = [&](const std::string& text) {
                xml.comment(subject + ": " + text);
                warnings.push_back(subject + ": " + text);
            };
            xml.open("<body name=\"" + escaped(name) + "\"" + placement(link.origin) + ">");
            ++open;
            // Written after the body is opened, so the comments stand inside the body they speak
            // of.
            for (const std::string& lost : link.lost)
                note(lost);
            // Leaving out the joint is what welds a body to its parent, so a fixed link gets none.
            // Its joint name is not claimed either and cannot push another joint to a suffix.
            if (link.parent >= 0 && link.kind != JointKind::Fixed) {
                const std::string jointName = joints.claim(link.jointName, warnings);
                std::string joint = "<joint name=\"" + escaped(jointName) + "\" type=\"" +
                                    (link.kind == JointKind::Prismatic ? "slide" : "hinge") +
                                    "\" axis=\"" +
                                    numbers({link.axis[0], link.axis[1], link.axis[2]}) + "\"";
                // Without limits both attributes are left out, and the joint moves freely.
                if (link.limited)
                    joint +=
                        " limited=\"true\" range=\"" + numbers({link.lower, link.upper}) + "\"";
                xml.line(joint + "/>");
                if (link.velocity)
                    note("the velocity limit " + number(*link.velocity) +
                         " is left out: MJCF joints have none");
            }
            if (link.mass) // MuJoCo requires the position of the inertial frame
                xml.line("<inertial pos=\"" +
                         numbers({link.contents.t[0], link.contents.t[1], link.contents.t[2]}) +
                         "\"" + placement(rotationOf(link.contents)) + " mass=\"" +
                         number(*link.mass) + "\" diaginertia=\"0 0 0\"/>");
            for (std::size_t k = 0; k < link.meshes.size(); ++k) {
                // Must come before meshNames is read, which has no entries in this case.
                if (settings.meshExtension.empty()) {
                    xml.comment("JT file " + link.meshes[k]);
                    continue;
                }
                // With both collision masks at 0 the meshes are shown but make no contacts among
                // themselves.
                xml.line("<geom type=\"mesh\" mesh=\"" + escaped(meshNames[i][k]) + "\"" +
                         placement(link.contents) + " contype=\"0\" conaffinity=\"0\"/>");
            }
        }
        // Brings the count back to 0 before the next hierarchy's comment is written, and closes
        // the bodies of the last hierarchy, which no later link would close.
        for (; open > 0; --open)
            xml.close("</body>");
    }
    xml.close("</worldbody>");
    xml.close("</mujoco>");
}

} // namespace telmur_export
