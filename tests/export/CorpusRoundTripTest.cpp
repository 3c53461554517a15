// The real-world URDF corpus, converted into documents by the corpus's own tool, exported
// again and read back by the robotics libraries. Every link of the original (the rigid
// clusters' links and the links merged into them, which come back as frames) is found in each
// export under its own name, and its world pose relative to the root link from the exported URDF
// (KDL), SDF (libsdformat's pose and axis resolution, composed along the joints) and MJCF
// (MuJoCo) equals the one KDL computes from the original URDF, at zero and at 20 random joint
// positions, within 1e-8. The exported URDF also has every joint of the original under its name
// and type, with its limits, effort and velocity, and each cluster's mass, centre of mass and
// inertia (combined by KDL from the original's links).
#include "Robotics.h"

#include "host/HostRun.h"
#include "support/Commands.h"

#include <gtest/gtest.h>

#include <kdl/rigidbodyinertia.hpp>

#include <Eigen/Eigenvalues>
#include <Eigen/Geometry>

#include <filesystem>
#include <numbers>
#include <random>
#include <set>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::KdlRobot;
using telmur_test::MujocoModel;
using telmur_test::poseDistance;
using telmur_test::WorldPose;

constexpr double kTolerance = 1e-8;
constexpr int kRandomPositions = 20;

const char* const kRobots[] = {"ur5",
                               "panda",
                               "kinova",
                               "baxter",
                               "pr2",
                               "romeo",
                               "icub",
                               "solo12",
                               "anymal_c",
                               "allegro_right_hand",
                               "double_pendulum",
                               "triathlete",
                               "t12"};

const std::string corpusDir = TELMUR_URDF_CORPUS;

// The document converted from a corpus robot into the file.
void convert(const std::string& robot, const std::string& out) {
    const telmur_test::CommandOutput run =
        telmur_test::runCommand(std::string("python3 ") + TELMUR_URDF_CONVERTER + " " + corpusDir +
                                "/" + robot + ".urdf -o " + out + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
}

// Joint positions: within the limits, or a turn either way (half a metre for a slide).
std::map<std::string, double> randomPositions(const KdlRobot& robot, std::mt19937& random) {
    std::map<std::string, double> q;
    for (const KdlRobot::MovableJoint& joint : robot.movableJoints()) {
        double low = joint.prismatic ? -0.5 : -std::numbers::pi, high = -low;
        if (joint.limited && joint.lower <= joint.upper) {
            low = joint.lower;
            high = joint.upper;
        }
        q[joint.name] = std::uniform_real_distribution<double>(low, high)(random);
    }
    return q;
}

Eigen::Isometry3d isometry(const WorldPose& pose) {
    Eigen::Isometry3d x = Eigen::Isometry3d::Identity();
    for (int i = 0; i < 3; ++i) {
        x.translation()[i] = pose.p[i];
        for (int j = 0; j < 3; ++j)
            x.linear()(i, j) = pose.r[3 * i + j];
    }
    return x;
}

WorldPose worldPose(const Eigen::Isometry3d& x) {
    WorldPose pose;
    for (int i = 0; i < 3; ++i) {
        pose.p[i] = x.translation()[i];
        for (int j = 0; j < 3; ++j)
            pose.r[3 * i + j] = x.linear()(i, j);
    }
    return pose;
}

Eigen::Isometry3d isometry(const ignition::math::Pose3d& pose) {
    Eigen::Isometry3d x = Eigen::Isometry3d::Identity();
    x.translation() = Eigen::Vector3d(pose.Pos().X(), pose.Pos().Y(), pose.Pos().Z());
    x.linear() = Eigen::Quaterniond(pose.Rot().W(), pose.Rot().X(), pose.Rot().Y(), pose.Rot().Z())
                     .toRotationMatrix();
    return x;
}

// What one writer warned about: the names it changed, by the old name.
std::multimap<std::string, std::string> renamedIn(const std::vector<std::string>& warnings) {
    std::multimap<std::string, std::string> renamed;
    for (const std::string& warning : warnings) {
        const std::size_t name = warning.find(" name \""), as = warning.rfind(") written as \"");
        if (name == std::string::npos || as == std::string::npos)
            continue;
        const std::size_t start = name + 7, end = warning.find('"', start);
        const std::size_t to = as + 14;
        renamed.emplace(warning.substr(start, end - start),
                        warning.substr(to, warning.size() - to - 1));
    }
    return renamed;
}

// The name an export gives to an original name: the original when `has` knows it, else the one
// a warning says it was written as.
template <typename Has>
std::string exportedName(const std::string& name,
                         const std::multimap<std::string, std::string>& renamed, Has has) {
    if (has(name))
        return name;
    const auto [first, last] = renamed.equal_range(name);
    for (auto it = first; it != last; ++it)
        if (has(it->second))
            return it->second;
    return {};
}

// The one model of an SDF world, its poses composed along its joints with libsdformat's own
// resolution of each link's, joint's and frame's pose and of each axis.
class SdfKinematics {
public:
    explicit SdfKinematics(const std::string& text) {
        for (const sdf::Error& error : m_root.LoadSdfString(text))
            m_errors += error.Message() + "\n";
        if (!m_errors.empty() || m_root.WorldCount() != 1 ||
            m_root.WorldByIndex(0)->ModelCount() != 1) {
            m_errors += "not one world with one model\n";
            return;
        }
        m_model = m_root.WorldByIndex(0)->ModelByIndex(0);
        auto resolve = [&](const sdf::SemanticPose& semantic) {
            ignition::math::Pose3d pose;
            for (const sdf::Error& error : semantic.Resolve(pose, "__model__"))
                m_errors += error.Message() + "\n";
            return isometry(pose);
        };
        for (uint64_t l = 0; l < m_model->LinkCount(); ++l) {
            const sdf::Link* link = m_model->LinkByIndex(l);
            m_zero[link->Name()] = resolve(link->SemanticPose());
        }
        for (uint64_t j = 0; j < m_model->JointCount(); ++j) {
            const sdf::Joint* joint = m_model->JointByIndex(j);
            Joint& step = m_joints.emplace_back();
            step.name = joint->Name();
            step.type = joint->Type();
            for (const sdf::Error& error : joint->ResolveParentLink(step.parent))
                m_errors += error.Message() + "\n";
            for (const sdf::Error& error : joint->ResolveChildLink(step.child))
                m_errors += error.Message() + "\n";
            const Eigen::Isometry3d frame = resolve(joint->SemanticPose());
            if (joint->Axis(0)) {
                ignition::math::Vector3d axis;
                for (const sdf::Error& error : joint->Axis(0)->ResolveXyz(axis, joint->Name()))
                    m_errors += error.Message() + "\n";
                step.axis = Eigen::Vector3d(axis.X(), axis.Y(), axis.Z());
            }
            const Eigen::Isometry3d parent =
                m_zero.count(step.parent) ? m_zero[step.parent] : Eigen::Isometry3d::Identity();
            step.inParent = parent.inverse() * frame;
            step.toChild = frame.inverse() * m_zero[step.child];
        }
        for (uint64_t f = 0; f < m_model->FrameCount(); ++f) {
            const sdf::Frame* frame = m_model->FrameByIndex(f);
            std::string body;
            for (const sdf::Error& error : frame->ResolveAttachedToBody(body))
                m_errors += error.Message() + "\n";
            m_frames[frame->Name()] = {body,
                                       m_zero[body].inverse() * resolve(frame->SemanticPose())};
        }
    }

    const std::string& errors() const { return m_errors; }
    bool hasLinkOrFrame(const std::string& name) const {
        return m_zero.count(name) || m_frames.count(name);
    }
    bool hasJoint(const std::string& name) const {
        return std::any_of(m_joints.begin(), m_joints.end(),
                           [&](const Joint& joint) { return joint.name == name; });
    }
    // Poses in the model's frame of every link and frame, the joints at the given positions.
    std::map<std::string, Eigen::Isometry3d> poses(const std::map<std::string, double>& q) const {
        std::map<std::string, Eigen::Isometry3d> pose;
        std::set<std::string> children;
        for (const Joint& joint : m_joints)
            children.insert(joint.child);
        for (const auto& [name, zero] : m_zero)
            if (!children.count(name))
                pose[name] = zero;
        // Parents first: each round places the children of placed links.
        for (bool grew = true; grew;) {
            grew = false;
            for (const Joint& joint : m_joints) {
                if (pose.count(joint.child) ||
                    (!pose.count(joint.parent) && joint.parent != "world"))
                    continue;
                const auto position = q.find(joint.name);
                const double value = position == q.end() ? 0 : position->second;
                Eigen::Isometry3d motion = Eigen::Isometry3d::Identity();
                if (joint.type == sdf::JointType::REVOLUTE ||
                    joint.type == sdf::JointType::CONTINUOUS)
                    motion.linear() = Eigen::AngleAxisd(value, joint.axis.normalized()).matrix();
                else if (joint.type == sdf::JointType::PRISMATIC)
                    motion.translation() = value * joint.axis.normalized();
                const Eigen::Isometry3d parent =
                    joint.parent == "world" ? Eigen::Isometry3d::Identity() : pose.at(joint.parent);
                pose[joint.child] = parent * joint.inParent * motion * joint.toChild;
                grew = true;
            }
        }
        for (const auto& [name, frame] : m_frames)
            if (pose.count(frame.first))
                pose[name] = pose.at(frame.first) * frame.second;
        return pose;
    }

private:
    struct Joint {
        std::string name, parent, child;
        sdf::JointType type = sdf::JointType::INVALID;
        Eigen::Vector3d axis{0, 0, 1}; // in the joint's frame
        Eigen::Isometry3d inParent;    // the joint's frame in its parent link at zero
        Eigen::Isometry3d toChild;     // the child link in the joint's frame
    };
    sdf::Root m_root;
    const sdf::Model* m_model = nullptr;
    std::string m_errors;
    std::map<std::string, Eigen::Isometry3d> m_zero;
    std::vector<Joint> m_joints;
    std::map<std::string, std::pair<std::string, Eigen::Isometry3d>> m_frames;
};

// The mass, centre of mass and inertia of URDF links in the frame of the robot's root link at
// zero, combined by KDL.
KDL::RigidBodyInertia inertiaOf(const KdlRobot& robot, const std::vector<std::string>& links) {
    KDL::RigidBodyInertia total;
    for (const std::string& name : links) {
        const urdf::LinkConstSharedPtr link = robot.model().getLink(name);
        if (!link || !link->inertial)
            continue;
        const urdf::Inertial& in = *link->inertial;
        const Eigen::Isometry3d pose = isometry(robot.pose(name, {}));
        const urdf::Pose& o = in.origin;
        const Eigen::Isometry3d inertial =
            pose * Eigen::Translation3d(o.position.x, o.position.y, o.position.z) *
            Eigen::Quaterniond(o.rotation.w, o.rotation.x, o.rotation.y, o.rotation.z);
        KDL::Frame frame;
        for (int i = 0; i < 3; ++i) {
            frame.p(i) = inertial.translation()[i];
            for (int j = 0; j < 3; ++j)
                frame.M(i, j) = inertial.linear()(i, j);
        }
        total =
            total + frame * KDL::RigidBodyInertia(in.mass, KDL::Vector::Zero(),
                                                  KDL::RotationalInertia(in.ixx, in.iyy, in.izz,
                                                                         in.ixy, in.ixz, in.iyz));
    }
    return total;
}

// The rotational inertia about the centre of mass.
KDL::RotationalInertia aboutCentre(KDL::RigidBodyInertia inertia) {
    return inertia.RefPoint(inertia.getCOG()).getRotationalInertia();
}

// A combined inertia that an export can hold as it is: a positive mass, and principal moments
// that are positive and meet the triangle inequality.
bool physical(const KDL::RigidBodyInertia& inertia) {
    if (!(inertia.getMass() > 0))
        return false;
    const KDL::RotationalInertia about = aboutCentre(inertia);
    Eigen::Matrix3d m;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            m(i, j) = about.data[3 * i + j];
    const Eigen::Vector3d e = Eigen::SelfAdjointEigenSolver<Eigen::Matrix3d>(m).eigenvalues();
    return e[0] > 0 && e[0] + e[1] >= e[2] * (1 - 1e-9);
}

std::string inertiaText(const KDL::RigidBodyInertia& inertia) {
    std::ostringstream text;
    text.precision(17);
    const KDL::RotationalInertia about = aboutCentre(inertia);
    text << "mass " << inertia.getMass() << " com " << inertia.getCOG().x() << " "
         << inertia.getCOG().y() << " " << inertia.getCOG().z() << " inertia";
    for (double v : about.data)
        text << " " << v;
    return text.str();
}

double inertiaDistance(const KDL::RigidBodyInertia& a, const KDL::RigidBodyInertia& b) {
    double worst = std::fabs(a.getMass() - b.getMass()) / std::max(1.0, a.getMass());
    for (int i = 0; i < 3; ++i)
        worst = std::max(worst, std::fabs(a.getCOG()(i) - b.getCOG()(i)));
    const KDL::RotationalInertia ia = aboutCentre(a);
    const KDL::RotationalInertia ib = aboutCentre(b);
    double scale = 1e-6;
    for (double v : ia.data)
        scale = std::max(scale, std::fabs(v));
    for (int i = 0; i < 9; ++i)
        worst = std::max(worst, std::fabs(ia.data[i] - ib.data[i]) / scale);
    return worst;
}

class CorpusRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(CorpusRoundTrip, EveryLinkKeepsItsNameAndWorldPose) {
    const std::string robot = GetParam();
    const KdlRobot original = KdlRobot::fromFile(corpusDir + "/" + robot + ".urdf");
    ASSERT_TRUE(original.ok());
    const urdf::ModelInterface& model = original.model();

    const telmur_test::TempFile document("", ".xml");
    convert(robot, document.path());
    telmur_export::ExportSettings settings;
    settings.source = std::filesystem::path(document.path()).filename().string();
    ExportedDocument exported(document.path(), settings);
    const telmur_export::JointTree& tree = exported.tree();
    ASSERT_EQ(tree.trees.size(), 1u);
    EXPECT_TRUE(tree.lost.empty()) << tree.lost.front();
    std::vector<std::string> urdfWarnings;
    auto written = [&](std::string text, std::multimap<std::string, std::string>& renamed) {
        renamed = renamedIn(exported.warnings);
        // A name changes only where the format requires it: a name it reserves ("world" in
        // SDF and MJCF), or one used before in the same scope (SDF's links, joints and frames
        // share one).
        for (const std::string& warning : exported.warnings)
            EXPECT_TRUE(warning.find(" written as ") == std::string::npos ||
                        warning.find(" (a reserved name") != std::string::npos ||
                        warning.find(" (used before) ") != std::string::npos)
                << robot << ": " << warning;
        if (urdfWarnings.empty())
            urdfWarnings = exported.warnings;
        exported.warnings.clear();
        return text;
    };
    std::multimap<std::string, std::string> urdfRenamed, sdfRenamed, mjcfRenamed;
    const std::string urdfText = written(exported.urdf(), urdfRenamed);
    const std::string sdfText = written(exported.sdf(), sdfRenamed);
    const std::string mjcfText = written(exported.mjcf(), mjcfRenamed);

    const KdlRobot urdf = KdlRobot::fromText(urdfText);
    ASSERT_TRUE(urdf.ok());
    EXPECT_EQ(urdf.model().getName(), model.getName());
    const SdfKinematics sdf(sdfText);
    ASSERT_EQ(sdf.errors(), "");
    const telmur_test::TempFile mjcf(mjcfText, ".xml");
    MujocoModel mujoco(mjcf.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    const mjModel& mj = mujoco.model();

    // telmur-import writes the same files, and check_urdf takes the URDF.
    const telmur_test::TempDir dir;
    const telmur_test::Ran ran =
        telmur_test::runTool("-q -o /dev/null --urdf " + dir / "urdf" + " --sdf " + dir / "m.sdf" +
                             " --mjcf " + dir / "m.xml " + document.path());
    ASSERT_EQ(ran.status, 0) << ran.err;
    const std::set<std::string> urdfFiles = telmur_test::TempDir::namesIn(dir / "urdf");
    ASSERT_EQ(urdfFiles.size(), 1u);
    const std::string urdfFile = dir / ("urdf/" + *urdfFiles.begin());
    EXPECT_EQ(telmur_test::readFile(urdfFile), urdfText);
    EXPECT_EQ(telmur_test::readFile(dir / "m.sdf"), sdfText);
    EXPECT_EQ(telmur_test::readFile(dir / "m.xml"), mjcfText);
    const telmur_test::Ran check = telmur_test::runShell("check_urdf " + urdfFile);
    EXPECT_EQ(check.status, 0) << check.out << check.err;

    // Every original link under its name (or the one a warning gives) in each format.
    struct Names {
        std::string urdf, sdf, mjcf;
        bool site = false; // a frame of its cluster in MJCF
    };
    std::map<std::string, Names> links;
    for (const auto& [name, link] : model.links_) {
        Names& names = links[name];
        names.urdf = exportedName(name, urdfRenamed, [&](const std::string& n) {
            return urdf.model().getLink(n) != nullptr;
        });
        names.sdf = exportedName(name, sdfRenamed,
                                 [&](const std::string& n) { return sdf.hasLinkOrFrame(n); });
        names.mjcf = exportedName(name, mjcfRenamed, [&](const std::string& n) {
            return mj_name2id(&mj, mjOBJ_BODY, n.c_str()) >= 0 ||
                   mj_name2id(&mj, mjOBJ_SITE, n.c_str()) >= 0;
        });
        names.site = mj_name2id(&mj, mjOBJ_BODY, names.mjcf.c_str()) < 0;
        EXPECT_NE(names.urdf, "") << robot << ": no URDF link " << name;
        EXPECT_NE(names.sdf, "") << robot << ": no SDF link or frame " << name;
        EXPECT_NE(names.mjcf, "") << robot << ": no MJCF body or site " << name;
    }
    if (HasFailure())
        return;

    // Every joint under its name and type; limits, effort and velocity as the original's.
    std::map<std::string, std::string> urdfJoint, sdfJoint, mjcfJoint;
    for (const auto& [name, joint] : model.joints_) {
        urdfJoint[name] = exportedName(name, urdfRenamed, [&](const std::string& n) {
            return urdf.model().getJoint(n) != nullptr;
        });
        const urdf::JointConstSharedPtr out = urdf.model().getJoint(urdfJoint[name]);
        ASSERT_TRUE(out) << robot << ": no URDF joint " << name;
        EXPECT_EQ(out->type, joint->type) << robot << " joint " << name;
        EXPECT_EQ(out->child_link_name, links[joint->child_link_name].urdf) << name;
        if (joint->type == urdf::Joint::FIXED)
            continue;
        sdfJoint[name] =
            exportedName(name, sdfRenamed, [&](const std::string& n) { return sdf.hasJoint(n); });
        mjcfJoint[name] = exportedName(name, mjcfRenamed, [&](const std::string& n) {
            return mj_name2id(&mj, mjOBJ_JOINT, n.c_str()) >= 0;
        });
        EXPECT_NE(sdfJoint[name], "") << robot << ": no SDF joint " << name;
        EXPECT_NE(mjcfJoint[name], "") << robot << ": no MJCF joint " << name;
        ASSERT_EQ(!out->limits, !joint->limits) << robot << " joint " << name;
        if (joint->limits) {
            if (joint->type != urdf::Joint::CONTINUOUS) {
                EXPECT_EQ(out->limits->lower, joint->limits->lower) << robot << " " << name;
                EXPECT_EQ(out->limits->upper, joint->limits->upper) << robot << " " << name;
            }
            EXPECT_EQ(out->limits->effort, joint->limits->effort) << robot << " " << name;
            EXPECT_EQ(out->limits->velocity, joint->limits->velocity) << robot << " " << name;
        }
    }
    EXPECT_EQ(mj.njnt, static_cast<int>(mjcfJoint.size()));

    // Each cluster's links combined: the mass, centre of mass and inertia of its exported link.
    std::map<std::string, std::vector<std::string>> clusters;
    for (const auto& [name, link] : model.links_) {
        urdf::LinkConstSharedPtr top = link;
        while (top->parent_joint && top->parent_joint->type == urdf::Joint::FIXED)
            top = top->getParent();
        clusters[top->name].push_back(name);
    }
    for (const auto& [top, members] : clusters) {
        const KDL::RigidBodyInertia expected = inertiaOf(original, members);
        if (!(expected.getMass() > 0))
            continue; // no mass given: the export's stated default
        if (!physical(expected)) {
            // A mass with an inertia no body has: the export falls back to its default inertia,
            // and says so, naming the link.
            const bool said = std::any_of(
                urdfWarnings.begin(), urdfWarnings.end(), [&](const std::string& warning) {
                    return warning.find("\"" + links[top].urdf + "\"") != std::string::npos &&
                           warning.find("inerti") != std::string::npos;
                });
            EXPECT_TRUE(said) << robot << " cluster " << top << ": " << inertiaText(expected);
            continue;
        }
        // Relative to the exported root link, which may lie away from the export's own root.
        const KDL::RigidBodyInertia got = inertiaOf(urdf, {links[top].urdf});
        const Eigen::Isometry3d root = isometry(urdf.pose(links[model.getRoot()->name].urdf, {}));
        KDL::Frame back;
        for (int i = 0; i < 3; ++i) {
            back.p(i) = root.inverse().translation()[i];
            for (int j = 0; j < 3; ++j)
                back.M(i, j) = root.inverse().linear()(i, j);
        }
        const KDL::RigidBodyInertia relative = back * got;
        EXPECT_LT(inertiaDistance(expected, relative), 1e-9)
            << robot << " cluster " << top << ":\n  expected " << inertiaText(expected)
            << "\n  got      " << inertiaText(relative);
    }

    // World poses relative to the root link, at zero and at random positions.
    const std::string rootName = model.getRoot()->name;
    std::mt19937 random(20260101);
    int mismatches = 0;
    for (int round = 0; round <= kRandomPositions && mismatches < 5; ++round) {
        const std::map<std::string, double> q =
            round == 0 ? std::map<std::string, double>{} : randomPositions(original, random);
        std::map<std::string, double> qUrdf, qSdf, qMjcf;
        for (const auto& [name, value] : q) {
            qUrdf[urdfJoint[name]] = value;
            qSdf[sdfJoint[name]] = value;
            qMjcf[mjcfJoint[name]] = value;
        }
        ASSERT_TRUE(mujoco.setJoints(qMjcf));
        const std::map<std::string, Eigen::Isometry3d> sdfPoses = sdf.poses(qSdf);
        auto mujocoPose = [&](const Names& names) {
            WorldPose pose;
            if (names.site) {
                const int id = mj_name2id(&mj, mjOBJ_SITE, names.mjcf.c_str());
                for (int i = 0; i < 3; ++i)
                    pose.p[i] = mujoco.data().site_xpos[3 * id + i];
                for (int i = 0; i < 9; ++i)
                    pose.r[i] = mujoco.data().site_xmat[9 * id + i];
            } else {
                EXPECT_TRUE(mujoco.bodyPose(names.mjcf, pose));
            }
            return isometry(pose);
        };
        const Names& root = links[rootName];
        const Eigen::Isometry3d rootUrdf = isometry(urdf.pose(root.urdf, qUrdf));
        const Eigen::Isometry3d rootSdf = sdfPoses.at(root.sdf);
        const Eigen::Isometry3d rootMjcf = mujocoPose(root);
        for (const auto& [name, names] : links) {
            const WorldPose expected = original.pose(name, q);
            const std::pair<const char*, WorldPose> got[] = {
                {"URDF by KDL",
                 worldPose(rootUrdf.inverse() * isometry(urdf.pose(names.urdf, qUrdf)))},
                {"SDF by libsdformat", worldPose(rootSdf.inverse() * sdfPoses.at(names.sdf))},
                {"MJCF by MuJoCo", worldPose(rootMjcf.inverse() * mujocoPose(names))}};
            for (const auto& [how, pose] : got)
                if (poseDistance(expected, pose) > kTolerance && ++mismatches <= 5)
                    ADD_FAILURE() << robot << " link " << name << " at round " << round << ", "
                                  << how << ":\n  expected " << telmur_test::poseText(expected)
                                  << "\n  got      " << telmur_test::poseText(pose);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusRoundTrip, ::testing::ValuesIn(kRobots),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
