// The names the exports write (the document's own, changed only where a format requires it)
// and the sense of joints that a tree crosses from their second target to their first: exact
// exports of small documents, and the poses KDL computes from them at random joint positions
// against the motion the document defines.
#include "Robotics.h"

#include "host/HostRun.h"

#include <kdl/frames.hpp>

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// A swing of three parts without a fixed joint. Upper's marker a1 (1 0 0) is the first target of
// j1, Middle's b0 (at its origin) the second; Middle's b1 (0.5 0 0) is the first target of j2,
// Lower's c0 (0 0 0.25) the second. j1 turns about z within -0.5 to 1.5, j2 about y within -1 to
// 0.25. Both ends are candidates: Lower is built first and roots the tree (both joints crossed
// from the second target to the first), unless the order is reversed (Upper roots it).
const char* const kSwingDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<MechanismRevisionView id="v" name="Swing" gdeInstanceRefs="#j1 #j2">
  <MechanismOccurrence id="a" name="Upper"><Marker id="a1"><Transform type="translate">1 0 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Middle"><Marker id="b0"/><Marker id="b1"><Transform type="translate">0.5 0 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Lower"><Marker id="c0"><Transform type="translate">0 0 0.25</Transform></Marker></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="j1" name="hinge" instancedRef="#rev">
  <PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="-0.5" upperLimit="1.5" unit="rad"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="j2" name="tilt" instancedRef="#rev">
  <PropertyGroup><JointLimits degreeOfFreedom="ry"><RangeWithUnit lowerLimit="-1" upperLimit="0.25" unit="rad"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
)";

// Rooted at Lower: the axes are negated, the limits stay the document's numbers.
const char* const kSwingUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Lower" of the mechanism "Swing". -->
<!-- Where the document gives no effort or velocity for a joint, URDF's required attributes hold 0. -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Swing">
  <!-- No fixed joint holds "Lower" in the document; as a root it is held in the world. -->
  <link name="world"/>
  <joint name="Lower_world" type="fixed">
    <parent link="world"/>
    <child link="Lower"/>
  </joint>
  <link name="Lower"/>
  <joint name="tilt" type="revolute">
    <parent link="Lower"/>
    <child link="Middle"/>
    <origin xyz="0 0 0.25" rpy="0 0 0"/>
    <axis xyz="0 -1 0"/>
    <limit lower="-1" upper="0.25" effort="0" velocity="0"/>
  </joint>
  <link name="Middle"/>
  <joint name="hinge" type="revolute">
    <parent link="Middle"/>
    <child link="Upper"/>
    <origin xyz="-0.5 0 0" rpy="0 0 0"/>
    <axis xyz="0 0 -1"/>
    <limit lower="-0.5" upper="1.5" effort="0" velocity="0"/>
  </joint>
  <link name="Upper"/>
</robot>
)";

// Reversed: rooted at Upper, both joints crossed from their first target, the axes as given.
const char* const kSwingReversedUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Upper" of the mechanism "Swing". -->
<!-- Where the document gives no effort or velocity for a joint, URDF's required attributes hold 0. -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Swing">
  <!-- No fixed joint holds "Upper" in the document; as a root it is held in the world. -->
  <link name="world"/>
  <joint name="Upper_world" type="fixed">
    <parent link="world"/>
    <child link="Upper"/>
  </joint>
  <link name="Upper"/>
  <joint name="hinge" type="revolute">
    <parent link="Upper"/>
    <child link="Middle"/>
    <origin xyz="1 0 0" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
    <limit lower="-0.5" upper="1.5" effort="0" velocity="0"/>
  </joint>
  <link name="Middle"/>
  <joint name="tilt" type="revolute">
    <parent link="Middle"/>
    <child link="Lower"/>
    <origin xyz="0.5 0 0" rpy="0 0 0"/>
    <axis xyz="0 1 0"/>
    <limit lower="-1" upper="0.25" effort="0" velocity="0"/>
  </joint>
  <link name="Lower"/>
</robot>
)";

// The component's frame of a link of the tree, in the root link's frame, by KDL from the URDF.
KDL::Frame componentPose(const telmur_test::KdlRobot& robot, const telmur_export::ExportLink& link,
                         const std::map<std::string, double>& q) {
    const telmur_test::WorldPose pose = robot.pose(link.name, q);
    const KDL::Frame linkFrame(KDL::Rotation(pose.r[0], pose.r[1], pose.r[2], pose.r[3], pose.r[4],
                                             pose.r[5], pose.r[6], pose.r[7], pose.r[8]),
                               KDL::Vector(pose.p[0], pose.p[1], pose.p[2]));
    const telmur_export::Frame& c = link.contents;
    const KDL::Frame contents(KDL::Rotation(c.r[0][0], c.r[0][1], c.r[0][2], c.r[1][0], c.r[1][1],
                                            c.r[1][2], c.r[2][0], c.r[2][1], c.r[2][2]),
                              KDL::Vector(c.t[0], c.t[1], c.t[2]));
    return linkFrame * contents;
}

const telmur_export::ExportLink& linkNamed(const telmur_export::JointTree& tree,
                                           const std::string& name) {
    for (const telmur_export::ExportLink& link : tree.links)
        if (link.name == name)
            return link;
    ADD_FAILURE() << "no link " << name;
    return tree.links.front();
}

double distance(const KDL::Frame& a, const KDL::Frame& b) {
    double worst = 0;
    for (int i = 0; i < 3; ++i) {
        worst = std::fmax(worst, std::fabs(a.p(i) - b.p(i)));
        for (int j = 0; j < 3; ++j)
            worst = std::fmax(worst, std::fabs(a.M(i, j) - b.M(i, j)));
    }
    return worst;
}

TEST(ExportDirection, EitherRootGivesTheMotionTheDocumentDefines) {
    const TempFile file(telmur_test::document(kSwingDocument));
    for (const bool reverse : {false, true}) {
        ExportedDocument exported(file.path(), {}, reverse);
        const telmur_export::JointTree& tree = exported.tree();
        ASSERT_EQ(tree.trees.size(), 1u);
        EXPECT_EQ(tree.links[0].name, reverse ? "Upper" : "Lower");
        for (const telmur_export::ExportLink& link : tree.links)
            EXPECT_EQ(link.reversed, link.parent >= 0 && !reverse) << link.name;
        const std::string urdf = exported.urdf();
        EXPECT_EQ(urdf, reverse ? kSwingReversedUrdf : kSwingUrdf);
        const telmur_test::KdlRobot robot = telmur_test::KdlRobot::fromText(urdf);
        ASSERT_TRUE(robot.ok()) << urdf;

        // The document: the second target's frame is the first's turned by the joint value,
        // so Lower's component lies at a1 Rz(q1) b0^-1 b1 Ry(q2) c0^-1 in Upper's.
        std::mt19937 random(7);
        for (int round = 0; round < 20; ++round) {
            const double q1 = std::uniform_real_distribution<double>(-0.5, 1.5)(random);
            const double q2 = std::uniform_real_distribution<double>(-1, 0.25)(random);
            const KDL::Frame expected =
                KDL::Frame(KDL::Vector(1, 0, 0)) * KDL::Frame(KDL::Rotation::RotZ(q1)) *
                KDL::Frame(KDL::Vector(0.5, 0, 0)) * KDL::Frame(KDL::Rotation::RotY(q2)) *
                KDL::Frame(KDL::Vector(0, 0, -0.25));
            const std::map<std::string, double> q{{"hinge", q1}, {"tilt", q2}};
            const KDL::Frame got = componentPose(robot, linkNamed(tree, "Upper"), q).Inverse() *
                                   componentPose(robot, linkNamed(tree, "Lower"), q);
            EXPECT_LT(distance(expected, got), 1e-12)
                << (reverse ? "reversed" : "as found") << " at " << q1 << " " << q2;
        }
    }
}

// A chain held by a fixed joint at its first component: each component's occurrence is named
// as given, each revolute joint after the component it leads to ("to Base").
std::string namedChain(const std::vector<std::string>& names) {
    std::string body = "<DocumentHeader id=\"h\" traverseRootRefs=\"#v\"/>"
                       "<Constraint id=\"rev\" type=\"joint\"><JointData type=\"revolute\"/>"
                       "</Constraint><Constraint id=\"fix\" type=\"joint\"><JointData "
                       "type=\"fixed\"/></Constraint>";
    std::string refs = "#f", occurrences, instances;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string n = std::to_string(i);
        occurrences += "<MechanismOccurrence id=\"o" + n + "\" name=\"" + names[i] +
                       "\"><Marker id=\"in" + n + "\"/><Marker id=\"out" + n +
                       "\"><Transform type=\"translate\">0 0 1</Transform></Marker>"
                       "</MechanismOccurrence>";
        if (i == 0)
            continue;
        refs += " #j" + n;
        instances += "<ConstraintInstance id=\"j" + n + "\" name=\"to " + names[i] +
                     "\" instancedRef=\"#rev\"><ConstraintTargetRef targetRef=\"#out" +
                     std::to_string(i - 1) + "\"/><ConstraintTargetRef targetRef=\"#in" + n +
                     "\"/></ConstraintInstance>";
    }
    return body + "<MechanismRevisionView id=\"v\" name=\"Names\" gdeInstanceRefs=\"" + refs +
           "\">" + occurrences +
           "</MechanismRevisionView><ConstraintInstance id=\"f\" instancedRef=\"#fix\">"
           "<ConstraintTargetRef targetRef=\"#in0\"/></ConstraintInstance>" +
           instances;
}

const std::vector<std::string> kChainNames = {"r0",    "Base", "left-arm", "link.1",
                                              "link1", "2nd",  "tip"};

// Every name as written; the tip's marker that no joint uses is a frame of its own.
const char* const kChainUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "r0" of the mechanism "Names". -->
<!-- Links whose document gives no mass have no inertial. -->
<!-- Markers that no joint uses are links of their own on fixed joints. -->
<robot name="Names">
  <link name="world"/>
  <joint name="f" type="fixed">
    <parent link="world"/>
    <child link="r0"/>
  </joint>
  <link name="r0"/>
  <joint name="to Base" type="continuous">
    <parent link="r0"/>
    <child link="Base"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="Base"/>
  <joint name="to left-arm" type="continuous">
    <parent link="Base"/>
    <child link="left-arm"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="left-arm"/>
  <joint name="to link.1" type="continuous">
    <parent link="left-arm"/>
    <child link="link.1"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="link.1"/>
  <joint name="to link1" type="continuous">
    <parent link="link.1"/>
    <child link="link1"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="link1"/>
  <joint name="to 2nd" type="continuous">
    <parent link="link1"/>
    <child link="2nd"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="2nd"/>
  <joint name="to tip" type="continuous">
    <parent link="2nd"/>
    <child link="tip"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="tip"/>
  <joint name="out6_joint" type="fixed">
    <parent link="tip"/>
    <child link="out6"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
  </joint>
  <link name="out6"/>
</robot>
)";

TEST(ExportNames, TheDocumentsOwnNamesInEveryFormat) {
    // The host's naming rule would write Base_, left_arm, link1, link1_2 and nd: every format
    // writes the names as the document gives them, without a warning.
    const TempFile file(telmur_test::document(namedChain(kChainNames)));
    ExportedDocument exported(file.path());
    const std::string urdf = exported.urdf();
    EXPECT_EQ(urdf, kChainUrdf);
    const telmur_test::KdlRobot robot = telmur_test::KdlRobot::fromText(urdf);
    ASSERT_TRUE(robot.ok()) << urdf;
    EXPECT_EQ(robot.model().getName(), "Names");
    const telmur_test::SdfWorld sdf(exported.sdf());
    ASSERT_EQ(sdf.errors, "");
    ASSERT_EQ(sdf.modelNames, std::vector<std::string>{"Names"});
    const TempFile mjcfFile(exported.mjcf());
    telmur_test::MujocoModel mujoco(mjcfFile.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    EXPECT_EQ(exported.warnings, std::vector<std::string>{});
    for (std::size_t i = 0; i < kChainNames.size(); ++i) {
        const std::string& name = kChainNames[i];
        EXPECT_TRUE(robot.model().getLink(name)) << name;
        EXPECT_EQ(sdf.models[0].count(name), 1u) << name;
        telmur_test::WorldPose pose;
        ASSERT_TRUE(mujoco.setJoints({}));
        ASSERT_TRUE(mujoco.bodyPose(name, pose)) << name;
        // At its place in the chain: the right data under the right name.
        EXPECT_EQ(pose.p[2], double(i)) << name;
        if (i > 0) {
            EXPECT_TRUE(robot.model().getJoint("to " + name)) << name;
            EXPECT_GE(mj_name2id(&mujoco.model(), mjOBJ_JOINT, ("to " + name).c_str()), 0);
        }
    }

    // --tree and --dot keep the library's names and show the exported ones beside them.
    const telmur_test::Ran tree = telmur_test::runTool("--tree " + file.path());
    // Both links named link1 by the library: the tree tells them apart by the exported names.
    for (const char* line :
         {"\n└─ Base_ (o1) exported as \"Base\": revolute j1 exported as \"to Base\",",
          "\n      └─ link1 (o3) exported as \"link.1\": revolute j3",
          "\n         └─ link1 (o4): revolute j4 exported as \"to link1\",",
          "\n            └─ nd (o5) exported as \"2nd\": revolute j5"})
        EXPECT_TRUE(contains(tree.out, line)) << line << "\n" << tree.out;
    const telmur_test::Ran dot = telmur_test::runTool("-o /dev/null --dot - " + file.path());
    EXPECT_TRUE(contains(dot.out, "[label=\"link1\\no3\\nexported as link.1\"]")) << dot.out;
}

} // namespace
