// SDF: one world, one model per hierarchy. Each link's pose is given relative to its parent
// link (the joint's origin), each joint's frame is its child link's, a fixed joint from the
// world holds each root link unless the export is floating, and every marker that no joint
// uses is a <frame> attached to its link.
#include "Writers.h"

#include "LoopExport.h"

#include "Text.h"

namespace telmur_export {

namespace {

// An SDF pose is six values in one text: the position x, y, z first, then roll, pitch and yaw.
// Swapping the two halves would still parse but place everything wrongly.
std::string poseText(const Frame& frame) {
    const Vec3 rpy = rollPitchYaw(frame);
    return numbers({frame.t[0], frame.t[1], frame.t[2], rpy[0], rpy[1], rpy[2]});
}

// The rules SDF has for the names of a scope: no "::", not "world", "__model__" or between
// double underscores, and no blanks at either end (libsdformat trims them).
NameScope sdfScope(std::string what, std::string fallback) {
    NameScope scope(std::move(what), std::move(fallback));
    // SDF reads "::" as the separator between nested names, so a name that holds it would be taken
    // as a path into another scope.
    scope.forbid("::");
    scope.trimBlanks();
    scope.reserveWord("world");
    scope.reserveWord("__model__");
    scope.reserveDoubleUnderscores();
    return scope;
}

// One sentence goes both into the file and onto the warnings list, so a reader of either sees the
// same words. The subject is put in front because the problem's own text does not say which link
// it belongs to.
void note(XmlWriter& xml, const std::string& subject, const std::string& text,
          std::vector<std::string>& warnings) {
    const std::string sentence = subject + ": " + text;
    xml.comment(sentence);
    warnings.push_back(sentence);
}

// parentName is null for a root link, which then gets no pose element. What follows is written in
// a fixed order: pose, inertial, then one visual or one comment per mesh.
void writeLink(XmlWriter& xml, const JointTree& tree, const ExportLink& link,
               const std::string& name, const std::string* parentName,
               const ExportSettings& settings) {
    // Without a mesh extension there is no file name to refer to, so the JT labels are written as
    // comments inside the link instead of as visuals.
    const bool comments = settings.meshExtension.empty() && !link.meshes.empty();
    // Only a root can be written as an empty element: a child needs its pose element even when it
    // has no inertial and no mesh.
    if (!parentName && !link.inertial && link.meshes.empty()) {
        xml.line("<link name=\"" + escaped(name) + "\"/>");
        return;
    }
    xml.open("<link name=\"" + escaped(name) + "\">");
    // The pose names the parent because SDF otherwise reads it relative to the model. That is why
    // an identity origin still gets an element: if the parent sits at x = 1 and the child's origin
    // equals it, leaving the pose out would put the child at x = 0.
    if (parentName && !link.origin.isIdentity())
        xml.line("<pose relative_to=\"" + escaped(*parentName) + "\">" + poseText(link.origin) +
                 "</pose>");
    else if (parentName)
        xml.line("<pose relative_to=\"" + escaped(*parentName) + "\"/>");
    // A link without a mass gets no inertial element at all, rather than one with zeros. Its pose
    // is written only when it differs from the identity, which is what SDF assumes without it.
    if (link.inertial) {
        const Inertia& i = link.inertial->inertia;
        xml.open("<inertial>");
        if (!link.inertial->pose.isIdentity())
            xml.line("<pose>" + poseText(link.inertial->pose) + "</pose>");
        xml.line("<mass>" + number(link.inertial->mass) + "</mass>");
        // The six values are the upper triangle of the symmetric matrix, row by row: xx, xy, xz,
        // yy, yz, zz at indexes 0 to 5.
        xml.line("<inertia><ixx>" + number(i[0]) + "</ixx><ixy>" + number(i[1]) + "</ixy><ixz>" +
                 number(i[2]) + "</ixz><iyy>" + number(i[3]) + "</iyy><iyz>" + number(i[4]) +
                 "</iyz><izz>" + number(i[5]) + "</izz></inertia>");
        xml.close("</inertial>");
    }
    int visual = 0;
    // link.meshes holds indexes into tree.meshes, and link.meshPlaces runs parallel to it: entry k
    // of both describes the same mesh.
    for (std::size_t k = 0; k < link.meshes.size(); ++k) {
        const std::string& label = tree.meshes[link.meshes[k]];
        if (comments) {
            xml.comment("JT file " + label);
            continue;
        }
        const ExportLink::MeshPlace& place = link.meshPlaces[k];
        // The number is raised before it is used, so the names run visual_1, visual_2 and so on,
        // and are unique within the link.
        xml.open("<visual name=\"visual_" + std::to_string(++visual) + "\">");
        if (!place.pose.isIdentity())
            xml.line("<pose>" + poseText(place.pose) + "</pose>");
        xml.line("<geometry><mesh><uri>" + escaped(meshFileOf(label, settings)) + "</uri>" +
                 (place.scaled()
                      ? "<scale>" + numbers({place.scale[0], place.scale[1], place.scale[2]}) +
                            "</scale>"
                      : std::string()) +
                 "</mesh></geometry>");
        xml.close("</visual>");
    }
    xml.close("</link>");
}

} // namespace

// Names are claimed for a whole model before any of its elements is written, because a link refers
// to its parent by the claimed name. Changed names and problems of single links are added to
// warnings; the problems of the whole tree are only written as comments here.
void writeSdf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
              std::vector<std::string>& warnings) {
    XmlWriter xml(out, settings.compact);
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + ", one model per hierarchy.");
    // Both flags are gathered over all links beforehand, so that each of these remarks appears at
    // most once and ahead of the sdf element.
    bool defaultInertia = false, massless = false;
    for (const ExportLink& link : tree.links) {
        defaultInertia = defaultInertia || (link.inertial && link.inertial->defaultInertia);
        massless = massless || !link.inertial;
    }
    if (defaultInertia)
        xml.comment("Where the document gives a mass without an inertia, the inertia is that of a "
                    "solid sphere of water of that mass.");
    if (massless)
        xml.comment("Links whose document gives no mass have no inertial.");
    if (settings.floating)
        xml.comment("Floating: no joint holds a model's root link in the world.");
    if (tree.trees.empty())
        xml.comment("The mechanism has no hierarchy: the world is empty.");
    for (const Problem& lost : tree.lost)
        xml.comment(describe(lost));
    xml.open("<sdf version=\"1.8\">");
    NameScope worlds = sdfScope("world", "mechanism");
    xml.open("<world name=\"" + escaped(worlds.claim(tree.name, warnings)) + "\">");
    NameScope models = sdfScope("model", "model");
    // Models share one scope for their own names, while each model starts a fresh scope for its
    // content, so two models may both have a link called "base".
    for (std::size_t t = 0; t < tree.trees.size(); ++t) {
        const ExportTree& exportTree = tree.trees[t];
        xml.open("<model name=\"" +
                 escaped(models.claim(modelName(tree, static_cast<int>(t)), warnings)) + "\">");
        // Links, joints and frames share the model's scope: links claim their names first,
        // then the joints, then the frames.
        NameScope frames = sdfScope("link, joint or frame", "frame");
        // A hierarchy's links are the half-open range from first to end in tree.links. The arrays
        // below are indexed from the start of that range: with first = 5, link 7 is entry 2.
        const int count = exportTree.end - exportTree.first;
        std::vector<std::string> names(count), jointNames(count);
        for (int i = 0; i < count; ++i)
            names[i] = frames.claim(tree.links[exportTree.first + i].name, warnings);
        // A child uses its joint's name. A root that is held in the world uses the name of its
        // fixed joint or, without one, the link's claimed name with "_world" added: "base" gives
        // "base_world". A floating root leaves its entry empty, and no joint is written for it
        // below.
        for (int i = 0; i < count; ++i) {
            const ExportLink& link = tree.links[exportTree.first + i];
            if (link.parent >= 0)
                jointNames[i] = frames.claim(link.jointName, warnings);
            else if (!settings.floating)
                jointNames[i] = frames.claim(
                    link.jointName.empty() ? names[i] + "_world" : link.jointName, warnings);
        }
        // Kept per link and in the order of the link's frames, so that entry [i][k] is the claimed
        // name of frame k of link i.
        std::vector<std::vector<std::string>> frameNames(count);
        for (int i = 0; i < count; ++i)
            for (const ExportLink::Marker& frame : tree.links[exportTree.first + i].frames)
                frameNames[i].push_back(frames.claim(frame.name, warnings));

        for (int i = 0; i < count; ++i) {
            const ExportLink& link = tree.links[exportTree.first + i];
            const std::string& name = names[i];
            // The message uses the names as the tree holds them, not the claimed ones, which may
            // have been altered to suit SDF.
            const std::string subject =
                "link " + quoted(link.name) +
                (link.jointName.empty() ? "" : " (joint " + quoted(link.jointName) + ")");
            for (const Problem& lost : link.lost)
                note(xml, subject, describe(lost), warnings);
            // link.parent counts over the whole tree, so the model's first link is subtracted. The
            // pointer refers into names, which must not be resized while it is in use.
            const std::string* parentName =
                link.parent < 0 ? nullptr : &names[link.parent - exportTree.first];
            writeLink(xml, tree, link, name, parentName, settings);
            for (std::size_t k = 0; k < link.frames.size(); ++k) {
                const std::string attached = " attached_to=\"" + escaped(name) + "\"";
                // With an identity pose attached_to alone is enough, as the frame then coincides
                // with the link's own.
                if (link.frames[k].pose.isIdentity()) {
                    xml.line("<frame name=\"" + escaped(frameNames[i][k]) + "\"" + attached + "/>");
                    continue;
                }
                xml.open("<frame name=\"" + escaped(frameNames[i][k]) + "\"" + attached + ">");
                xml.line("<pose relative_to=\"" + escaped(name) + "\">" +
                         poseText(link.frames[k].pose) + "</pose>");
                xml.close("</frame>");
            }
            if (link.parent < 0) {
                if (settings.floating)
                    continue;
                // The root is held in the world, by its fixed joint or, without one, as the
                // analysis answers for it (a root link's joint type is fixed).
                if (link.jointName.empty())
                    xml.comment("No fixed joint holds " + quoted(link.name) +
                                " in the document; as a root it is held in the world.");
                // The parent is the literal word "world", which is why sdfScope reserves it: a
                // link of that name would make this reference ambiguous. The joint has no pose, so
                // its frame is that of the child link.
                xml.open("<joint name=\"" + escaped(jointNames[i]) + "\" type=\"fixed\">");
                xml.line("<parent>world</parent>");
                xml.line("<child>" + escaped(name) + "</child>");
                xml.close("</joint>");
                continue;
            }
            xml.open("<joint name=\"" + escaped(jointNames[i]) + "\" type=\"" +
                     kindName(link.kind) + "\">");
            xml.line("<parent>" + escaped(*parentName) + "</parent>");
            xml.line("<child>" + escaped(name) + "</child>");
            // A fixed joint has no axis and no limits, so the element ends here.
            if (link.kind == JointKind::Fixed) {
                xml.close("</joint>");
                continue;
            }
            xml.open("<axis>");
            // No other frame is named for the axis, so SDF reads it in the joint's frame, which
            // here is the child link's.
            xml.line("<xyz>" + numbers({link.axis[0], link.axis[1], link.axis[2]}) + "</xyz>");
            // Each of the four values is optional on its own, and the limit element is opened only
            // when at least one exists. A joint with just an effort gets a limit without lower and
            // upper.
            if (link.lower || link.upper || link.effort || link.velocity) {
                xml.open("<limit>");
                if (link.lower)
                    xml.line("<lower>" + number(*link.lower) + "</lower>");
                if (link.upper)
                    xml.line("<upper>" + number(*link.upper) + "</upper>");
                if (link.effort)
                    xml.line("<effort>" + number(*link.effort) + "</effort>");
                if (link.velocity)
                    xml.line("<velocity>" + number(*link.velocity) + "</velocity>");
                xml.close("</limit>");
            }
            xml.close("</axis>");
            xml.close("</joint>");
        }
        // This comes after all links and joints of the model, with the claimed link names and the
        // scope that already holds every name given out in it.
        writeSdfClosures(xml, tree, static_cast<int>(t), names, frames, settings.floating,
                         warnings);
        xml.close("</model>");
    }
    xml.close("</world>");
    xml.close("</sdf>");
}

} // namespace telmur_export
