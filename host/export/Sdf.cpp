// SDF: one world, one model per hierarchy. Each link's pose is given relative to its parent
// link (the joint's origin), each joint's frame is its child link's, and a fixed joint from
// the world holds each root link.
#include "Writers.h"

#include "Text.h"

namespace telmur_export {

namespace {

std::string poseText(const Frame& frame) {
    const Vec3 rpy = rollPitchYaw(frame);
    return numbers({frame.t[0], frame.t[1], frame.t[2], rpy[0], rpy[1], rpy[2]});
}

// Links, joints and frames of one model share one scope of names.
NameScope modelScope() {
    NameScope scope("link or joint", "frame");
    scope.forbid("::");
    scope.reserveWord("world");
    scope.reserveWord("__model__");
    scope.reserveDoubleUnderscores();
    return scope;
}

void note(XmlWriter& xml, const std::string& subject, const std::string& text,
          std::vector<std::string>& warnings) {
    const std::string sentence = subject + ": " + text;
    xml.comment(sentence);
    warnings.push_back(sentence);
}

void writeLink(XmlWriter& xml, const ExportLink& link, const std::string& name,
               const std::string* parentName, const ExportSettings& settings) {
    const bool placed = !link.contents.isIdentity();
    const bool comments = settings.meshExtension.empty() && !link.meshes.empty();
    if (!parentName && !link.mass && link.meshes.empty()) {
        xml.line("<link name=\"" + escaped(name) + "\"/>");
        return;
    }
    xml.open("<link name=\"" + escaped(name) + "\">");
    if (parentName && !link.origin.isIdentity())
        xml.line("<pose relative_to=\"" + escaped(*parentName) + "\">" + poseText(link.origin) +
                 "</pose>");
    else if (parentName)
        xml.line("<pose relative_to=\"" + escaped(*parentName) + "\"/>");
    if (link.mass) {
        xml.open("<inertial>");
        if (placed)
            xml.line("<pose>" + poseText(link.contents) + "</pose>");
        xml.line("<mass>" + number(*link.mass) + "</mass>");
        xml.line("<inertia><ixx>0</ixx><ixy>0</ixy><ixz>0</ixz><iyy>0</iyy><iyz>0</iyz>"
                 "<izz>0</izz></inertia>");
        xml.close("</inertial>");
    }
    int visual = 0;
    for (const std::string& label : link.meshes) {
        if (comments) {
            xml.comment("JT file " + label);
            continue;
        }
        xml.open("<visual name=\"visual_" + std::to_string(++visual) + "\">");
        if (placed)
            xml.line("<pose>" + poseText(link.contents) + "</pose>");
        xml.line("<geometry><mesh><uri>" + escaped(meshFileOf(label, settings)) +
                 "</uri></mesh></geometry>");
        xml.close("</visual>");
    }
    xml.close("</link>");
}

} // namespace

void writeSdf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings) {
    XmlWriter xml(out, settings.compact);
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + ", one model per hierarchy.");
    if (tree.trees.empty())
        xml.comment("The mechanism has no hierarchy: the world is empty.");
    for (const std::string& lost : tree.lost)
        xml.comment(lost);
    xml.open("<sdf version=\"1.8\">");
    NameScope worlds("world", "mechanism");
    xml.open("<world name=\"" + escaped(worlds.claim(tree.name, warnings)) + "\">");
    NameScope models("model", "model");
    models.forbid("::");
    models.reserveWord("world");
    models.reserveDoubleUnderscores();
    for (std::size_t t = 0; t < tree.trees.size(); ++t) {
        const ExportTree& exportTree = tree.trees[t];
        xml.open("<model name=\"" +
                 escaped(models.claim(modelName(tree, static_cast<int>(t)), warnings)) + "\">");
        NameScope frames = modelScope();
        std::vector<std::string> names(exportTree.end - exportTree.first);
        for (int i = exportTree.first; i < exportTree.end; ++i) {
            const ExportLink& link = tree.links[i];
            std::string& name = names[i - exportTree.first];
            name = frames.claim(link.name, warnings);
            const std::string subject =
                "link " + quoted(link.name) +
                (link.jointName.empty() ? "" : " (joint " + quoted(link.jointName) + ")");
            for (const std::string& lost : link.lost)
                note(xml, subject, lost, warnings);
            const std::string* parentName =
                link.parent < 0 ? nullptr : &names[link.parent - exportTree.first];
            writeLink(xml, link, name, parentName, settings);
            if (link.parent < 0) {
                // The root is held in the world, by its fixed joint or, without one, as the
                // analysis answers for it (a root link's joint type is fixed).
                if (link.jointName.empty())
                    xml.comment("No fixed joint holds " + quoted(link.name) +
                                " in the document; as a root it is held in the world.");
                const std::string jointName = frames.claim(
                    link.jointName.empty() ? name + "_world" : link.jointName, warnings);
                xml.open("<joint name=\"" + escaped(jointName) + "\" type=\"fixed\">");
                xml.line("<parent>world</parent>");
                xml.line("<child>" + escaped(name) + "</child>");
                xml.close("</joint>");
                continue;
            }
            const std::string jointName = frames.claim(link.jointName, warnings);
            xml.open("<joint name=\"" + escaped(jointName) + "\" type=\"" + kindName(link.kind) +
                     "\">");
            xml.line("<parent>" + escaped(*parentName) + "</parent>");
            xml.line("<child>" + escaped(name) + "</child>");
            if (link.kind == JointKind::Fixed) {
                xml.close("</joint>");
                continue;
            }
            xml.open("<axis>");
            xml.line("<xyz>" + numbers({link.axis[0], link.axis[1], link.axis[2]}) + "</xyz>");
            if (link.limited || link.velocity) {
                xml.open("<limit>");
                if (link.limited) {
                    xml.line("<lower>" + number(link.lower) + "</lower>");
                    xml.line("<upper>" + number(link.upper) + "</upper>");
                }
                if (link.velocity)
                    xml.line("<velocity>" + number(*link.velocity) + "</velocity>");
                xml.close("</limit>");
            }
            xml.close("</axis>");
            xml.close("</joint>");
        }
        xml.close("</model>");
    }
    xml.close("</world>");
    xml.close("</sdf>");
}

} // namespace telmur_export
