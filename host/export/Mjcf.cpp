// MJCF: one model; each hierarchy is a body tree directly under the world body (a body without
// a joint is welded to its parent, so a fixed root needs none; a floating one has a free
// joint). Each body's pose is its joint's origin in the parent body, its joint (hinge or slide)
// lies at the body's origin, every marker that no joint uses is a site, and each joint with an
// effort limit has a motor that can give no more.
#include "Writers.h"

#include "LoopExport.h"
#include "Text.h"

#include <algorithm>
#include <unordered_map>

namespace telmur_export {

namespace {

// The numbers go out in the order quaternion() returns them. MJCF reads a quat with its real part
// first, so the two orders must agree.
std::string quatText(const Frame& frame) {
    const auto q = quaternion(frame);
    return numbers({q[0], q[1], q[2], q[3]});
}

// Takes the frame by value, so the caller's translation survives. With the shift zeroed,
// isIdentity() tests the turn alone.
Frame rotationOf(Frame frame) {
    frame.t = {0, 0, 0};
    return frame;
}

// pos and quat attributes of a frame, each only when it is not the identity's.
std::string placement(const Frame& frame) {
    // Each attribute brings its own leading space, so the result can be appended straight after a
    // tag's other attributes, and an identity frame adds nothing. Leaving one out is sound because
    // MJCF's defaults are no shift and no turn.
    std::string text;
    if (frame.hasTranslation())
        text += " pos=\"" + numbers({frame.t[0], frame.t[1], frame.t[2]}) + "\"";
    if (!rotationOf(frame).isIdentity())
        text += " quat=\"" + quatText(frame) + "\"";
    return text;
}

// The inertial element: MuJoCo takes a body's inertia as principal moments about axes given by
// pos and quat (pos is required).
std::string inertialElement(const Inertial& inertial) {
    const PrincipalInertia principal = principalInertia(inertial.inertia);
    // Because the moments ascend, m[0] + m[1] >= m[2] is the one triangle inequality that can fail
    // for non-negative values. Moments 1, 2 and 3.0001 go out as 1, 2 and 3.
    std::array<double, 3> m = principal.moments; // ascending
    // MuJoCo holds the triangle inequality without tolerance: rounding is taken off the largest.
    if (m[0] + m[1] < m[2])
        m[2] = m[0] + m[1];
    const Frame axes = compose(inertial.pose, principal.axes);
    // The translation is stripped so that placement() gives at most a quat; pos is written
    // separately below, even when it is zero.
    const std::string rotation = placement(rotationOf(axes));
    return "<inertial pos=\"" + numbers({axes.t[0], axes.t[1], axes.t[2]}) + "\"" + rotation +
           " mass=\"" + number(inertial.mass) + "\" diaginertia=\"" + numbers({m[0], m[1], m[2]}) +
           "\"/>";
}

// Looks only at the body's own joint: a root moves when the export is floating, another body when
// its joint is not fixed. writeMjcf uses it both to announce the default mass and to write it, so
// the two stay in step.
bool moves(const ExportLink& link, const ExportSettings& settings) {
    return link.parent < 0 ? settings.floating : link.kind != JointKind::Fixed;
}

} // namespace

std::string describe(const Refusal& refusal) {
    return "the hierarchy " + quoted(refusal.hierarchy) + " nests " +
           std::to_string(refusal.depth) + " bodies, and MuJoCo reads at most " +
           std::to_string(refusal.limit) + " nested bodies (its XML reader's depth limit)";
}

// Gives the first tree that nests too deep, or nullopt when all fit. writeMjcf does not make this
// check itself.
std::optional<Refusal> mjcfRefusal(const JointTree& tree) {
    for (const ExportTree& exportTree : tree.trees) {
        int deepest = 0;
        for (int i = exportTree.first; i < exportTree.end; ++i)
            deepest = std::max(deepest, tree.links[i].depth);
        // Depth counts from 0 at the root, so a chain with depths 0, 1 and 2 nests three bodies;
        // hence the + 1 here and in the reported depth.
        if (deepest + 1 > kMujocoMaxBodyNesting)
            return Refusal{std::string(exportTree.name), deepest + 1, kMujocoMaxBodyNesting};
    }
    return std::nullopt;
}

// Writes the document in one forward pass. The body loop collects the written body names and the
// motors as it goes, because the sections that refer to them come after the world body. Warnings
// are appended to the caller's list, which is not cleared.
void writeMjcf(std::ostream& out, const JointTree& tree, const ExportSettings& settings,
               std::vector<std::string>& warnings) {
    XmlWriter xml(out, settings.compact);
    NameScope models("model", "mechanism");
    xml.open("<mujoco model=\"" + escaped(models.claim(tree.name, warnings)) + "\">");
    xml.comment("Written by telmur-import from " + settings.source + ": the mechanism " +
                quoted(tree.name) + ", each hierarchy a body tree under the world body.");
    // These flags need their own pass over the links, since the comments they switch on stand
    // ahead of the bodies.
    bool anyDefaultInertia = false, defaultMass = false;
    for (const ExportLink& link : tree.links) {
        anyDefaultInertia = anyDefaultInertia || (link.inertial && link.inertial->defaultInertia);
        defaultMass = defaultMass || (!link.inertial && moves(link, settings));
    }
    if (anyDefaultInertia)
        xml.comment("Where the document gives a mass without an inertia, the inertia is that of a "
                    "solid sphere of water of that mass.");
    if (defaultMass)
        xml.comment("MuJoCo needs a mass for every moving body: where the document gives none, it "
                    "is " +
                    number(kDefaultMass) +
                    " kg, with the inertia of a solid sphere of water of that mass, at the "
                    "component's origin.");
    if (settings.floating)
        xml.comment("Floating: each hierarchy's root body has a free joint.");
    // The same condition as the one that adds a motor in the body loop; change both together, or
    // this comment will not match the motors written.
    if (std::any_of(tree.links.begin(), tree.links.end(), [](const ExportLink& link) {
            return link.parent >= 0 && link.kind != JointKind::Fixed && link.effort &&
                   *link.effort > 0;
        }))
        xml.comment("Each joint with an effort limit has a motor that gives at most that effort, "
                    "and the rotor inertia (armature) of effort / " +
                    number(kMotorAcceleration) +
                    " s^-2, which the document does not give: alone, the motor accelerates its "
                    "joint by at most " +
                    number(kMotorAcceleration) + " rad/s^2 or m/s^2.");
    if (tree.trees.empty())
        xml.comment("The mechanism has no hierarchy: the world body is empty.");
    // Losses of the whole tree are only written as comments here, while those of a link also go to
    // the warnings through note().
    for (const Problem& lost : tree.lost)
        xml.comment(describe(lost));
    // MJCF reads angles as degrees unless told otherwise, and the hinge ranges are written in
    // radians. With inertiafromgeom off, the mesh geoms never replace the inertial elements.
    std::string compiler = "<compiler angle=\"radian\" inertiafromgeom=\"false\"";
    if (!settings.mjcfMeshDir.empty())
        compiler += " meshdir=\"" + escaped(settings.mjcfMeshDir) + "\"";
    xml.line(compiler + "/>");
    writeMjcfLoopSettings(xml, tree);

    // Mesh assets first: one per distinct mesh file and scale (MuJoCo scales an asset), named
    // after the file; meshNames[i][k] is the asset of link i's k-th mesh.
    std::vector<std::vector<std::string>> meshNames(tree.links.size());
    // With no mesh extension the inner lists of meshNames stay empty, so the body loop must test
    // the extension before it indexes them.
    if (!settings.meshExtension.empty() && !tree.meshes.empty()) {
        ExportSettings files = settings;
        files.meshPrefix.clear(); // MuJoCo reads files, relative to meshdir: no URI prefix
        NameScope meshes("mesh", "mesh");
        std::vector<std::string> quiet; // asset names are ours, not the document's
        std::unordered_map<std::string, std::string> byFile; // file and scale: the asset
        xml.open("<asset>");
        for (std::size_t i = 0; i < tree.links.size(); ++i)
            for (std::size_t k = 0; k < tree.links[i].meshes.size(); ++k) {
                const ExportLink::MeshPlace& place = tree.links[i].meshPlaces[k];
                const std::string file = meshFileOf(tree.meshes[tree.links[i].meshes[k]], files);
                const std::string scale =
                    place.scaled()
                        ? " scale=\"" + numbers({place.scale[0], place.scale[1], place.scale[2]}) +
                              "\""
                        : std::string();
                // The key holds the scale text too: a file used three times unscaled gives one
                // asset, and a further use at scale 2 gives a second. A new entry is empty until
                // claim() fills it just below.
                auto [entry, added] = byFile.try_emplace(file + "\n" + scale);
                if (added) {
                    // "parts/arm.v2.stl" gives "arm.v2". Without a slash, npos + 1 wraps to 0 and
                    // the whole text is kept; without a dot, substr to npos keeps it all.
                    std::string stem = file.substr(file.find_last_of("/\\") + 1);
                    stem = stem.substr(0, stem.rfind('.'));
                    entry->second = meshes.claim(stem, quiet);
                    xml.line("<mesh name=\"" + escaped(entry->second) + "\" file=\"" +
                             escaped(file) + "\"" + scale + "/>");
                }
                // Runs for repeated meshes as well, so that index k here matches index k of the
                // link's meshes.
                meshNames[i].push_back(entry->second);
            }
        xml.close("</asset>");
    }

    // MJCF keeps names apart by element type, so a body, a joint and a site may share one. The
    // scopes span all trees because the names must be unique in the whole model.
    NameScope bodies("body", "body"), joints("joint", "joint"), sites("site", "site");
    // MuJoCo gives this name to its own world body, so a component may not take it.
    bodies.reserveWord("world");
    // The motors: each joint with an effort limit, by its written name.
    std::vector<std::pair<std::string, double>> motors;
    const Inertia massDefault = telmur_export::defaultInertia(kDefaultMass);
    std::vector<std::string> bodyNames(tree.links.size()); // for the loops' constraints
    MjcfClosureNames closureNames;
    xml.open("<worldbody>");
    int open = 0; // bodies open in the current tree
    for (const ExportTree& exportTree : tree.trees) {
        xml.comment("The hierarchy " + quoted(exportTree.name) + ".");
        for (int i = exportTree.first; i < exportTree.end; ++i) {
            const ExportLink& link = tree.links[i];
            // Closes the finished branches until the link's parent is the innermost open body,
            // which relies on the links coming depth first. After a link at depth 3 four bodies
            // are open; a next link at depth 1 closes three and leaves the root.
            for (; open > link.depth; --open)
                xml.close("</body>");
            const std::string name = bodies.claim(link.name, warnings);
            bodyNames[i] = name;
            // Uses the document's names rather than the claimed ones, so that a reader can find
            // the part in the source.
            const std::string subject =
                "body " + quoted(link.name) +
                (link.jointName.empty() ? "" : " (joint " + quoted(link.jointName) + ")");
            auto note = [&](const std::string& text) {
                xml.comment(subject + ": " + text);
                warnings.push_back(subject + ": " + text);
            };
            xml.open("<body name=\"" + escaped(name) + "\"" + placement(link.origin) + ">");
            ++open;
            for (const Problem& lost : link.lost)
                note(describe(lost));
            // MuJoCo allows a free joint only on a direct child of the world, which each root is.
            if (link.parent < 0 && settings.floating)
                xml.line("<freejoint/>");
            if (link.parent >= 0 && link.kind != JointKind::Fixed) {
                const std::string jointName = joints.claim(link.jointName, warnings);
                std::string joint = "<joint name=\"" + escaped(jointName) + "\" type=\"" +
                                    (link.kind == JointKind::Prismatic ? "slide" : "hinge") +
                                    "\" axis=\"" +
                                    numbers({link.axis[0], link.axis[1], link.axis[2]}) + "\"";
                if (link.limited())
                    joint +=
                        " limited=\"true\" range=\"" + numbers({*link.lower, *link.upper}) + "\"";
                // An absent or zero effort gives neither armature nor motor. With one, effort /
                // armature comes back to kMotorAcceleration, whatever the effort.
                const bool motor = link.effort && *link.effort > 0;
                if (motor)
                    joint += " armature=\"" + number(*link.effort / kMotorAcceleration) + "\"";
                xml.line(joint + "/>");
                // True when exactly one bound is given; a joint with neither is simply unlimited
                // and needs no note.
                if (link.lower.has_value() != link.upper.has_value())
                    note(std::string("the ") + (link.lower ? "lower" : "upper") + " limit " +
                         number(link.lower ? *link.lower : *link.upper) +
                         " is left out: an MJCF range needs both bounds");
                if (link.velocity)
                    note("the velocity limit " + number(*link.velocity) +
                         " is left out: MJCF joints have none");
                // Kept under the claimed name, since the actuator section must refer to the joint
                // as it was written.
                if (motor)
                    motors.emplace_back(jointName, *link.effort);
            }
            if (link.inertial) {
                // A body with no inertial that does not move gets no element at all, as MuJoCo
                // needs mass only where something moves.
                xml.line(inertialElement(*link.inertial));
            } else if (moves(link, settings)) {
                Inertial fallback;
                fallback.mass = kDefaultMass;
                fallback.pose = link.contents;
                fallback.inertia = massDefault;
                xml.line(inertialElement(fallback));
            }
            for (std::size_t k = 0; k < link.meshes.size(); ++k) {
                if (settings.meshExtension.empty()) {
                    xml.comment("JT file " + tree.meshes[link.meshes[k]]);
                    continue;
                }
                // The zero contype and conaffinity keep the mesh out of collisions, so it is only
                // seen. Its scale is already in the asset, so only the pose is given here.
                xml.line("<geom type=\"mesh\" mesh=\"" + escaped(meshNames[i][k]) + "\"" +
                         placement(link.meshPlaces[k].pose) + " contype=\"0\" conaffinity=\"0\"/>");
            }
            for (const ExportLink::Marker& frame : link.frames)
                xml.line("<site name=\"" + escaped(sites.claim(frame.name, warnings)) + "\"" +
                         placement(frame.pose) + "/>");
            // Called while body i is still open, so what it writes nests there. It shares the body
            // and joint scopes to keep its names distinct from those of the tree.
            writeMjcfClosureBodies(xml, tree, i, bodies, joints, closureNames, warnings);
        }
        // Brings the count back to 0, so the next tree's root starts directly under the world
        // body.
        for (; open > 0; --open)
            xml.close("</body>");
    }
    xml.close("</worldbody>");
    // Must follow the body loop, which fills bodyNames and closureNames.
    writeMjcfClosures(xml, tree, bodyNames, closureNames, settings.floating, warnings);
    if (!motors.empty()) {
        xml.open("<actuator>");
        // A motor can carry its joint's name because actuators have names of their own. An effort
        // of 20 gives the control range -20 to 20.
        for (const auto& [joint, effort] : motors)
            xml.line("<motor name=\"" + escaped(joint) + "\" joint=\"" + escaped(joint) +
                     "\" ctrllimited=\"true\" ctrlrange=\"" + numbers({-effort, effort}) + "\"/>");
        xml.close("</actuator>");
    }
    xml.close("</mujoco>");
}

} // namespace telmur_export
