// Builds the loop view: the graph of bodies and joints, the analysis' hierarchies kept as they
// are, a spanning tree by union-find for each part with loops, the trees walked with an
// explicit stack, the closure gaps of the cut joints, and the biconnected blocks (Tarjan's
// algorithm with an explicit stack) that the rank of the constraints is taken over.
#include "LoopView.h"

#include "Text.h"

#include <telmur/Mechanism.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <unordered_map>

namespace telmur_export {

namespace {

using JointType = TELMURTypes::JointType;
using DegreeOfFreedom = TELMURTypes::DegreeOfFreedom;

// Disjoint sets of body indexes. The smallest index of a set is its root, so the set that holds
// the world (body 0) has root 0, and the result of find can index the per-part arrays in
// buildLoopView.
struct UnionFind {
    std::vector<int> parent;
    explicit UnionFind(int n) : parent(static_cast<std::size_t>(n)) {
        std::iota(parent.begin(), parent.end(), 0);
    }
    // Walks up to the root and on the way points the visited entries at their grandparents, which
    // keeps later walks short without a recursive call.
    int find(int x) {
        while (parent[x] != x) {
            parent[x] = parent[parent[x]];
            x = parent[x];
        }
        return x;
    }
    // False when a and b were joined already.
    bool unite(int a, int b) {
        a = find(a);
        b = find(b);
        if (a == b)
            return false;
        // The larger root goes under the smaller one. After unite(3, 5) and unite(5, 2), entry 5
        // points to 3 and 3 to 2, so find(5) gives 2.
        parent[std::max(a, b)] = std::min(a, b);
        return true;
    }
};

// The direction of a degree of freedom, or -1 for Unset.
int directionOf(DegreeOfFreedom dof) {
    switch (dof) {
    case DegreeOfFreedom::X:
        return Tx;
    case DegreeOfFreedom::Y:
        return Ty;
    case DegreeOfFreedom::Z:
        return Tz;
    case DegreeOfFreedom::Rx:
        return Rx;
    case DegreeOfFreedom::Ry:
        return Ry;
    case DegreeOfFreedom::Rz:
        return Rz;
    case DegreeOfFreedom::Unset:
        break;
    }
    return -1;
}

// The direction a joint moves in, by the rule of the exports: its limits' degree of freedom when
// that fits the joint, else its driver's when that fits, else z.
int jointDirection(const TELMUR_MechanismConstraint& constraint, bool translational) {
    // Relies on the three translations being numbered before the three rotations. The test for a
    // negative value turns away the -1 of an unset degree of freedom, which would otherwise pass
    // as a translation.
    auto fits = [&](int direction) {
        return direction >= 0 && (translational ? direction <= Tz : direction >= Rx);
    };
    // Limits that exist but name a direction of the wrong kind do not end the search: a revolute
    // joint whose limits say X still asks its driver, and falls back to the z rotation after that.
    if (const TELMURWrapper_JointLimits* limits = constraint.getJointLimits())
        if (fits(directionOf(limits->getDegreeOfFreedom())))
            return directionOf(limits->getDegreeOfFreedom());
    if (const TELMURWrapper_DriverComponent* driver = constraint.getDriverComponent())
        if (fits(directionOf(driver->getDegreeOfFreedom())))
            return directionOf(driver->getDegreeOfFreedom());
    return translational ? Tz : Rz;
}

// The instance's name when it has one that is not empty, else the constraint's ID, so that
// messages can still point at an unnamed joint.
std::string jointNameOf(const TELMUR_MechanismConstraint& constraint) {
    const TELMURWrapper_ConstraintInstance* instance = constraint.getConstraintInstance();
    if (instance && instance->hasName() && !instance->getName().isEmpty())
        return text(instance->getName());
    return text(constraint.getID());
}

std::string unsupportedReason(const TELMUR_MechanismConstraint& constraint) {
    using Support = TELMUR_MechanismConstraint::JointSupport;
    const JointType type = constraint.getJointType();
    switch (constraint.getJointSupport()) {
    case Support::Supported:
        break;
    case Support::NoDefinition:
        return "its constraint definition is missing or is not a constraint";
    case Support::NoJointData:
        return "its constraint has no joint data";
    case Support::UnsupportedJointType:
        return std::string("its joint type, ") + TELMUR_nameOf(type) +
               ", is not supported (only revolute, translational and fixed joints are)";
    case Support::WrongNumberOfMarkers:
        return std::string("a ") + TELMUR_nameOf(type) + " joint with " +
               std::to_string(constraint.getNumMarkers()) + " markers";
    }
    return {};
}

// The marker's frame in its component; the identity, with a note, when its numbers are not
// finite.
Frame markerFrame(const TELMURWrapper_Marker* marker, std::vector<std::string>& notes) {
    // A missing marker or transform gives the identity without a note. End 0 of a fixed joint
    // relies on this: it has no marker, and its frame is then the world's own.
    if (!marker || !marker->getTransform())
        return Frame{};
    Conversion conversion;
    const Frame frame = frameOf(marker->getTransform()->getAsTrafoMatrix(), conversion);
    const std::string what = "the marker " + quoted(text(marker->getID()));
    switch (conversion) {
    case Conversion::Rigid:
        break;
    case Conversion::NotFinite:
        notes.push_back(what + " has numbers that are not finite: it is taken as the identity");
        return Frame{};
    case Conversion::Scaled:
        notes.push_back(what + " scales or shears: its nearest rotation is taken");
        break;
    case Conversion::Mirrored:
        notes.push_back(what + " mirrors: its rotation is left out");
        break;
    case Conversion::Projective:
        notes.push_back(what + " has a perspective part: it is left out");
        break;
    }
    return frame;
}

// True when the nine rotation numbers and the three offsets are all finite; measureGap asks this
// before it calculates with a pose.
bool finite(const Frame& f) {
    for (const auto& row : f.r)
        for (double v : row)
            if (!std::isfinite(v))
                return false;
    return std::isfinite(f.t[0]) && std::isfinite(f.t[1]) && std::isfinite(f.t[2]);
}

// The rotation of a's frame seen from b's: aᵀ b (rotations only).
std::array<std::array<double, 3>, 3> relativeRotation(const Frame& a, const Frame& b) {
    std::array<std::array<double, 3>, 3> m{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                m[i][j] += a.r[k][i] * b.r[k][j];
    return m;
}

// Places both marker frames in the world through the poses of their bodies and measures what the
// joint would not allow between them: the offset and the turn, less the joint's own free motion.
// The bodies' poses must be set before the call.
ClosureGap measureGap(const LoopView& view, int index) {
    const LoopJoint& joint = view.joints[index];
    ClosureGap gap;
    gap.joint = index;
    const Frame w0 = compose(view.bodies[joint.body[0]].pose, joint.frame[0]);
    const Frame w1 = compose(view.bodies[joint.body[1]].pose, joint.frame[1]);
    if (!finite(w0) || !finite(w1))
        return gap;
    // The offset and the turn of marker 1 in marker 0's frame.
    Vec3 d{};
    // Turns the world offset into marker 0's axes by the transposed rotation, so that d[i] is the
    // part along axis i and the sliding axis can be left out by its index below.
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            d[i] += w0.r[k][i] * (w1.t[k] - w0.t[k]);
    const auto rel = relativeRotation(w0, w1);
    double distance = 0;
    // For a translational joint along z, an offset of (0.003, 0.004, 2) counts as 0.005: the 2 is
    // the slide, which the joint leaves free. The other types count all three parts.
    for (int i = 0; i < 3; ++i)
        if (!(joint.type == LoopJointType::Translational && i == joint.direction))
            distance += d[i] * d[i];
    double angle;
    if (joint.type == LoopJointType::Revolute) {
        // Between the axes: the joint's own turn is free.
        const int k = joint.direction - Rx;
        const Vec3 axis{rel[0][k], rel[1][k], rel[2][k]}; // marker 1's axis in marker 0's frame
        const Vec3 e{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0};
        const Vec3 cross{e[1] * axis[2] - e[2] * axis[1], e[2] * axis[0] - e[0] * axis[2],
                         e[0] * axis[1] - e[1] * axis[0]};
        // atan2 of the cross product's length and the dot product stays accurate for nearly
        // parallel axes, where an arc cosine of the dot product loses digits. Axes that point in
        // opposite directions give pi, not 0.
        angle =
            std::atan2(std::sqrt(cross[0] * cross[0] + cross[1] * cross[1] + cross[2] * cross[2]),
                       axis[0] * e[0] + axis[1] * e[1] + axis[2] * e[2]);
    } else {
        // For fixed and translational joints the whole turn counts. Half the length of the
        // antisymmetric part is the sine of the angle, half of the trace less one its cosine: a
        // quarter turn about z gives 1 and 0, so pi/2.
        const double s = 0.5 * std::sqrt(std::pow(rel[2][1] - rel[1][2], 2) +
                                         std::pow(rel[0][2] - rel[2][0], 2) +
                                         std::pow(rel[1][0] - rel[0][1], 2));
        angle = std::atan2(s, 0.5 * (rel[0][0] + rel[1][1] + rel[2][2] - 1));
    }
    gap.distance = std::sqrt(distance);
    gap.angle = std::fabs(angle);
    // Finite frames can still overflow when squared, for example with an offset of 1e200. Such a
    // gap is reported as not measured, with zeros in place of the infinite numbers.
    gap.measured = std::isfinite(gap.distance) && std::isfinite(gap.angle);
    if (!gap.measured)
        gap.distance = gap.angle = 0;
    return gap;
}

// One link of an analysis hierarchy as a seed of the spanning tree.
struct SeedLink {
    // -1 when the link's component is not among the bodies of the view; such a link makes its
    // hierarchy invalid.
    int body;
    // Also -2 while the links are collected, for a link whose constraint has no joint in the view;
    // a hierarchy with such a link is not kept.
    int joint;  // -1 for a root without constraint
    int parent; // the parent's body; 0 (the world) for a root held by a fixed joint; -1 else
    // Compared with the joint's marker 0 to tell which end of the joint gets the parent's body.
    const TELMURWrapper_Marker* entrance;
};

// The biconnected blocks of the graph of the view's joints that hold a cut joint: each joint on
// a loop gets the block's number. Tarjan's algorithm, with explicit stacks.
int markBlocks(LoopView& view) {
    // Expects the cut joints to be marked already and every joint that takes part to hold the
    // working mark -2 in its block.
    const int n = static_cast<int>(view.bodies.size());
    std::vector<std::vector<std::pair<int, int>>> adjacent(static_cast<std::size_t>(n));
    for (int j = 0; j < static_cast<int>(view.joints.size()); ++j) {
        const LoopJoint& joint = view.joints[j];
        if (joint.block == -2) { // in the view
            adjacent[joint.body[0]].push_back({j, joint.body[1]});
            adjacent[joint.body[1]].push_back({j, joint.body[0]});
        }
    }
    // discovered numbers the bodies in the order they are reached, with -1 for not yet. low is the
    // earliest number that a body's subtree reaches through at most one joint outside the walk's
    // tree.
    std::vector<int> discovered(static_cast<std::size_t>(n), -1), low(static_cast<std::size_t>(n));
    struct Step {
        int body, via;
        std::size_t next;
    };
    std::vector<Step> stack;
    std::vector<int> edges;
    int time = 0, blocks = 0;
    for (int start = 0; start < n; ++start) {
        if (discovered[start] >= 0 || adjacent[start].empty())
            continue;
        discovered[start] = low[start] = time++;
        stack.push_back({start, -1, 0});
        while (!stack.empty()) {
            Step& step = stack.back();
            const int v = step.body;
            if (step.next < adjacent[v].size()) {
                const auto [edge, w] = adjacent[v][step.next++];
                // Compares the joint and not the body it leads to: a second joint between the same
                // two bodies is still followed, and the two form a loop.
                if (edge == step.via)
                    continue;
                if (discovered[w] < 0) {
                    edges.push_back(edge);
                    discovered[w] = low[w] = time++;
                    // The push may move the stack's storage, so the reference step must not be
                    // read after it; the continue below makes sure of that.
                    stack.push_back({w, edge, 0});
                } else if (discovered[w] < discovered[v]) {
                    // A joint outside the walk's tree is put on the edge stack once, from its
                    // later body. Seen again from the earlier body it meets neither condition and
                    // is passed over.
                    edges.push_back(edge);
                    low[v] = std::min(low[v], discovered[w]);
                }
                continue;
            }
            // Copied before the pop, which ends the life of the element that step refers to.
            const int via = step.via;
            stack.pop_back();
            if (stack.empty())
                break;
            const int u = stack.back().body;
            low[u] = std::min(low[u], low[v]);
            // The subtree of v still reaches above u, so its block is not complete. With bodies
            // reached as 0, 1, 2 and a joint from 2 back to 0, low is 0 for both 2 and 1: nothing
            // is closed on the return to 1, and all three joints form one block on the return to
            // 0.
            if (low[v] < discovered[u])
                continue;
            // The edges from via up the edge stack form one block.
            std::size_t first = edges.size();
            // Searches back for the joint that led to v: it was pushed just before v was entered,
            // so what lies above it belongs to v's subtree. The step after the search takes that
            // joint in as well.
            while (first > 0 && edges[first - 1] != via)
                --first;
            if (first > 0)
                --first;
            bool loop = false;
            for (std::size_t i = first; i < edges.size(); ++i)
                loop = loop || view.joints[edges[i]].cut;
            // The cut joints are those outside the spanning forest, so a block without one is a
            // single joint on no loop and gets -1. Only blocks with a cut joint use up a number,
            // which keeps the numbers consecutive from 0.
            for (std::size_t i = first; i < edges.size(); ++i)
                view.joints[edges[i]].block = loop ? blocks : -1;
            blocks += loop ? 1 : 0;
            edges.resize(first);
        }
    }
    // Clears the working mark, so that -2 does not leave this function.
    for (LoopJoint& joint : view.joints)
        if (joint.block == -2)
            joint.block = -1;
    return blocks;
}

} // namespace

const char* loopJointTypeName(LoopJointType type) {
    switch (type) {
    case LoopJointType::Revolute:
        return "revolute";
    case LoopJointType::Translational:
        return "translational";
    case LoopJointType::Fixed:
        break;
    }
    return "fixed";
}

// How many of the six relative freedoms the joint takes away: a revolute or translational joint
// leaves one, a fixed joint none.
int constraintCount(LoopJointType type) {
    return type == LoopJointType::Fixed ? 6 : 5;
}

// Any number outside 0 to 5 gives a question mark, so a bad direction cannot read past the table.
const char* directionName(int direction) {
    static const char* const names[] = {"x", "y", "z", "rx", "ry", "rz"};
    return direction >= 0 && direction < 6 ? names[direction] : "?";
}

// A linear search over the final joints, cut ones included; -1 for a constraint that was left out.
// The map inside buildLoopView is no substitute, as its indexes date from before the unused joints
// are taken out.
int LoopView::jointOf(const TELMUR_MechanismConstraint* constraint) const {
    for (int j = 0; j < static_cast<int>(joints.size()); ++j)
        if (joints[j].constraint == constraint)
            return j;
    return -1;
}

// The motion of end 1 against end 0 in the joint's frame: a shift by q along an axis, or a turn by
// q radians about one. Negating q gives the inverse motion, which bodyPoses relies on.
Frame jointMotion(int direction, double q) {
    Frame motion;
    if (direction < Rx) {
        motion.t[direction] = q;
        return motion;
    }
    // The other two axes in cyclic order, which makes the turn right-handed for each axis. For rz,
    // k is 2, a is 0 and b is 1, so a positive q turns x towards y.
    const int k = direction - Rx, a = (k + 1) % 3, b = (k + 2) % 3;
    const double c = std::cos(q), s = std::sin(q);
    motion.r[a][a] = c;
    motion.r[a][b] = -s;
    motion.r[b][a] = s;
    motion.r[b][b] = c;
    return motion;
}

// Needs one value in q per joint of the view, by joint index; those of fixed and cut joints are
// not read. Each tree must list a parent before its children, as buildLoopView does, because a
// child starts from its parent's finished pose. The world and bodies in no tree keep the identity.
std::vector<Frame> bodyPoses(const LoopView& view, const std::vector<double>& q) {
    std::vector<Frame> poses(view.bodies.size());
    for (const LoopTree& tree : view.trees)
        for (int b : tree.bodies) {
            const LoopBody& body = view.bodies[b];
            if (body.joint < 0)
                continue; // a root without fixed joint: at the world's origin
            const LoopJoint& joint = view.joints[body.joint];
            // The joint's end on the parent's side. A tree may run through a joint from either
            // end, so the frames are picked by this and not by a fixed order.
            const int entrance = joint.body[0] == body.parent ? 0 : 1;
            // The document's value moves end 1 against end 0: the other way when the child is
            // end 0.
            const double value = joint.type == LoopJointType::Fixed ? 0.0
                                 : entrance == 0 ? q[static_cast<std::size_t>(body.joint)]
                                                 : -q[static_cast<std::size_t>(body.joint)];
            // From the parent to its marker, through the joint's motion, then back from the
            // child's marker to the child's origin. At value 0 the two marker frames coincide, so
            // a tree joint has no gap by construction.
            poses[b] = compose(compose(poses[body.parent], joint.frame[entrance]),
                               compose(joint.type == LoopJointType::Fixed
                                           ? Frame{}
                                           : jointMotion(joint.direction, value),
                                       inverse(joint.frame[1 - entrance])));
        }
    return poses;
}

// Works in an order that later steps depend on: bodies and joints first, then the hierarchies that
// can be kept, the connected parts and which of them have loops, the spanning forest with its cut
// joints, the final joint list, the trees, the poses and last the gaps and blocks. Without a root
// the result holds just the world.
LoopView buildLoopView(const TELMUR_MechanismRoot* root, const std::vector<CandidateRef>& order,
                       const std::string& name) {
    LoopView view;
    view.name = root ? text(root->getName()) : name;
    // Body 0 stands for the world, so a component's body index is its position in the root's list
    // plus one. Null components get a body too, which keeps that numbering.
    view.bodies.emplace_back(); // the world
    view.bodies[0].name = "world";
    if (!root)
        return view;

    // Bodies, and the body of each marker: the first component that holds it.
    std::unordered_map<const TELMUR_MechanismComponent*, int> bodyOfComponent;
    std::unordered_map<const TELMURWrapper_Marker*, int> bodyOfMarker;
    for (const TELMUR_MechanismComponent* component : root->getComponents()) {
        const int index = static_cast<int>(view.bodies.size());
        LoopBody& body = view.bodies.emplace_back();
        body.component = component;
        body.name = component ? text(component->getName()) : std::string();
        if (!component)
            continue;
        bodyOfComponent.emplace(component, index);
        component->forEachMarker(
            [&](const TELMURWrapper_Marker* marker) { bodyOfMarker.emplace(marker, index); });
    }
    const int bodyCount = static_cast<int>(view.bodies.size());
    auto bodyOf = [&](const TELMURWrapper_Marker* marker) {
        const auto found = bodyOfMarker.find(marker);
        return found == bodyOfMarker.end() ? -1 : found->second;
    };

    // Joints, in document order.
    std::vector<int> selfJoined; // the bodies of joints from a component to itself
    std::unordered_map<const TELMUR_MechanismConstraint*, int> jointOfConstraint;
    for (const TELMUR_MechanismConstraint* constraint : root->getConstraints()) {
        if (!constraint)
            continue;
        LeftOutJoint out{constraint, text(constraint->getID()), jointNameOf(*constraint), {}};
        // Unsupported joints are listed as left out but, unlike the two cases further down, add no
        // warning to the view.
        if (!constraint->isValidSupportedJoint()) {
            out.reason = unsupportedReason(*constraint);
            view.leftOut.push_back(std::move(out));
            continue;
        }
        LoopJoint joint;
        joint.constraint = constraint;
        joint.id = out.id;
        joint.name = out.name;
        const JointType type = constraint->getJointType();
        joint.type = type == JointType::Fixed           ? LoopJointType::Fixed
                     : type == JointType::Translational ? LoopJointType::Translational
                                                        : LoopJointType::Revolute;
        // A fixed joint holds one marker to the world: end 0 is the world without a marker, end 1
        // the body of the constraint's first marker.
        if (joint.type == LoopJointType::Fixed) {
            joint.body[0] = 0;
            joint.marker[1] = constraint->getMarker(0);
            joint.body[1] = bodyOf(joint.marker[1]);
        } else {
            for (int end = 0; end < 2; ++end) {
                joint.marker[end] = constraint->getMarker(end);
                joint.body[end] = bodyOf(joint.marker[end]);
            }
            joint.direction =
                jointDirection(*constraint, joint.type == LoopJointType::Translational);
            joint.driven = constraint->getDriverComponent() != nullptr;
        }
        // bodyOf gave -1 for an end. When both ends are lost, the message names the marker of end
        // 1.
        if (joint.body[0] < 0 || joint.body[1] < 0) {
            const TELMURWrapper_Marker* lost =
                joint.body[1] < 0 ? joint.marker[1] : joint.marker[0];
            out.reason = "its marker " + quoted(lost ? text(lost->getID()) : std::string()) +
                         " belongs to no component";
            view.warnings.push_back("the joint " + quoted(joint.name) +
                                    " is left out: " + out.reason);
            view.leftOut.push_back(std::move(out));
            continue;
        }
        if (joint.body[0] == joint.body[1]) {
            // Remembered although the joint itself is dropped: the part that holds this body is
            // treated as looped further down.
            selfJoined.push_back(joint.body[0]);
            out.reason =
                "it joins the component " + quoted(view.bodies[joint.body[0]].name) + " to itself";
            view.warnings.push_back("the joint " + quoted(joint.name) +
                                    " is left out: " + out.reason);
            view.leftOut.push_back(std::move(out));
            continue;
        }
        for (int end = 0; end < 2; ++end)
            joint.frame[end] = markerFrame(joint.marker[end], view.notes);
        jointOfConstraint.emplace(constraint, static_cast<int>(view.joints.size()));
        view.joints.push_back(std::move(joint));
    }
    const int jointCount = static_cast<int>(view.joints.size());
    auto jointIndex = [&](const TELMUR_MechanismConstraint* constraint) {
        const auto found = jointOfConstraint.find(constraint);
        return found == jointOfConstraint.end() ? -1 : found->second;
    };

    // The analysis' hierarchies, each kept when it places every component once and uses every
    // joint once; its joints then join the bodies as it joined them.
    const auto& hierarchies = root->getHierarchies();
    std::vector<std::vector<SeedLink>> seeds(static_cast<std::size_t>(hierarchies.size()));
    std::vector<char> seeded(static_cast<std::size_t>(bodyCount), 0);
    std::vector<char> used(static_cast<std::size_t>(jointCount), 0);
    std::vector<int> dropped; // bodies of hierarchies that were not kept
    // Gives the bodies and joints of a hierarchy back for the spanning tree. It must be handed
    // only links that this hierarchy marked itself, or it would clear the marks of a hierarchy
    // kept earlier.
    auto drop = [&](std::vector<SeedLink>& links) {
        for (const SeedLink& link : links) {
            if (link.body < 0)
                continue;
            seeded[link.body] = 0;
            dropped.push_back(link.body);
            if (link.joint >= 0)
                used[link.joint] = 0;
        }
        links.clear();
    };
    for (int h = 0; h < hierarchies.size(); ++h) {
        std::vector<SeedLink>& links = seeds[static_cast<std::size_t>(h)];
        // The bodies on the path from the root to the current link. For depths 0, 1, 2, 1 the
        // resize at the last link leaves just the root's body, which is then its parent.
        std::vector<int> bodyAtDepth;
        bool valid = hierarchies[h]->walk([&](const TELMUR_MechanismLink& link, int depth) {
            const auto found = bodyOfComponent.find(link.getComponent());
            const int body = found == bodyOfComponent.end() ? -1 : found->second;
            const int joint = link.getConstraint() ? jointIndex(link.getConstraint()) : -1;
            bodyAtDepth.resize(static_cast<std::size_t>(depth));
            const int parent = depth > 0 ? bodyAtDepth.back() : joint >= 0 ? 0 : -1;
            bodyAtDepth.push_back(body);
            links.push_back({body, link.getConstraint() && joint < 0 ? -2 : joint, parent,
                             link.getEntranceMarker()});
        });
        std::size_t marked = 0; // the links marked as this hierarchy's so far
        for (SeedLink& link : links) {
            // A link is refused when its component or joint is unknown, or when a body or joint is
            // already taken, be it by an earlier hierarchy or by this one. One bad link ends the
            // whole hierarchy.
            const bool fine = valid && link.body >= 0 && link.joint != -2 && !seeded[link.body] &&
                              (link.joint < 0 || !used[link.joint]);
            if (!fine) {
                valid = false;
                break;
            }
            seeded[link.body] = 1;
            if (link.joint >= 0)
                used[link.joint] = 1;
            ++marked;
        }
        if (!valid) {
            // Only the links before the bad one carry this hierarchy's marks, so only those are
            // handed to drop. The bodies of the rest are just noted as dropped.
            std::vector<SeedLink> mine(links.begin(), links.begin() + marked);
            for (std::size_t i = marked; i < links.size(); ++i)
                if (links[i].body >= 0)
                    dropped.push_back(links[i].body);
            drop(mine);
            links.clear();
            continue;
        }
        for (const SeedLink& link : links) {
            if (link.joint < 0)
                continue;
            LoopJoint& joint = view.joints[link.joint];
            if (joint.type == LoopJointType::Fixed) {
                joint.body[1] = link.body;
                continue;
            }
            // Overrides the body that was found through the marker: where several components hold
            // the same marker, the hierarchy's choice counts and not the first component.
            const int entrance = joint.marker[0] == link.entrance ? 0 : 1;
            joint.body[entrance] = link.parent;
            joint.body[1 - entrance] = link.body;
        }
    }

    // The connected parts of the graph; a part is rooted once, so a second hierarchy without
    // fixed joint in a part is not kept.
    UnionFind parts(bodyCount);
    std::vector<int> degree(static_cast<std::size_t>(bodyCount), 0);
    // Has to follow the step above, which may have moved a joint's ends to other bodies; the parts
    // would otherwise be formed from the wrong graph.
    for (const LoopJoint& joint : view.joints) {
        parts.unite(joint.body[0], joint.body[1]);
        ++degree[joint.body[0]];
        ++degree[joint.body[1]];
    }
    std::vector<int> partRoot(static_cast<std::size_t>(bodyCount), -1);
    std::vector<int> freeRoots; // roots of parts without the world, in the order they are chosen
    for (std::vector<SeedLink>& links : seeds) {
        if (links.empty() || links.front().joint >= 0)
            continue;
        // A reference, so the assignment below records the root for the whole part. The first
        // hierarchy without a holding joint keeps the part, and a later one in the same part is
        // dropped.
        int& rootOfPart = partRoot[parts.find(links.front().body)];
        if (rootOfPart >= 0) {
            drop(links);
            continue;
        }
        rootOfPart = links.front().body;
        freeRoots.push_back(rootOfPart);
    }
    // A part holds a loop when it has more joints than a tree of its bodies, or when one of its
    // hierarchies was not kept.
    std::vector<int> edgeCount(static_cast<std::size_t>(bodyCount), 0);
    std::vector<int> vertexCount(static_cast<std::size_t>(bodyCount), 0);
    for (const LoopJoint& joint : view.joints)
        ++edgeCount[parts.find(joint.body[0])];
    for (int b = 0; b < bodyCount; ++b)
        if (degree[b] > 0)
            ++vertexCount[parts.find(b)];
    std::vector<char> looped(static_cast<std::size_t>(bodyCount), 0);
    // Four bodies with four joints have a loop (4 > 3), with three joints they have none. The
    // second test is for entries that are not the root of a part and for bodies without joints: 0
    // > -1 would mark them as looped.
    for (int p = 0; p < bodyCount; ++p)
        looped[p] = edgeCount[p] > vertexCount[p] - 1 && edgeCount[p] > 0;
    for (int b : dropped) {
        looped[parts.find(b)] = 1;
        view.rebuilt = true;
    }
    // A joint of a component to itself makes the analysis fail as a loop does.
    for (int b : selfJoined)
        looped[parts.find(b)] = 1;
    view.selfJoints = static_cast<int>(selfJoined.size());

    // The spanning forest: the kept hierarchies' joints, the candidates in resolution order,
    // then every other joint of a part with loops in document order.
    UnionFind forest(bodyCount);
    // The order in which joints enter the forest, later used to sort a body's children; -1 for
    // joints that stay out of it.
    std::vector<int> sequence(static_cast<std::size_t>(jointCount), -1);
    int next = 0;
    // Does not itself check for a loop: for a joint taken outside a kept hierarchy, the caller
    // must know that its ends are not connected yet.
    auto join = [&](int j) {
        used[j] = 1;
        sequence[j] = next++;
        forest.unite(view.joints[j].body[0], view.joints[j].body[1]);
    };
    std::unordered_map<int, int> hierarchyOfRoot; // kept hierarchies by root body
    for (std::size_t h = 0; h < seeds.size(); ++h) {
        if (seeds[h].empty())
            continue;
        hierarchyOfRoot.emplace(seeds[h].front().body, static_cast<int>(h));
        for (const SeedLink& link : seeds[h])
            if (link.joint >= 0) {
                join(link.joint);
                view.joints[link.joint].fromAnalysis = true;
            }
    }
    std::vector<CandidateRef> candidates = order;
    if (candidates.empty())
        for (const TELMUR_MechanismRoot::Candidate& candidate : root->getCandidates())
            candidates.push_back({candidate.component, candidate.constraint});
    // Read from the back, so the last candidate in the list has the first say.
    for (auto it = candidates.rbegin(); it != candidates.rend(); ++it) {
        const auto found = bodyOfComponent.find(it->component);
        if (found == bodyOfComponent.end() || !looped[parts.find(found->second)])
            continue;
        const int body = found->second;
        // A candidate without a constraint adds no joint; it offers its body as the root of its
        // part. A root set by a kept hierarchy or by a candidate read earlier stands.
        if (!it->constraint) {
            int& rootOfPart = partRoot[parts.find(body)];
            if (rootOfPart < 0) {
                rootOfPart = body;
                freeRoots.push_back(body);
            }
            continue;
        }
        // A body that already hangs from the world is passed over. Of two fixed joints on one
        // body, the candidate read first thus becomes a tree joint, and the other is left for the
        // pass below, which cuts it.
        const int j = jointIndex(it->constraint);
        // A candidate on a marker that several components hold is taken for the first only.
        if (j < 0 || used[j] || view.joints[j].body[1] != body ||
            forest.find(0) == forest.find(body))
            continue;
        join(j);
    }
    // A joint between two separate trees merges them; one within a tree closes a loop and is cut.
    // For joints 1-2, 2-3 and 3-1, none taken before, the first two join and the third is cut.
    // Unused joints in parts without loops are skipped and stay unused.
    for (int j = 0; j < jointCount; ++j) {
        LoopJoint& joint = view.joints[j];
        if (used[j] || !looped[parts.find(joint.body[0])])
            continue;
        if (forest.find(joint.body[0]) != forest.find(joint.body[1])) {
            join(j);
        } else {
            used[j] = 1;
            joint.cut = true;
        }
    }
    const int worldPart = parts.find(0);
    // A looped part away from the world that still has no root gets its body with the lowest
    // index, since the loop counts upwards and the first one found sets the entry.
    for (int b = 1; b < bodyCount; ++b) {
        const int p = parts.find(b);
        if (looped[p] && p != worldPart && partRoot[p] < 0) {
            partRoot[p] = b;
            freeRoots.push_back(b);
        }
    }

    // Joints that no hierarchy took in a part without loops stay out, as the analysis left them.
    std::vector<int> renumbered(static_cast<std::size_t>(jointCount), -1);
    {
        std::vector<LoopJoint> kept;
        std::vector<int> keptSequence;
        for (int j = 0; j < jointCount; ++j) {
            if (!used[j]) {
                view.leftOut.push_back({view.joints[j].constraint, view.joints[j].id,
                                        view.joints[j].name,
                                        "no hierarchy of the analysis takes it, and it closes no "
                                        "loop"});
                continue;
            }
            renumbered[j] = static_cast<int>(kept.size());
            kept.push_back(std::move(view.joints[j]));
            keptSequence.push_back(sequence[j]);
        }
        // Joint indexes change here. The used flags, the seeds' joint numbers and jointIndex still
        // speak of the old ones and must not be applied to view.joints from here on; sequence is
        // shortened along with the joints.
        view.joints = std::move(kept);
        sequence = std::move(keptSequence);
    }

    // The trees: each body's tree joints in the order they joined; the world's children are the
    // roots held by fixed joints, then come the roots of parts without the world.
    std::vector<std::vector<std::pair<int, int>>> adjacent(static_cast<std::size_t>(bodyCount));
    for (int j = 0; j < static_cast<int>(view.joints.size()); ++j) {
        const LoopJoint& joint = view.joints[j];
        // Tested before the cut joints are skipped, so a hold in the world that was cut counts as
        // well.
        view.usesWorld = view.usesWorld || joint.body[0] == 0;
        if (joint.cut)
            continue;
        adjacent[joint.body[0]].push_back({sequence[j], j});
        adjacent[joint.body[1]].push_back({sequence[j], j});
    }
    // Sorts by the order of joining, so the trees do not depend on where the joints stand in the
    // document.
    for (auto& list : adjacent)
        std::sort(list.begin(), list.end());
    std::vector<std::pair<int, int>> roots; // root body, holding joint
    for (const auto& [order, j] : adjacent[0])
        roots.push_back({view.joints[j].body[1], j});
    for (int b : freeRoots)
        roots.push_back({b, -1});
    struct Pending {
        int body, parent, joint, depth;
    };
    std::vector<Pending> stack;
    for (const auto& [rootBody, heldBy] : roots) {
        const int index = static_cast<int>(view.trees.size());
        LoopTree& tree = view.trees.emplace_back();
        tree.root = rootBody;
        tree.heldBy = heldBy;
        const auto found = hierarchyOfRoot.find(rootBody);
        tree.hierarchy = found == hierarchyOfRoot.end() ? -1 : found->second;
        stack.push_back({rootBody, heldBy >= 0 ? 0 : -1, heldBy, 0});
        while (!stack.empty()) {
            // A copy, because the pop and the pushes below would leave a reference dangling.
            const Pending step = stack.back();
            stack.pop_back();
            LoopBody& body = view.bodies[step.body];
            body.tree = index;
            body.parent = step.parent;
            body.joint = step.joint;
            body.depth = step.depth;
            // The stack gives depth-first order with a parent ahead of its children, which
            // bodyPoses needs.
            tree.bodies.push_back(step.body);
            const auto& list = adjacent[step.body];
            // Pushed in reverse, so the child that joined first is popped first and the children
            // keep their order.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                // Skipping the joint the walk came through is enough to visit a body once, as the
                // cut joints are not in the lists. At a held root this is the holding joint, which
                // keeps the walk out of the world.
                if (it->second == step.joint)
                    continue;
                const LoopJoint& joint = view.joints[it->second];
                const int other = joint.body[0] == step.body ? joint.body[1] : joint.body[0];
                stack.push_back({other, step.body, it->second, step.depth + 1});
            }
        }
    }
    // Zero for every joint value gives the document's pose. This needs the finished trees, and
    // measureGap needs the result.
    const std::vector<Frame> poses = bodyPoses(view, std::vector<double>(view.joints.size(), 0.0));
    for (int b = 0; b < bodyCount; ++b) {
        view.bodies[b].pose = poses[b];
        if (b > 0 && view.bodies[b].tree < 0 && view.bodies[b].component)
            view.leftOutBodies.push_back(b);
    }

    // The cut joints and how far each is from closing.
    for (int j = 0; j < static_cast<int>(view.joints.size()); ++j) {
        LoopJoint& joint = view.joints[j];
        // Set for cut and tree joints alike, before the skip: markBlocks takes just the joints
        // with this mark into its graph.
        joint.block = -2;
        if (!joint.cut)
            continue;
        // cuts and gaps grow together, so the same position in both speaks of the same joint,
        // whether its gap is closed or not.
        view.cuts.push_back(j);
        const ClosureGap gap = measureGap(view, j);
        view.gaps.push_back(gap);
        if (gap.closed())
            continue;
        // A cut fixed joint has no marker 0, so the text speaks of one marker and the world
        // instead of two markers.
        const std::string markers =
            joint.marker[0] ? "its markers " + quoted(text(joint.marker[0]->getID())) + " and " +
                                  quoted(text(joint.marker[1]->getID())) + " lie "
                            : "its marker " + quoted(text(joint.marker[1]->getID())) + " lies ";
        view.warnings.push_back("the loop closed by the joint " + quoted(joint.name) +
                                " does not close at the document's pose: " + markers +
                                (gap.measured
                                     ? number(gap.distance) + " m and " + number(gap.angle) + " rad"
                                     : std::string("too far")) +
                                (joint.marker[0] ? " apart" : " from where the world is"));
    }
    // Comes last because it needs the cut marks, the working marks in block and the final joint
    // indexes.
    view.blocks = markBlocks(view);
    return view;
}

} // namespace telmur_export
