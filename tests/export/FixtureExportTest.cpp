// Small documents with their exact exports: units, axes other than z, a binding marker away from
// its component's origin, a tree without a fixed root, two hierarchies and a document without
// any. Each export is also read by the library of its format.
#include "Robotics.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// Units: degrees and millimetres become radians and metres; the limits' degrees of freedom (ry, x)
// turn the axes.
const char* const kUnitsDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="lin" type="joint"><JointData type="translational"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Cell" gdeInstanceRefs="#f #turn #slide">
  <MechanismOccurrence id="a" name="Stand"><Marker id="w"/>
    <Marker id="a1"><Transform type="translate">0 0 1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Arm"><Marker id="b0"/>
    <Marker id="b1"><Transform type="translate">0.5 0 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Carriage"><Marker id="c0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="turn" name="Shoulder" instancedRef="#rev">
  <PropertyGroup><JointLimits degreeOfFreedom="ry"><RangeWithUnit lowerLimit="-90" upperLimit="45" unit="deg"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="slide" instancedRef="#lin">
  <PropertyGroup><JointLimits degreeOfFreedom="x"><RangeWithUnit lowerLimit="0" upperLimit="250" unit="mm"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
)";
// A match covers the whole text, with comments, indentation and number format. Shoulder's -90 and
// 45 deg become -pi/2 and pi/4, and slide's 250 mm becomes 0.25 m. The origins 0 0 1 and 0.5 0 0
// are the translations of the parents' markers a1 and b1; they pass through unchanged because the
// children's markers b0 and c0 lie at their components' origins. Joint f would have an identity
// origin, so it has no origin element. The remark about effort and velocity stands here because
// both moving joints have a limit element to fill.
const char* const kUnitsUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Stand" of the mechanism "Cell". -->
<!-- Where the document gives no effort or velocity for a joint, URDF's required attributes hold 0. -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Cell">
  <link name="world"/>
  <joint name="f" type="fixed">
    <parent link="world"/>
    <child link="Stand"/>
  </joint>
  <link name="Stand"/>
  <joint name="Shoulder" type="revolute">
    <parent link="Stand"/>
    <child link="Arm"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 1 0"/>
    <limit lower="-1.5707963267948966" upper="0.7853981633974483" effort="0" velocity="0"/>
  </joint>
  <link name="Arm"/>
  <joint name="slide" type="prismatic">
    <parent link="Arm"/>
    <child link="Carriage"/>
    <origin xyz="0.5 0 0" rpy="0 0 0"/>
    <axis xyz="1 0 0"/>
    <limit lower="0" upper="0.25" effort="0" velocity="0"/>
  </joint>
  <link name="Carriage"/>
</robot>
)";

// A binding marker away from its component's origin: the link's frame is the marker's, the mass is
// placed back at the component's origin, and the next joint's origin is seen from the marker.
const char* const kOffsetDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Crank" gdeInstanceRefs="#f #j1 #j2">
  <MechanismOccurrence id="a" name="Frame"><Marker id="w"/>
    <Marker id="a1"><Transform type="translate">0 0 1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Lever">
    <UserData id="ud"><UserValue title="mass" value="2.5 kg"/></UserData>
    <Marker id="b0"><Transform type="translate">0.25 0 0</Transform></Marker>
    <Marker id="b1"><Transform type="translate">0.75 0 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Rod"><Marker id="c0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="j1" name="pivot" instancedRef="#rev">
  <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="j2" name="pin" instancedRef="#rev">
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
)";
// Lever's frame is at b0, 0.25 along x, so everything else on Lever is given less 0.25: the
// component's origin, which holds the mass, is at 0 - 0.25 = -0.25, and the pin at b1 is at 0.75 -
// 0.25 = 0.5. The inertia is 2/5 m r^2: 2.5 kg of water at 1000 kg/m^3 fill 0.0025 m^3, so r^2 is
// about 0.0070887, and 0.4 * 2.5 leaves that number as it is. Revolute joints without limits are
// written as continuous, with no limit element, so the header has no remark about effort and
// velocity.
const char* const kOffsetUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Frame" of the mechanism "Crank". -->
<!-- Where the document gives a mass without an inertia, the inertia is that of a solid sphere of water of that mass. -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Crank">
  <link name="world"/>
  <joint name="f" type="fixed">
    <parent link="world"/>
    <child link="Frame"/>
  </joint>
  <link name="Frame"/>
  <joint name="pivot" type="continuous">
    <parent link="Frame"/>
    <child link="Lever"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="Lever">
    <inertial>
      <origin xyz="-0.25 0 0" rpy="0 0 0"/>
      <mass value="2.5"/>
      <inertia ixx="0.0070887163641731995" ixy="0" ixz="0" iyy="0.0070887163641731995" iyz="0" izz="0.0070887163641731995"/>
    </inertial>
  </link>
  <joint name="pin" type="continuous">
    <parent link="Lever"/>
    <child link="Rod"/>
    <origin xyz="0.5 0 0" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="Rod"/>
</robot>
)";
// Nesting takes the place of parent and child elements, and pos is seen from the enclosing body: 0
// 0 1 for Lever in Frame, 0.5 0 0 for Rod in Lever. The fixed joint f has no element, since a body
// without a joint is welded to its parent; Frame therefore does not move and needs no inertial.
// Rod moves without a mass in the document and gets 1 kg: r^2 is about 0.0038483, and 0.4 times
// that gives 0.0015393. With inertiafromgeom false, the inertial elements are what counts.
const char* const kOffsetMjcf = R"(<mujoco model="Crank">
  <!-- Written by telmur-import from document.xml: the mechanism "Crank", each hierarchy a body tree under the world body. -->
  <!-- Where the document gives a mass without an inertia, the inertia is that of a solid sphere of water of that mass. -->
  <!-- MuJoCo needs a mass for every moving body: where the document gives none, it is 1 kg, with the inertia of a solid sphere of water of that mass, at the component's origin. -->
  <compiler angle="radian" inertiafromgeom="false"/>
  <worldbody>
    <!-- The hierarchy "Frame". -->
    <body name="Frame">
      <body name="Lever" pos="0 0 1">
        <joint name="pivot" type="hinge" axis="0 0 1"/>
        <inertial pos="-0.25 0 0" mass="2.5" diaginertia="0.0070887163641731995 0.0070887163641731995 0.0070887163641731995"/>
        <body name="Rod" pos="0.5 0 0">
          <joint name="pin" type="hinge" axis="0 0 1"/>
          <inertial pos="0 0 0" mass="1" diaginertia="0.0015393389262365062 0.0015393389262365062 0.0015393389262365062"/>
        </body>
      </body>
    </body>
  </worldbody>
</mujoco>
)";

// A chain without a fixed joint: the root is held in the world as the analysis answers (fixed), and
// the other end's failed candidate is not reported as lost since its component is in the tree.
const char* const kFreeDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<MechanismRevisionView id="v" name="Pendulum" gdeInstanceRefs="#j1 #j2">
  <MechanismOccurrence id="a" name="Upper"><Marker id="a1"><Transform type="translate">0 0 -1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Middle"><Marker id="b0"/><Marker id="b1"><Transform type="translate">0 0 -1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Lower"><Marker id="c0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="j1" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="j2" instancedRef="#rev"><ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
)";
// The root is Lower, the document's last component, so the tree crosses j2 and j1 from their
// second target to their first, and both axes turn from 0 0 1 to 0 0 -1. Middle is reached through
// b1, which becomes its frame, and j2 needs no origin. Seen from b1 at z = -1, the marker b0 at
// Middle's origin is at 0 - (-1) = 1, hence j1's origin 0 0 1. No constraint stands behind the
// world joint, so its name is made from the root's: Lower_world.
const char* const kFreeUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Lower" of the mechanism "Pendulum". -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Pendulum">
  <!-- No fixed joint holds "Lower" in the document; as a root it is held in the world. -->
  <link name="world"/>
  <joint name="Lower_world" type="fixed">
    <parent link="world"/>
    <child link="Lower"/>
  </joint>
  <link name="Lower"/>
  <joint name="j2" type="continuous">
    <parent link="Lower"/>
    <child link="Middle"/>
    <axis xyz="0 0 -1"/>
  </joint>
  <link name="Middle"/>
  <joint name="j1" type="continuous">
    <parent link="Middle"/>
    <child link="Upper"/>
    <origin xyz="0 0 1" rpy="0 0 0"/>
    <axis xyz="0 0 -1"/>
  </joint>
  <link name="Upper"/>
</robot>
)";
// The same tree as in the URDF, but the offset is on the link and not on the joint. SDF measures a
// link's pose from the model's frame unless relative_to names another, so each child link names
// its parent, even Middle, whose pose is identity and therefore empty. The six numbers are x y z
// and then roll pitch yaw. The joints have no pose: their frame is that of the child link, in
// which the axis 0 0 -1 is given. Here a link comes before the joint that holds it, while in the
// URDF the joint comes first.
const char* const kFreeSdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the mechanism "Pendulum", one model per hierarchy. -->
<!-- Links whose document gives no mass have no inertial. -->
<sdf version="1.8">
  <world name="Pendulum">
    <model name="Pendulum">
      <link name="Lower"/>
      <!-- No fixed joint holds "Lower" in the document; as a root it is held in the world. -->
      <joint name="Lower_world" type="fixed">
        <parent>world</parent>
        <child>Lower</child>
      </joint>
      <link name="Middle">
        <pose relative_to="Lower"/>
      </link>
      <joint name="j2" type="continuous">
        <parent>Lower</parent>
        <child>Middle</child>
        <axis>
          <xyz>0 0 -1</xyz>
        </axis>
      </joint>
      <link name="Upper">
        <pose relative_to="Middle">0 0 1 0 0 0</pose>
      </link>
      <joint name="j1" type="continuous">
        <parent>Middle</parent>
        <child>Upper</child>
        <axis>
          <xyz>0 0 -1</xyz>
        </axis>
      </joint>
    </model>
  </world>
</sdf>
)";

// Two hierarchies: one URDF each, two models of one SDF world, two body trees of one MJCF model
// (where the repeated joint name is made unique). The second root is held by a moved marker, which
// becomes its link's frame.
const char* const kTwoDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Twins" gdeInstanceRefs="#f1 #f2 #j1 #j2">
  <MechanismOccurrence id="a" name="Left"><Marker id="wa"/><Marker id="a1"/></MechanismOccurrence>
  <MechanismOccurrence id="b" name="LeftArm"><Marker id="b0"/></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Right"><Marker id="wc"><Transform type="translate">-2 0 0</Transform></Marker><Marker id="c1"/></MechanismOccurrence>
  <MechanismOccurrence id="d" name="RightArm"><Marker id="d0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f1" instancedRef="#fix"><ConstraintTargetRef targetRef="#wa"/></ConstraintInstance>
<ConstraintInstance id="f2" instancedRef="#fix"><ConstraintTargetRef targetRef="#wc"/></ConstraintInstance>
<ConstraintInstance id="j1" name="elbow" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="j2" name="elbow" instancedRef="#rev"><ConstraintTargetRef targetRef="#c1"/><ConstraintTargetRef targetRef="#d0"/></ConstraintInstance>
)";
// The URDF of the second hierarchy, index 1. With two hierarchies the robot takes its hierarchy's
// name, where a single one takes the mechanism's, as Cell and Pendulum show. Right's frame is its
// fixed marker wc at x = -2, so c1 at the component's origin is seen at 0 - (-2) = 2, which is
// elbow's origin. The name elbow stays as it is, since each robot is a document of its own and
// this one has no other elbow.
const char* const kTwoUrdf1 = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "Right" of the mechanism "Twins". -->
<!-- Links whose document gives no mass have no inertial. -->
<robot name="Right">
  <link name="world"/>
  <joint name="f2" type="fixed">
    <parent link="world"/>
    <child link="Right"/>
  </joint>
  <link name="Right"/>
  <joint name="elbow" type="continuous">
    <parent link="Right"/>
    <child link="RightArm"/>
    <origin xyz="2 0 0" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
  </joint>
  <link name="RightArm"/>
</robot>
)";
// The world has the mechanism's name and each model that of its hierarchy. Both models have a
// joint named elbow: SDF names need to be unique within their model, so neither is renamed. Each
// root is held at the world's origin by its fixed marker, so Left and Right have no pose and their
// frames coincide. The -2 of Right's marker shows up as the 2 0 0 of RightArm.
const char* const kTwoSdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the mechanism "Twins", one model per hierarchy. -->
<!-- Links whose document gives no mass have no inertial. -->
<sdf version="1.8">
  <world name="Twins">
    <model name="Left">
      <link name="Left"/>
      <joint name="f1" type="fixed">
        <parent>world</parent>
        <child>Left</child>
      </joint>
      <link name="LeftArm">
        <pose relative_to="Left"/>
      </link>
      <joint name="elbow" type="continuous">
        <parent>Left</parent>
        <child>LeftArm</child>
        <axis>
          <xyz>0 0 1</xyz>
        </axis>
      </joint>
    </model>
    <model name="Right">
      <link name="Right"/>
      <joint name="f2" type="fixed">
        <parent>world</parent>
        <child>Right</child>
      </joint>
      <link name="RightArm">
        <pose relative_to="Right">2 0 0 0 0 0</pose>
      </link>
      <joint name="elbow" type="continuous">
        <parent>Right</parent>
        <child>RightArm</child>
        <axis>
          <xyz>0 0 1</xyz>
        </axis>
      </joint>
    </model>
  </world>
</sdf>
)";
// Both hierarchies share one model, and MuJoCo wants joint names unique in the whole model, so the
// second elbow becomes elbow_2; the first in tree order keeps its name. The fixed joints f1 and f2
// leave no element: their roots are bodies without joints directly under the world body. The two
// arms move and have no mass in the document, so both get the 1 kg sphere.
const char* const kTwoMjcf = R"(<mujoco model="Twins">
  <!-- Written by telmur-import from document.xml: the mechanism "Twins", each hierarchy a body tree under the world body. -->
  <!-- MuJoCo needs a mass for every moving body: where the document gives none, it is 1 kg, with the inertia of a solid sphere of water of that mass, at the component's origin. -->
  <compiler angle="radian" inertiafromgeom="false"/>
  <worldbody>
    <!-- The hierarchy "Left". -->
    <body name="Left">
      <body name="LeftArm">
        <joint name="elbow" type="hinge" axis="0 0 1"/>
        <inertial pos="0 0 0" mass="1" diaginertia="0.0015393389262365062 0.0015393389262365062 0.0015393389262365062"/>
      </body>
    </body>
    <!-- The hierarchy "Right". -->
    <body name="Right">
      <body name="RightArm" pos="2 0 0">
        <joint name="elbow_2" type="hinge" axis="0 0 1"/>
        <inertial pos="0 0 0" mass="1" diaginertia="0.0015393389262365062 0.0015393389262365062 0.0015393389262365062"/>
      </body>
    </body>
  </worldbody>
</mujoco>
)";

// No hierarchy: no URDF, an empty SDF world and MJCF world body, each saying what was left out.
const char* const kNorootDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="sph" type="joint"><JointData type="spherical"/></Constraint>
<MechanismRevisionView id="v" name="Loose" gdeInstanceRefs="#ball">
  <MechanismOccurrence id="a" name="Socket"><Marker id="a1"/></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Ball"><Marker id="b0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="ball" instancedRef="#sph"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
)";
// A spherical joint starts no tree, so both components and the joint are listed as left out, the
// components first, in the document's order. The remark about links without mass is missing
// because no link is written. The world element stays, without a model in it, so that the result
// is still a document libsdformat can load.
const char* const kNorootSdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the mechanism "Loose", one model per hierarchy. -->
<!-- The mechanism has no hierarchy: the world is empty. -->
<!-- the component "Socket" (occurrence "a") is in no hierarchy and is left out -->
<!-- the component "Ball" (occurrence "b") is in no hierarchy and is left out -->
<!-- the joint "ball" (a joint of type spherical with 2 markers, which no tree follows) is left out -->
<sdf version="1.8">
  <world name="Loose">
  </world>
</sdf>
)";
// The same lines about what is left out as in the SDF. The compiler element and the empty world
// body are written all the same, which keeps the file a model that MuJoCo can load: one with
// nothing but the world body.
const char* const kNorootMjcf = R"(<mujoco model="Loose">
  <!-- Written by telmur-import from document.xml: the mechanism "Loose", each hierarchy a body tree under the world body. -->
  <!-- The mechanism has no hierarchy: the world body is empty. -->
  <!-- the component "Socket" (occurrence "a") is in no hierarchy and is left out -->
  <!-- the component "Ball" (occurrence "b") is in no hierarchy and is left out -->
  <!-- the joint "ball" (a joint of type spherical with 2 markers, which no tree follows) is left out -->
  <compiler angle="radian" inertiafromgeom="false"/>
  <worldbody>
  </worldbody>
</mujoco>
)";
// Loads the body as a document and exports it.
struct Fixture {
    // exported is built from the path of file, so file must be complete first. Members are
    // initialized in the order of their declarations, not in that of this list.
    explicit Fixture(const char* body) : file(telmur_test::document(body)), exported(file.path()) {}
    // Must stay declared before exported: it is then built first and destroyed last, and the path
    // is there for as long as exported lives.
    TempFile file;
    // Its warnings gather over the export calls, so a test that checks them must do so before the
    // next export, or clear them first.
    ExportedDocument exported;
};

// Each export loads in the library of its format.
void expectLoads(const std::string& urdf, const std::string& sdf, const std::string& mjcf) {
    // A document without a hierarchy has no URDF, and its test passes an empty string to skip this
    // part. The checks are EXPECT and not ASSERT, so a format that fails does not hide the result
    // of the others.
    if (!urdf.empty()) {
        EXPECT_TRUE(telmur_test::KdlRobot::fromText(urdf).ok()) << urdf;
    }
    // An empty errors text means that the SDF was read without complaint; otherwise the failure
    // shows the errors and the SDF.
    EXPECT_EQ(telmur_test::SdfWorld(sdf).errors, "") << sdf;
    // MuJoCo's model is loaded from a path, so the text has to be in a file first.
    const TempFile model(mjcf);
    const telmur_test::MujocoModel mujoco(model.path());
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
}

TEST(ExportFixture, UnitsAndAxes) {
    Fixture f(kUnitsDocument);
    EXPECT_EQ(f.exported.urdf(), kUnitsUrdf);
    // Checked before expectLoads, which runs the SDF and MJCF exports too: at this point the list
    // holds what loading the document and writing the URDF had to say.
    EXPECT_TRUE(f.exported.warnings.empty());
    expectLoads(f.exported.urdf(), f.exported.sdf(), f.exported.mjcf());
}

// The offset is compared in the two formats that place it differently, on the joint in URDF and on
// the body in MJCF. The SDF is loaded but not compared as text.
TEST(ExportFixture, BindingMarkerAwayFromTheOrigin) {
    Fixture f(kOffsetDocument);
    EXPECT_EQ(f.exported.urdf(), kOffsetUrdf);
    EXPECT_EQ(f.exported.mjcf(), kOffsetMjcf);
    expectLoads(f.exported.urdf(), f.exported.sdf(), f.exported.mjcf());
}

TEST(ExportFixture, TreeWithoutFixedRoot) {
    Fixture f(kFreeDocument);
    // One tree and not two: the chain has two free ends, and a second tree from the other end
    // would write the same components again.
    ASSERT_EQ(f.exported.tree().trees.size(), 1u);
    EXPECT_EQ(f.exported.urdf(), kFreeUrdf);
    EXPECT_EQ(f.exported.sdf(), kFreeSdf);
    // All three components and both joints are in the tree, so nothing may be listed as left out.
    EXPECT_TRUE(f.exported.tree().lost.empty());
    expectLoads(f.exported.urdf(), f.exported.sdf(), f.exported.mjcf());
}

TEST(ExportFixture, TwoHierarchies) {
    Fixture f(kTwoDocument);
    // ASSERT, because the test goes on to ask for the hierarchy with index 1, which must exist.
    ASSERT_EQ(f.exported.tree().trees.size(), 2u);
    EXPECT_EQ(f.exported.urdf(1), kTwoUrdf1);
    EXPECT_EQ(f.exported.sdf(), kTwoSdf);
    // Drops what the URDF and SDF exports may have added, so that the comparison below sees the
    // warnings of the MJCF export alone.
    f.exported.warnings.clear();
    EXPECT_EQ(f.exported.mjcf(), kTwoMjcf);
    // Has to come before expectLoads, which exports the MJCF a second time. The one warning names
    // both the document's name and the written one, so a reader can find the joint again.
    EXPECT_EQ(
        f.exported.warnings,
        std::vector<std::string>{"joint name \"elbow\" (used before) written as \"elbow_2\""});
    expectLoads(f.exported.urdf(0), f.exported.sdf(), f.exported.mjcf());
    std::vector<std::string> warnings;
    // One name for each hierarchy, in the order of the trees, so index 1 is Right here as in
    // urdf(1). Left and Right differ even without regard to case and have no characters to
    // replace, so they just get the extension.
    EXPECT_EQ(telmur_export::urdfFileNames(f.exported.tree(), warnings),
              (std::vector<std::string>{"Left.urdf", "Right.urdf"}));
}

TEST(ExportFixture, NoHierarchy) {
    Fixture f(kNorootDocument);
    // With no tree there is no root either, and root() answers with null: code that uses it has to
    // check first.
    EXPECT_EQ(f.exported.root(), nullptr);
    EXPECT_TRUE(f.exported.tree().trees.empty());
    EXPECT_EQ(f.exported.sdf(), kNorootSdf);
    EXPECT_EQ(f.exported.mjcf(), kNorootMjcf);
    // Even the exports without a hierarchy must load. The empty string stands for the URDF, which
    // is not asked for since there is no tree to write.
    expectLoads("", f.exported.sdf(), f.exported.mjcf());
}

} // namespace
