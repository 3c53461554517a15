// URDF: one robot per hierarchy. Unless the export is floating, a link named world holds the
// root by a fixed joint (the ROS convention); every other link hangs on its parent by a
// revolute, continuous or prismatic joint whose origin and axis come from the joint tree, and
// every marker that no joint uses is a link of its own on a fixed joint.
#include "Writers.h"

#include "LoopExport.h"

#include "Text.h"

namespace telmur_export {

namespace {

// Writes one tree of the mechanism as a URDF robot element. writeUrdf first scans the tree's links
// for the remarks that belong above that element, then lets urdfNames settle the names, and only
// then writes joints and links, because a joint refers to its parent and child by their final
// names. Names are stored by position within the tree, so an index into JointTree::links must have
// the tree's first index subtracted before it is used on them. fixedJoint serves both the root's
// hold in the world and the markers, and note sends one sentence to the file and to the caller's
// warnings.
std::string originElement(const Frame& frame) {
    const Vec3 rpy = rollPitchYaw(frame);
    return "<origin xyz=\"" + numbers({frame.t[0], frame.t[1], frame.t[2]}) + "\" rpy=\"" +
           numbers({rpy[0], rpy[1], rpy[2]}) + "\"/>";
}

// A root is named by its link alone, as it has no joint to a parent link. The names are the
// document's own, not the ones made unique for the file, so a reader can find them in the source.
std::string subjectOf(const ExportLink& link) {
    return link.parent < 0
               ? "link " + quoted(link.name)
               : "link " + quoted(link.name) + " (joint " + quoted(link.jointName) + ")";
}

// The notes of a link as comments and as warnings.
void note(XmlWriter& xml, const ExportLink& link, const std::string& text,
          std::vector<std::string>& warnings) {
    const std::string sentence = subjectOf(link) + ": " + text;
    // Goes through comment, which makes the sentence fit for XML, so the text must not be escaped
    // beforehand. The warning keeps the plain sentence.
    xml.comment(sentence);
    warnings.push_back(sentence);
}

// The six inertia values are the upper triangle of the symmetric matrix, row by row: xx, xy, xz,
// yy, yz, zz. Changing that order in Inertia would silently swap attributes here.
void writeInertial(XmlWriter& xml, const Inertial& inertial) {
    const Inertia& i = inertial.inertia;
    xml.open("<inertial>");
    // An absent origin means the identity in URDF, so leaving it out loses nothing. The other
    // places that write an origin use the same test.
    if (!inertial.pose.isIdentity())
        xml.line(originElement(inertial.pose));
    xml.line("<mass value=\"" + number(inertial.mass) + "\"/>");
    xml.line("<inertia ixx=\"" + number(i[0]) + "\" ixy=\"" + number(i[1]) + "\" ixz=\"" +
             number(i[2]) + "\" iyy=\"" + number(i[3]) + "\" iyz=\"" + number(i[4]) + "\" izz=\"" +
             number(i[5]) + "\"/>");
    xml.close("</inertial>");
}

// Expects the final name from urdfNames, unescaped. meshes and meshPlaces run in parallel: entry k
// of the first is an index into tree.meshes, and entry k of the second places that mesh in the
// link.
void writeLinkBody(XmlWriter& xml, const JointTree& tree, const ExportLink& link,
                   const std::string& name, const ExportSettings& settings) {
    if (!link.inertial && link.meshes.empty()) {
        xml.line("<link name=\"" + escaped(name) + "\"/>");
        return;
    }
    xml.open("<link name=\"" + escaped(name) + "\">");
    if (link.inertial)
        writeInertial(xml, *link.inertial);
    for (std::size_t k = 0; k < link.meshes.size(); ++k) {
        const std::string& label = tree.meshes[link.meshes[k]];
        // With no mesh extension set there is no file to refer to, so the link gets only a comment
        // naming the JT file and no visual element.
        if (settings.meshExtension.empty()) {
            xml.comment("JT file " + label);
            continue;
        }
        const ExportLink::MeshPlace& place = link.meshPlaces[k];
        xml.open("<visual>");
        if (!place.pose.isIdentity())
            xml.line(originElement(place.pose));
        xml.open("<geometry>");
        xml.line(
            "<mesh filename=\"" + escaped(meshFileOf(label, settings)) + "\"" +
            (place.scaled()
                 ? " scale=\"" + numbers({place.scale[0], place.scale[1], place.scale[2]}) + "\""
                 : std::string()) +
            "/>");
        xml.close("</geometry>");
        xml.close("</visual>");
    }
    xml.close("</link>");
}

// Takes unescaped final names and writes only the joint. The caller writes both links itself,
// before or after, since URDF resolves links by name and not by order.
void fixedJoint(XmlWriter& xml, const std::string& name, const std::string& parent,
                const std::string& child, const Frame& origin) {
    xml.open("<joint name=\"" + escaped(name) + "\" type=\"fixed\">");
    xml.line("<parent link=\"" + escaped(parent) + "\"/>");
    xml.line("<child link=\"" + escaped(child) + "\"/>");
    if (!origin.isIdentity())
        xml.line(originElement(origin));
    xml.close("</joint>");
}

} // namespace

// Claims the names in a fixed order: links, then joints, then markers. Each result is indexed by
// position in the tree, and frames[p][k] belongs to marker k of the link at position p. Of the
// settings only floating matters here, and writeUrdf tests the root's name in the same way, so the
// two conditions must stay alike.
UrdfNames urdfNames(const JointTree& tree, int index, const ExportSettings& settings,
                    std::vector<std::string>& warnings) {
    const ExportTree& exportTree = tree.trees[index];
    const bool rootIsWorld = !settings.floating && tree.links[exportTree.first].name == "world";
    UrdfNames names;
    // The extra world link is needed only when the export is not floating and the root does not
    // already play that part.
    names.worldLink = !settings.floating && !rootIsWorld;
    NameScope links("link", "link"), joints("joint", "joint");
    if (!rootIsWorld)
        links.reserveWord("world");
    for (int i = exportTree.first; i < exportTree.end; ++i)
        names.links.push_back(i == exportTree.first && rootIsWorld
                                  ? std::string("world")
                                  : links.claim(tree.links[i].name, warnings));
    // Pushes one entry for each link, even an empty string for a root without a joint, so that
    // joint names keep the same positions as link names. A root "base" held in the world without a
    // joint name of its own gets "base_world".
    for (int i = exportTree.first; i < exportTree.end; ++i) {
        const ExportLink& link = tree.links[i];
        if (link.parent >= 0)
            names.joints.push_back(joints.claim(link.jointName, warnings));
        else if (names.worldLink)
            names.joints.push_back(joints.claim(
                link.jointName.empty() ? names.links[0] + "_world" : link.jointName, warnings));
        else
            names.joints.emplace_back();
    }
    // Markers come after all links and joints, so in a clash the marker is the one renamed: beside
    // a link "tip", a marker "tip" becomes "tip_2", and its joint, if unnamed, "tip_2_joint".
    names.frames.resize(names.links.size());
    for (int i = exportTree.first; i < exportTree.end; ++i)
        for (const ExportLink::Marker& frame : tree.links[i].frames) {
            const std::string name = links.claim(frame.name, warnings);
            names.frames[i - exportTree.first].emplace_back(
                name, joints.claim(frame.jointName.empty() ? name + "_joint" : frame.jointName,
                                   warnings));
        }
    return names;
}

// Uses default settings, so the names agree with a written file only if that file was written with
// the default value of floating.
UrdfNames urdfNames(const JointTree& tree, int index, std::vector<std::string>& warnings) {
    return urdfNames(tree, index, ExportSettings{}, warnings);
}

void writeUrdf(std::ostream& out, const JointTree& tree, int index, const ExportSettings& settings,
               std::vector<std::string>& warnings) {
    // index must be a valid position in tree.trees, and the tree must hold at least one link,
    // because its first link is taken as the root without a check.
    const ExportTree& exportTree = tree.trees[index];
    const ExportLink& root = tree.links[exportTree.first];
    // A root named world is the world itself; otherwise one holds the root unless floating.
    const bool rootIsWorld = !settings.floating && root.name == "world";

    XmlWriter xml(out, settings.compact);
    // XML accepts this declaration only at the very start of a document, so nothing may have been
    // written to the stream before.
    xml.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    xml.comment("Written by telmur-import from " + settings.source + ": the hierarchy " +
                quoted(exportTree.name) + " of the mechanism " + quoted(tree.name) + ".");
    // The defaults this file uses, each said once.
    bool zeroLimit = false, defaultInertia = false, massless = false, frames = false;
    // This pass writes nothing; it only finds out which remarks apply, so that each can stand once
    // above the robot element instead of being repeated at every link.
    for (int i = exportTree.first; i < exportTree.end; ++i) {
        const ExportLink& link = tree.links[i];
        // The same condition as limit in the writing loop below. The two must be changed together,
        // or the remark about zeros no longer matches the limit elements in the file. Roots are
        // excluded because they get no limit.
        const bool needsLimit =
            link.kind == JointKind::Prismatic || link.kind == JointKind::Revolute ||
            (link.kind == JointKind::Continuous && (link.velocity || link.effort));
        zeroLimit =
            zeroLimit || (link.parent >= 0 && needsLimit && !(link.velocity && link.effort));
        defaultInertia = defaultInertia || (link.inertial && link.inertial->defaultInertia);
        massless = massless || !link.inertial;
        frames = frames || !link.frames.empty();
    }
    if (zeroLimit)
        xml.comment("Where the document gives no effort or velocity for a joint, URDF's required "
                    "attributes hold 0.");
    if (defaultInertia)
        xml.comment("Where the document gives a mass without an inertia, the inertia is that of a "
                    "solid sphere of water of that mass.");
    if (massless)
        xml.comment("Links whose document gives no mass have no inertial.");
    if (frames)
        xml.comment("Markers that no joint uses are links of their own on fixed joints.");
    // What took part in no hierarchy is said once, in the first file.
    if (index == 0) {
        for (const Problem& lost : tree.lost)
            xml.comment(describe(lost));
    } else if (!tree.lost.empty()) {
        // Other trees give only the count and point to the first file, so the list is not repeated
        // in each export of the mechanism.
        xml.comment(std::to_string(tree.lost.size()) +
                    " things of the mechanism took part in no hierarchy: the URDF of " +
                    quoted(tree.trees[0].name) + " lists them.");
    }

    // Called once and before any element that uses a name. A second call with the same warnings
    // would append the renaming warnings again.
    const UrdfNames urdf = urdfNames(tree, index, settings, warnings);
    const std::vector<std::string>& names = urdf.links;
    const std::vector<std::string>& jointNames = urdf.joints;
    xml.open("<robot name=\"" + escaped(modelName(tree, index)) + "\">");
    if (rootIsWorld)
        xml.comment("The root link is named world: it is the world.");
    else if (settings.floating)
        xml.comment("Floating: no link named world holds the root " + quoted(root.name) + ".");
    if (urdf.worldLink) {
        // The same test by which urdfNames makes up a joint name ending in "_world", so the file
        // says when this joint does not come from the document.
        if (root.jointName.empty())
            xml.comment("No fixed joint holds " + quoted(root.name) +
                        " in the document; as a root it is held in the world.");
        xml.line("<link name=\"world\"/>");
        fixedJoint(xml, jointNames[0], "world", names[0], root.origin);
    }
    for (int i = exportTree.first; i < exportTree.end; ++i) {
        const ExportLink& link = tree.links[i];
        // Position within the tree. With a first index of 5, link 7 has position 2, and if its
        // parent is link 5, the parent's name is names[0].
        const std::size_t at = static_cast<std::size_t>(i - exportTree.first);
        const std::string& name = names[at];
        // A root has no joint element of its own here, so its notes stand directly in the robot
        // element, while those of other links go inside their joint.
        if (link.parent < 0) {
            for (const Problem& lost : link.lost)
                note(xml, link, describe(lost), warnings);
        } else {
            const char* type = kindName(link.kind);
            xml.open("<joint name=\"" + escaped(jointNames[at]) + "\" type=\"" + type + "\">");
            for (const Problem& lost : link.lost)
                note(xml, link, describe(lost), warnings);
            // The first case is a prismatic joint without limits, the second a joint whose limits
            // lack a bound. They exclude each other, so a joint gets one such note at most.
            if (link.kind == JointKind::Prismatic && !link.hasLimits)
                note(xml, link,
                     "the joint has no limits; URDF requires them and reads the missing ones as 0",
                     warnings);
            else if (link.kind != JointKind::Continuous && link.hasLimits && !link.limited())
                note(xml, link,
                     std::string("the document gives ") +
                         (link.lower || link.upper ? "one bound only" : "limits without bounds") +
                         ": URDF reads a missing bound as 0",
                     warnings);
            xml.line("<parent link=\"" + escaped(names[link.parent - exportTree.first]) + "\"/>");
            xml.line("<child link=\"" + escaped(name) + "\"/>");
            if (!link.origin.isIdentity())
                xml.line(originElement(link.origin));
            // A fixed joint has no direction of motion, so it gets no axis.
            if (link.kind != JointKind::Fixed)
                xml.line("<axis xyz=\"" + numbers({link.axis[0], link.axis[1], link.axis[2]}) +
                         "\"/>");
            // A continuous joint may go without a limit in URDF, so it gets one only to carry a
            // velocity or effort that the document gives.
            const bool limit =
                link.kind == JointKind::Prismatic || link.kind == JointKind::Revolute ||
                (link.kind == JointKind::Continuous && (link.velocity || link.effort));
            if (limit) {
                std::string element = "<limit";
                // A bound is written only if the document has it, while effort and velocity always
                // appear because URDF requires both. A revolute joint with an upper bound of 1.5
                // and a velocity of 2 gives upper="1.5" effort="0" velocity="2".
                if (link.lower)
                    element += " lower=\"" + number(*link.lower) + "\"";
                if (link.upper)
                    element += " upper=\"" + number(*link.upper) + "\"";
                xml.line(element + " effort=\"" + number(link.effort.value_or(0)) +
                         "\" velocity=\"" + number(link.velocity.value_or(0)) + "\"/>");
            }
            xml.close("</joint>");
        }
        writeLinkBody(xml, tree, link, name, settings);
        // Marker k pairs with entry k of the names because urdfNames walked the same lists in the
        // same order. The marker's link stays empty; its pose is carried by the joint alone.
        for (std::size_t k = 0; k < link.frames.size(); ++k) {
            const auto& [frameName, jointName] = urdf.frames[at][k];
            fixedJoint(xml, jointName, name, frameName, link.frames[k].pose);
            xml.line("<link name=\"" + escaped(frameName) + "\"/>");
        }
    }
    // Comes after the loop, when the tree's links and joints are all in the file, and still inside
    // the robot element. It gets the final link names, so it need not claim them again.
    writeUrdfClosures(xml, tree, index, names, warnings);
    xml.close("</robot>");
}

} // namespace telmur_export
