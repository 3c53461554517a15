// URDF: one robot per hierarchy. The root link is the robot's root, which URDF holds fixed;
// every other link hangs on its parent by a revolute, continuous or prismatic joint whose
// origin and axis come from the joint tree.
#include "Writers.h"

#include "Text.h"

namespace telmur_export {

namespace {

std::string originElement(const Frame& frame) {
    const Vec3 rpy = rollPitchYaw(frame);
    return "<origin xyz=\"" + numbers({frame.t[0], frame.t[1], frame.t[2]}) + "\" rpy=\"" +
           numbers({rpy[0], rpy[1], rpy[2]}) + "\"/>";
}

std::string subjectOf(const ExportLink& link) {
    return link.parent < 0
               ? "link " + quoted(link.name)
               : "link " + quoted(link.name) + " (joint " + quoted(link.jointName) + ")";
}

// The notes of a link as comments and as warnings.
void note(XmlWriter& xml, const ExportLink& link, const std::string& text,
          std::vector<std::string>& warnings) {
    const std::string sentence = subjectOf(link) + ": " + text;
    xml.comment(sentence);
    warnings.push_back(sentence);
}

void writeLinkBody(XmlWriter& xml, const ExportLink& link, const std::string& name,
                   const ExportSettings& settings) {
    const bool placed = !link.contents.isIdentity();
    const bool empty = !link.mass && link.meshes.empty();
    if (empty) {
        xml.line("<link name=\"" + escaped(name) + "\"/>");
        return;
    }
    xml.open("<link name=\"" + escaped(name) + "\">");
    if (link.mass) {
        xml.open("<inertial>");
        if (placed)
            xml.line(originElement(link.contents));
        xml.line("<mass value=\"" + number(*link.mass) + "\"/>");
        xml.line("<inertia ixx=\"0\" ixy=\"0\" ixz=\"0\" iyy=\"0\" iyz=\"0\" izz=\"0\"/>");
        xml.close("</inertial>");
    }
    for (const std::string& label : link.meshes) {
        if (settings.meshExtension.empty()) {
            xml.comment("JT file " + label);
            continue;
        }
        xml.open("<visual>");
        if (placed)
            xml.line(originElement(link.contents));
        xml.open("<geometry>");
        xml.line("<mesh filename=\"" + escaped(meshFileOf(label, settings)) + "\"/>");
        xml.close("</geometry>");
        xml.close("</visual>");
    }
    xml.close("</link>");
}

} // namespace

UrdfNames urdfNames(const JointTree& tree, int index, std::vector<std::string>& warnings) {
    const ExportTree& exportTree = tree.trees[index];
    NameScope links("link", "link"), joints("joint", "joint");
    UrdfNames names;
    for (int i = exportTree.first; i < exportTree.end; ++i) {
        const ExportLink& link = tree.links[i];
        names.links.push_back(links.claim(link.name, warnings));
        names.joints.push_back(link.parent < 0 ? std::string()
                                               : joints.claim(link.jointName, warnings));
    }
    return names;
}

void writeUrdf(std::ostream& out, const JointTree& tree, int index, const ExportSettings& settings,
               std::vector<std::string>& warnings) {
    const ExportTree& exportTree = tree.trees[index];
    XmlWriter xml(out, settings.compact);
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.comment("Written by telmur-import from " + settings.source + ": the hierarchy " +
                quoted(exportTree.name) + " of the mechanism " + quoted(tree.name) + ".");
    xml.comment("Where the document gives no effort or velocity, URDF's required attributes "
                "hold 0. Links carry no inertia: where a mass is given, the inertia is 0.");
    for (const std::string& lost : tree.lost)
        xml.comment(lost);

    const UrdfNames names = urdfNames(tree, index, warnings);
    xml.open("<robot name=\"" + escaped(modelName(tree, index)) + "\">");
    for (int i = exportTree.first; i < exportTree.end; ++i) {
        const ExportLink& link = tree.links[i];
        const std::string& name = names.links[i - exportTree.first];
        if (link.parent < 0) {
            for (const std::string& lost : link.lost)
                note(xml, link, lost, warnings);
            writeLinkBody(xml, link, name, settings);
            continue;
        }
        const std::string& jointName = names.joints[i - exportTree.first];
        const char* type = kindName(link.kind);
        xml.open("<joint name=\"" + escaped(jointName) + "\" type=\"" + type + "\">");
        for (const std::string& lost : link.lost)
            note(xml, link, lost, warnings);
        if (link.kind == JointKind::Prismatic && !link.limited)
            note(xml, link,
                 "the joint has no limits; URDF requires them and reads the missing ones as 0",
                 warnings);
        xml.line("<parent link=\"" + escaped(names.links[link.parent - exportTree.first]) + "\"/>");
        xml.line("<child link=\"" + escaped(name) + "\"/>");
        if (!link.origin.isIdentity())
            xml.line(originElement(link.origin));
        if (link.kind != JointKind::Fixed)
            xml.line("<axis xyz=\"" + numbers({link.axis[0], link.axis[1], link.axis[2]}) + "\"/>");
        const std::string velocity = number(link.velocity.value_or(0));
        if (link.limited)
            xml.line("<limit lower=\"" + number(link.lower) + "\" upper=\"" + number(link.upper) +
                     "\" effort=\"0\" velocity=\"" + velocity + "\"/>");
        else if (link.kind == JointKind::Prismatic ||
                 (link.velocity && link.kind != JointKind::Fixed))
            xml.line("<limit effort=\"0\" velocity=\"" + velocity + "\"/>");
        xml.close("</joint>");
        writeLinkBody(xml, link, name, settings);
    }
    xml.close("</robot>");
}

} // namespace telmur_export
