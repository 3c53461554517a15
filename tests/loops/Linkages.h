// Linkages for the loop tests, built from the world poses of their bodies and joints and written
// as documents: each joint's two markers are the joint's frame seen from each body, so that the
// linkage is assembled at the poses given (a gap can be put into a marker on purpose). Beside
// them, a document loaded and analysed in this process with its loop view and mobility, and
// the classic linkages with their known answers.
#pragma once

#include "LoopView.h"
#include "Mobility.h"

#include "support/Fixtures.h"

#include <telmur/Mechanism.h>
#include <telmur/SDK.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

namespace telmur_test {

using telmur_export::Frame;
using telmur_export::Vec3;

inline Frame at(double x, double y, double z) {
    Frame f;
    f.t = {x, y, z};
    return f;
}

// A frame at p whose z axis points along d (its x axis as close to the world's x as it gets).
inline Frame along(const Vec3& p, Vec3 d) {
    const double n = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (double& v : d)
        v /= n;
    Vec3 x = std::fabs(d[0]) < 0.9 ? Vec3{1, 0, 0} : Vec3{0, 1, 0};
    const double k = x[0] * d[0] + x[1] * d[1] + x[2] * d[2];
    for (int i = 0; i < 3; ++i)
        x[i] -= k * d[i];
    const double m = std::sqrt(x[0] * x[0] + x[1] * x[1] + x[2] * x[2]);
    for (double& v : x)
        v /= m;
    const Vec3 y{d[1] * x[2] - d[2] * x[1], d[2] * x[0] - d[0] * x[2], d[0] * x[1] - d[1] * x[0]};
    Frame f;
    for (int i = 0; i < 3; ++i) {
        f.r[i][0] = x[i];
        f.r[i][1] = y[i];
        f.r[i][2] = d[i];
    }
    f.t = p;
    return f;
}

// A frame at (x, y, 0) turned by angle about z.
inline Frame planar(double x, double y, double angle) {
    Frame f = at(x, y, 0);
    f.r = {
        {{std::cos(angle), -std::sin(angle), 0}, {std::sin(angle), std::cos(angle), 0}, {0, 0, 1}}};
    return f;
}

// How a joint of a linkage is written besides its frame.
struct JointOptions {
    std::string name;    // the constraint instance's name
    bool driven = false; // a constant driver on its degree of freedom
    Vec3 gap{0, 0, 0};   // moves the marker on the second body by this, in the world
};

inline JointOptions driven() {
    JointOptions o;
    o.driven = true;
    return o;
}

inline JointOptions named(std::string name, Vec3 gap = {0, 0, 0}) {
    JointOptions o;
    o.name = std::move(name);
    o.gap = gap;
    return o;
}

class Linkage {
public:
    explicit Linkage(std::string name) : m_name(std::move(name)) {}

    // A component at its world pose; its index.
    int body(const std::string& name, const Frame& pose) {
        m_bodies.push_back({name, pose, {}});
        return static_cast<int>(m_bodies.size()) - 1;
    }
    // A fixed joint holding the body where it is: its marker is where the world is.
    void fixed(const std::string& id, int body) {
        m_joints.push_back({id, "fixed", {addMarker(body, Frame{}, {})}, JointOptions(), ""});
    }
    // A revolute joint about the z axis of its world frame.
    void revolute(const std::string& id, int a, int b, const Frame& joint,
                  JointOptions o = JointOptions()) {
        add(id, "revolute", a, b, joint, o, "rz");
    }
    // A translational joint along the z axis of its world frame.
    void prismatic(const std::string& id, int a, int b, const Frame& joint,
                   JointOptions o = JointOptions()) {
        add(id, "translational", a, b, joint, o, "z");
    }
    // A revolute joint whose two markers both lie on one body.
    void selfJoint(const std::string& id, int a, const Frame& joint) {
        m_joints.push_back({id,
                            "revolute",
                            {addMarker(a, joint, {}), addMarker(a, joint, {0.1, 0, 0})},
                            JointOptions(),
                            "rz"});
    }

    std::string document() const {
        std::ostringstream x;
        x.precision(17);
        x << "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>\n"
          << "<Mechanism id=\"m\" name=\"" << m_name << "\"/>\n"
          << "<MechanismRevision id=\"r\" name=\"" << m_name << "\" masterRef=\"#m\"/>\n"
          << "<Constraint id=\"revolute\" type=\"joint\"><JointData "
             "type=\"revolute\"/></Constraint>\n"
          << "<Constraint id=\"translational\" type=\"joint\"><JointData type=\"translational\"/>"
             "</Constraint>\n"
          << "<Constraint id=\"fixed\" type=\"joint\"><JointData type=\"fixed\"/></Constraint>\n"
          << "<MechanismRevisionView id=\"v\" name=\"" << m_name << "\" revisionRef=\"#r\" "
          << "gdeInstanceRefs=\"";
        for (std::size_t j = 0; j < m_joints.size(); ++j)
            x << (j ? " #" : "#") << m_joints[j].id;
        x << "\">\n";
        for (const BodyData& body : m_bodies) {
            x << "  <MechanismOccurrence id=\"occ-" << body.name << "\" name=\"" << body.name
              << "\">\n";
            for (const MarkerData& marker : body.markers) {
                x << "    <Marker id=\"" << marker.id << "\"><Transform type=\"general4\">";
                const Frame& f = marker.frame;
                for (int r = 0; r < 3; ++r)
                    x << f.r[0][r] << " " << f.r[1][r] << " " << f.r[2][r] << " 0 ";
                x << f.t[0] << " " << f.t[1] << " " << f.t[2] << " 1</Transform></Marker>\n";
            }
            x << "  </MechanismOccurrence>\n";
        }
        x << "</MechanismRevisionView>\n";
        for (const JointData& joint : m_joints) {
            x << "<ConstraintInstance id=\"" << joint.id << "\"";
            if (!joint.options.name.empty())
                x << " name=\"" << joint.options.name << "\"";
            x << " instancedRef=\"#" << joint.type << "\">";
            if (joint.options.driven)
                x << "<DriverData><DriverComponent type=\"constant\" degreeOfFreedom=\""
                  << joint.dof << "\" velocity=\"1\"/></DriverData>";
            for (const std::string& marker : joint.markers)
                x << "<ConstraintTargetRef targetRef=\"#" << marker << "\"/>";
            x << "</ConstraintInstance>\n";
        }
        return telmur_test::document(x.str());
    }

private:
    struct MarkerData {
        std::string id;
        Frame frame;
    };
    struct BodyData {
        std::string name;
        Frame pose;
        std::vector<MarkerData> markers;
    };
    struct JointData {
        std::string id, type;
        std::vector<std::string> markers;
        JointOptions options;
        std::string dof;
    };

    // A marker on the body at the world frame, moved by gap; its id.
    std::string addMarker(int body, const Frame& world, const Vec3& gap) {
        BodyData& b = m_bodies[static_cast<std::size_t>(body)];
        Frame moved = world;
        for (int i = 0; i < 3; ++i)
            moved.t[i] += gap[i];
        const std::string id = "mk-" + b.name + "-" + std::to_string(b.markers.size() + 1);
        b.markers.push_back({id, telmur_export::compose(telmur_export::inverse(b.pose), moved)});
        return id;
    }
    void add(const std::string& id, const char* type, int a, int b, const Frame& joint,
             const JointOptions& o, const char* dof) {
        m_joints.push_back(
            {id, type, {addMarker(a, joint, {}), addMarker(b, joint, o.gap)}, o, dof});
    }

    std::string m_name;
    std::vector<BodyData> m_bodies;
    std::vector<JointData> m_joints;
};

// A document loaded and analysed in this process, with its loop view and mobility; prefer
// names the candidate to prefer (as --prefer does).
class LoadedLinkage {
public:
    explicit LoadedLinkage(const std::string& xml, const std::string& prefer = {}) : m_file(xml) {
        m_data = std::make_unique<TELMUR_Data>(m_file.path().c_str(), &m_loadResult);
        m_document = std::make_unique<TELMUR_Document>(*m_data, &m_documentResult);
        std::vector<telmur_export::CandidateRef> order;
        const TELMUR_MechanismRoot::Callback callback = [&](TELMUR_MechanismRoot& root) {
            if (!prefer.empty())
                root.preferHierarchy(ACL_String(prefer.c_str()));
            for (const TELMUR_MechanismLink* candidate : root.getHierarchies())
                order.push_back({candidate->getComponent(), candidate->getConstraint()});
        };
        m_analysis = std::make_unique<TELMUR_MechanismAnalysis>(*m_document, callback);
        view = telmur_export::buildLoopView(m_analysis->getRoot(), order, "none");
        mobility = telmur_export::analyseMobility(view);
    }
    LoadedLinkage(const LoadedLinkage&) = delete;
    LoadedLinkage& operator=(const LoadedLinkage&) = delete;
    ~LoadedLinkage() {
        m_analysis.reset(); // before the document it points into
        m_document.reset();
    }

    const TELMUR_MechanismAnalysis& analysis() const { return *m_analysis; }
    // The index of the view's joint with the identifier, or -1.
    int joint(const std::string& id) const {
        for (std::size_t j = 0; j < view.joints.size(); ++j)
            if (view.joints[j].id == id)
                return static_cast<int>(j);
        return -1;
    }
    // The identifiers of the view's joints at the indexes, in order, joined by spaces.
    std::string ids(const std::vector<int>& joints) const {
        std::string s;
        for (int j : joints)
            s += (s.empty() ? "" : " ") + view.joints[static_cast<std::size_t>(j)].id;
        return s;
    }
    // The redundant constraints as "joint:direction" joined by spaces.
    std::string redundant() const {
        std::string s;
        for (const telmur_export::RedundantConstraint& r : mobility.redundant)
            s += (s.empty() ? "" : " ") + view.joints[static_cast<std::size_t>(r.joint)].id + ":" +
                 telmur_export::directionName(r.direction);
        return s;
    }

    telmur_export::LoopView view;
    telmur_export::Mobility mobility;

private:
    TempFile m_file;
    telmur_api::Result m_loadResult;
    telmur_api::Result m_documentResult;
    std::unique_ptr<TELMUR_Data> m_data;
    std::unique_ptr<TELMUR_Document> m_document;
    std::unique_ptr<TELMUR_MechanismAnalysis> m_analysis;
};

// The classic linkages, assembled.

// A planar four-bar: ground pivots 0.4 apart, crank 0.1 at 60 degrees, coupler 0.35, rocker 0.3.
// gap moves the ground's marker of the joint that closes the loop.
// reversed: the coupler's joint names the coupler's marker first.
inline Linkage fourBar(double crankAngle = std::numbers::pi / 3, Vec3 gap = {0, 0, 0},
                       bool reversed = false) {
    const double bx = 0.1 * std::cos(crankAngle), by = 0.1 * std::sin(crankAngle);
    const double dx = 0.4 - bx, dy = -by, d = std::hypot(dx, dy);
    const double a = (0.35 * 0.35 - 0.3 * 0.3 + d * d) / (2 * d);
    const double h = std::sqrt(0.35 * 0.35 - a * a);
    const double cx = bx + a * dx / d - h * dy / d, cy = by + a * dy / d + h * dx / d;
    Linkage l("Four-bar");
    const int ground = l.body("Ground", Frame{});
    const int crank = l.body("Crank", planar(0, 0, crankAngle));
    const int coupler = l.body("Coupler", planar(bx, by, std::atan2(cy - by, cx - bx)));
    const int rocker = l.body("Rocker", planar(cx, cy, std::atan2(-cy, 0.4 - cx)));
    l.fixed("fix", ground);
    l.revolute("crank", ground, crank, at(0, 0, 0));
    if (reversed)
        l.revolute("coupler", coupler, crank, at(bx, by, 0));
    else
        l.revolute("coupler", crank, coupler, at(bx, by, 0));
    l.revolute("rocker", coupler, rocker, at(cx, cy, 0));
    l.revolute("close", rocker, ground, at(0.4, 0, 0), named("Ground pin", gap));
    return l;
}

// A slider-crank: crank 0.1 at 40 degrees, connecting rod 0.3, the slider on the x axis.
inline Linkage sliderCrank() {
    const double angle = 40 * std::numbers::pi / 180;
    const double bx = 0.1 * std::cos(angle), by = 0.1 * std::sin(angle);
    const double sx = bx + std::sqrt(0.09 - by * by);
    Linkage l("Slider-crank");
    const int ground = l.body("Ground", Frame{});
    const int crank = l.body("Crank", planar(0, 0, angle));
    const int rod = l.body("Rod", planar(bx, by, std::atan2(-by, sx - bx)));
    const int slider = l.body("Slider", at(sx, 0, 0));
    l.fixed("fix", ground);
    l.revolute("crank", ground, crank, at(0, 0, 0));
    l.revolute("wrist", crank, rod, at(bx, by, 0));
    l.revolute("pin", rod, slider, at(sx, 0, 0));
    l.prismatic("slide", slider, ground, along({sx, 0, 0}, {1, 0, 0}));
    return l;
}

// A parallelogram of three equal bars (left, right and, in the middle, redundant) under a
// coupler; shift moves the middle bar's foot on the ground along x.
inline Linkage parallelogram(double shift = 0) {
    const double angle = 70 * std::numbers::pi / 180, c = 0.6 * std::cos(angle),
                 s = 0.6 * std::sin(angle);
    Linkage l("Parallelogram");
    const int ground = l.body("Ground", Frame{});
    const int left = l.body("Left", planar(0, 0, angle));
    const int right = l.body("Right", planar(1, 0, angle));
    const int middle = l.body("Middle", planar(0.5, 0, angle));
    const int coupler = l.body("Coupler", at(c, s, 0));
    l.fixed("fix", ground);
    l.revolute("left-foot", ground, left, at(0, 0, 0));
    l.revolute("left-top", left, coupler, at(c, s, 0));
    l.revolute("right-foot", ground, right, at(1, 0, 0));
    l.revolute("right-top", right, coupler, at(1 + c, s, 0));
    l.revolute("middle-foot", ground, middle, at(0.5, 0, 0), named("", {-shift, 0, 0}));
    l.revolute("middle-top", middle, coupler, at(0.5 + c, s, 0));
    return l;
}

// A Stewart-Gough platform (6-UPS): each leg a universal joint at the base (two revolute joints
// about crossing axes), a driven translational joint along the leg, and a spherical joint at the
// platform (three revolute joints about crossing axes), with the crosses and halves of the legs
// as bodies of their own.
inline Linkage stewartGough() {
    Linkage l("Stewart-Gough");
    const int base = l.body("Base", Frame{});
    const int platform = l.body("Platform", at(0, 0, 1));
    l.fixed("fix", base);
    const double degree = std::numbers::pi / 180;
    for (int i = 0; i < 6; ++i) {
        const double b = (120 * (i / 2) + (i % 2 ? 15 : -15)) * degree;
        const double p = (120 * ((i + 1) / 2) - 60 + (i % 2 ? -25 : 25)) * degree;
        const Vec3 foot{std::cos(b), std::sin(b), 0};
        const Vec3 top{0.5 * std::cos(p), 0.5 * std::sin(p), 1};
        const Vec3 d{top[0] - foot[0], top[1] - foot[1], top[2] - foot[2]};
        const Frame leg = along(foot, d);
        auto axis = [&](const Vec3& p0, int k) {
            return along(p0, {leg.r[0][k], leg.r[1][k], leg.r[2][k]});
        };
        const std::string n = std::to_string(i + 1);
        const int cross = l.body("Cross" + n, at(foot[0], foot[1], foot[2]));
        const int cylinder = l.body("Cylinder" + n, leg);
        const int piston = l.body("Piston" + n, along(top, d));
        const int ball1 = l.body("Ball" + n + "a", at(top[0], top[1], top[2]));
        const int ball2 = l.body("Ball" + n + "b", at(top[0], top[1], top[2]));
        l.revolute("u" + n + "a", base, cross, axis(foot, 0));
        l.revolute("u" + n + "b", cross, cylinder, axis(foot, 1));
        l.prismatic("leg" + n, cylinder, piston, along(top, d), driven());
        l.revolute("s" + n + "a", piston, ball1, at(top[0], top[1], top[2]));
        l.revolute("s" + n + "b", ball1, ball2, along(top, {1, 0, 0}));
        l.revolute("s" + n + "c", ball2, platform, along(top, {0, 1, 0}));
    }
    return l;
}

// A parallel gripper: a driven rod slides in the palm and pushes two fingers, each turning
// about its pivot on the palm, through a link on each side.
inline Linkage gripper() {
    Linkage l("Gripper");
    const int palm = l.body("Palm", Frame{});
    const int rod = l.body("Rod", Frame{});
    l.fixed("fix", palm);
    l.prismatic("push", palm, rod, along({0, 0, 0}, {0, 1, 0}), driven());
    for (int side = 0; side < 2; ++side) {
        const double m = side ? 1 : -1;
        const std::string n = side ? "right" : "left";
        const int link = l.body("Link-" + n, planar(0.01 * m, 0, 0));
        const int finger = l.body("Finger-" + n, planar(0.04 * m, 0.03, 0));
        l.revolute(n + "-pin", rod, link, at(0.01 * m, 0, 0));
        l.revolute(n + "-knuckle", link, finger, at(0.04 * m, 0.03, 0));
        l.revolute(n + "-pivot", finger, palm, at(0.03 * m, 0.06, 0));
    }
    return l;
}

// A chain of n + 1 bodies along x, each two joined by two revolute joints about parallel axes
// 0.1 apart: n loops, each in a block of its own, each locking its pair (no degree of freedom).
inline Linkage lockedChain(int n) {
    Linkage l("Locked chain");
    int previous = l.body("B0", Frame{});
    l.fixed("fix", previous);
    for (int i = 1; i <= n; ++i) {
        const int next = l.body("B" + std::to_string(i), at(i, 0, 0));
        l.revolute("a" + std::to_string(i), previous, next, at(i, 0, 0));
        l.revolute("b" + std::to_string(i), previous, next, at(i + 0.1, 0, 0));
        previous = next;
    }
    return l;
}

// A ladder of n rungs: two rails of n bodies each joined along, and each rung joining the two
// rails' bodies: n - 1 loops that share their joints, in one block.
inline Linkage ladder(int n) {
    Linkage l("Ladder");
    const int ground = l.body("Ground", Frame{});
    l.fixed("fix", ground);
    int left = ground, right = ground;
    for (int i = 1; i <= n; ++i) {
        const int nextLeft = l.body("L" + std::to_string(i), at(0, i, 0));
        const int nextRight = l.body("R" + std::to_string(i), at(1, i, 0));
        l.revolute("l" + std::to_string(i), left, nextLeft, at(0, i, 0));
        l.revolute("r" + std::to_string(i), right, nextRight, at(1, i, 0));
        l.revolute("rung" + std::to_string(i), nextLeft, nextRight, at(0.5, i, 0));
        left = nextLeft;
        right = nextRight;
    }
    return l;
}

// A serial arm of n revolute joints about alternating axes, without loops.
inline Linkage serialArm(int n) {
    Linkage l("Arm");
    int previous = l.body("Base", Frame{});
    l.fixed("fix", previous);
    for (int i = 1; i <= n; ++i) {
        const int next = l.body("Link" + std::to_string(i), at(0, 0, 0.3 * i));
        const Vec3 axis = i % 2 ? Vec3{0, 0, 1} : Vec3{0, 1, 0};
        l.revolute("j" + std::to_string(i), previous, next, along({0, 0, 0.3 * i}, axis));
        previous = next;
    }
    return l;
}

} // namespace telmur_test
