// What the exports carry besides the joints: frames for markers no joint uses, mass properties
// and joint limits from user data (with their defaults and what is refused), fixed or floating
// roots, and the formats' own limits (MuJoCo's nesting depth, its mesh files, SDF's names).
// Exact exports of small documents, each also read by the library of its format.
#include "Robotics.h"

#include "host/HostRun.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// Both helpers match plain substrings, case and spacing included, so a test can quote just the
// part of a line that matters. An empty part would match any text.
bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// True when at least one line holds the part, wherever that line stands, so callers do not depend
// on the order or number of warnings. With no lines at all it is false.
bool anyContains(const std::vector<std::string>& lines, const std::string& part) {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const std::string& line) { return contains(line, part); });
}

// An arm on a base: the arm's mass, centre of mass and inertia, the joint's effort and
// velocity from user data, and a tool frame 0.5 m up the arm, turned a quarter about x, that
// no joint uses (its user data names the URDF joint that holds it).
const char* const kToolDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Arm" gdeInstanceRefs="#f #j">
  <MechanismOccurrence id="b" name="base_link"><Marker id="w"/><Marker id="b1"><Transform type="translate">0 0 0.1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="a" name="arm">
    <UserData><UserValue title="mass" value="2 kg"/><UserValue title="com" value="0 0 250 mm"/>
      <UserValue title="inertia" value="0.02 0 0 0.02 0 0.001 kg m^2"/></UserData>
    <Marker id="a0"/>
    <Marker id="t" name="tool0"><UserData><UserValue title="joint" value="tool0_fixed"/></UserData>
      <Transform type="general4">1 0 0 0  0 0 1 0  0 -1 0 0  0 0 0.5 1</Transform></Marker>
  </MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" name="base_to_world" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="j" name="shoulder" instancedRef="#rev">
  <UserData><UserValue title="effort" value="40 N m"/><UserValue title="velocity" value="90 deg/s"/></UserData>
  <PropertyGroup><JointLimits degreeOfFreedom="rz"><RangeWithUnit lowerLimit="-2" upperLimit="2" unit="rad"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
)";

// Markers w, b1 and a0 get no links because joints use them; only tool0 does, on a joint with the
// name from its user data. The constraint with a single target becomes the joint to the world
// link. Values are in SI units: 250 mm gives 0.25, and 90 deg/s gives pi/2, 1.5707963267948966.
// The marker b1 at 0 0 0.1 supplies the shoulder's origin, and since a0 has no transform the arm's
// frame coincides with the joint's.
const char* const kToolUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "base_link" of the mechanism "Arm". -->
<!-- Links whose document gives no mass have no inertial. -->
<!-- Markers that no joint uses are links of their own on fixed joints. -->
<robot name="Arm">
  <link name="world"/>
  <joint name="base_to_world" type="fixed">
    <parent link="world"/>
    <child link="base_link"/>
  </joint>
  <link name="base_link"/>
  <joint name="shoulder" type="revolute">
    <parent link="base_link"/>
    <child link="arm"/>
    <origin xyz="0 0 0.1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
    <limit lower="-2" upper="2" effort="40" velocity="1.5707963267948966"/>
  </joint>
  <link name="arm">
    <inertial>
      <origin xyz="0 0 0.25" rpy="0 0 0"/>
      <mass value="2"/>
      <inertia ixx="0.02" ixy="0" ixz="0" iyy="0.02" iyz="0" izz="0.001"/>
    </inertial>
  </link>
  <joint name="tool0_fixed" type="fixed">
    <parent link="arm"/>
    <child link="tool0"/>
    <origin xyz="0 0 0.5" rpy="1.5707963267948966 0 0"/>
  </joint>
  <link name="tool0"/>
</robot>
)";

// Here the offset 0 0 0.1 stands in the arm link's pose relative to base_link, and the joint needs
// no pose of its own because it sits at the arm's origin. The tool is a frame attached to the arm,
// not a link with a fixed joint as in URDF, so it adds no link without mass.
const char* const kToolSdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the mechanism "Arm", one model per hierarchy. -->
<!-- Links whose document gives no mass have no inertial. -->
<sdf version="1.8">
  <world name="Arm">
    <model name="Arm">
      <link name="base_link"/>
      <joint name="base_to_world" type="fixed">
        <parent>world</parent>
        <child>base_link</child>
      </joint>
      <link name="arm">
        <pose relative_to="base_link">0 0 0.1 0 0 0</pose>
        <inertial>
          <pose>0 0 0.25 0 0 0</pose>
          <mass>2</mass>
          <inertia><ixx>0.02</ixx><ixy>0</ixy><ixz>0</ixz><iyy>0.02</iyy><iyz>0</iyz><izz>0.001</izz></inertia>
        </inertial>
      </link>
      <frame name="tool0" attached_to="arm">
        <pose relative_to="arm">0 0 0.5 1.5707963267948966 0 0</pose>
      </frame>
      <joint name="shoulder" type="revolute">
        <parent>base_link</parent>
        <child>arm</child>
        <axis>
          <xyz>0 0 1</xyz>
          <limit>
            <lower>-2</lower>
            <upper>2</upper>
            <effort>40</effort>
            <velocity>1.5707963267948966</velocity>
          </limit>
        </axis>
      </joint>
    </model>
  </world>
</sdf>
)";

// A body without a joint is welded to its parent in MuJoCo, so base_link is fixed simply by having
// none, and base_to_world leaves no element. The armature is 40 / 300 = 0.1333. The inertial's
// quaternion turns the principal axes so that the first one, with moment 0.001, lies along the
// body's z; that is why diaginertia starts with 0.001 although izz comes last in the document.
const char* const kToolMjcf = R"(<mujoco model="Arm">
  <!-- Written by telmur-import from document.xml: the mechanism "Arm", each hierarchy a body tree under the world body. -->
  <!-- Each joint with an effort limit has a motor that gives at most that effort, and the rotor inertia (armature) of effort / 300 s^-2, which the document does not give: alone, the motor accelerates its joint by at most 300 rad/s^2 or m/s^2. -->
  <compiler angle="radian" inertiafromgeom="false"/>
  <worldbody>
    <!-- The hierarchy "base_link". -->
    <body name="base_link">
      <body name="arm" pos="0 0 0.1">
        <joint name="shoulder" type="hinge" axis="0 0 1" limited="true" range="-2 2" armature="0.13333333333333333"/>
        <!-- body "arm" (joint "shoulder"): the velocity limit 1.5707963267948966 is left out: MJCF joints have none -->
        <inertial pos="0 0 0.25" quat="0.5 -0.5 -0.5 -0.5" mass="2" diaginertia="0.001 0.02 0.02"/>
        <site name="tool0" pos="0 0 0.5" quat="0.7071067811865476 0.7071067811865475 0 0"/>
      </body>
    </body>
  </worldbody>
  <actuator>
    <motor name="shoulder" joint="shoulder" ctrllimited="true" ctrlrange="-40 40"/>
  </actuator>
</mujoco>
)";

// Floating: no world link or joint to the world; MJCF's root body has a free joint (and the
// default mass MuJoCo needs for it).
const char* const kToolFloatingUrdf = R"(<?xml version="1.0" encoding="UTF-8"?>
<!-- Written by telmur-import from document.xml: the hierarchy "base_link" of the mechanism "Arm". -->
<!-- Links whose document gives no mass have no inertial. -->
<!-- Markers that no joint uses are links of their own on fixed joints. -->
<robot name="Arm">
  <!-- Floating: no link named world holds the root "base_link". -->
  <link name="base_link"/>
  <joint name="shoulder" type="revolute">
    <parent link="base_link"/>
    <child link="arm"/>
    <origin xyz="0 0 0.1" rpy="0 0 0"/>
    <axis xyz="0 0 1"/>
    <limit lower="-2" upper="2" effort="40" velocity="1.5707963267948966"/>
  </joint>
  <link name="arm">
    <inertial>
      <origin xyz="0 0 0.25" rpy="0 0 0"/>
      <mass value="2"/>
      <inertia ixx="0.02" ixy="0" ixz="0" iyy="0.02" iyz="0" izz="0.001"/>
    </inertial>
  </link>
  <joint name="tool0_fixed" type="fixed">
    <parent link="arm"/>
    <child link="tool0"/>
    <origin xyz="0 0 0.5" rpy="1.5707963267948966 0 0"/>
  </joint>
  <link name="tool0"/>
</robot>
)";

// Once base_link can move it needs a mass, so it gets an inertial that the fixed export does not
// have. For 1 kg of water at 1000 kg/m^3 the sphere's radius is about 0.06204 m, and 2/5 m r^2
// gives 0.001539 on each axis. The arm has its own mass and is written as before.
const char* const kToolFloatingMjcf = R"(<mujoco model="Arm">
  <!-- Written by telmur-import from document.xml: the mechanism "Arm", each hierarchy a body tree under the world body. -->
  <!-- MuJoCo needs a mass for every moving body: where the document gives none, it is 1 kg, with the inertia of a solid sphere of water of that mass, at the component's origin. -->
  <!-- Floating: each hierarchy's root body has a free joint. -->
  <!-- Each joint with an effort limit has a motor that gives at most that effort, and the rotor inertia (armature) of effort / 300 s^-2, which the document does not give: alone, the motor accelerates its joint by at most 300 rad/s^2 or m/s^2. -->
  <compiler angle="radian" inertiafromgeom="false"/>
  <worldbody>
    <!-- The hierarchy "base_link". -->
    <body name="base_link">
      <freejoint/>
      <inertial pos="0 0 0" mass="1" diaginertia="0.0015393389262365062 0.0015393389262365062 0.0015393389262365062"/>
      <body name="arm" pos="0 0 0.1">
        <joint name="shoulder" type="hinge" axis="0 0 1" limited="true" range="-2 2" armature="0.13333333333333333"/>
        <!-- body "arm" (joint "shoulder"): the velocity limit 1.5707963267948966 is left out: MJCF joints have none -->
        <inertial pos="0 0 0.25" quat="0.5 -0.5 -0.5 -0.5" mass="2" diaginertia="0.001 0.02 0.02"/>
        <site name="tool0" pos="0 0 0.5" quat="0.7071067811865476 0.7071067811865475 0 0"/>
      </body>
    </body>
  </worldbody>
  <actuator>
    <motor name="shoulder" joint="shoulder" ctrllimited="true" ctrlrange="-40 40"/>
  </actuator>
</mujoco>
)";

TEST(ExportFrames, AToolFrameAndDynamicsInEveryFormat) {
    const TempFile file(telmur_test::document(kToolDocument));
    ExportedDocument exported(file.path());
    const std::string urdf = exported.urdf(), sdf = exported.sdf(), mjcf = exported.mjcf();
    EXPECT_EQ(urdf, kToolUrdf);
    EXPECT_EQ(sdf, kToolSdf);
    EXPECT_EQ(mjcf, kToolMjcf);
    // The list gathers the warnings of all three exports above, and the comparison is of the whole
    // list: URDF and SDF both have a place for the velocity limit, so only MJCF may add a line.
    EXPECT_EQ(exported.warnings,
              std::vector<std::string>{"body \"arm\" (joint \"shoulder\"): the velocity limit "
                                       "1.5707963267948966 is left out: MJCF joints have none"});

    // The tool frame where the document puts it, read by each library: 0.1 + 0.5 m up.
    const telmur_test::KdlRobot robot = telmur_test::KdlRobot::fromText(urdf);
    // An assertion that stops the test, since the pose below is meaningless if KDL could not build
    // the robot.
    ASSERT_TRUE(robot.ok());
    // With the shoulder at 0 the arm adds no turn of its own, so the pose is only the joint's
    // offset followed by the marker's transform.
    const telmur_test::WorldPose tool = robot.pose("tool0", {{"shoulder", 0}});
    EXPECT_NEAR(tool.p[2], 0.6, 1e-15);
    // The rotation is stored row by row, so index 5 is row 1, column 2: the y component of the
    // tool's z axis. A quarter turn the other way would give +1 here.
    EXPECT_NEAR(tool.r[5], -1, 1e-15); // turned a quarter about x: its z axis along -y
    const telmur_test::SdfWorld world(sdf);
    EXPECT_EQ(world.errors, "");
    // MuJoCo reads the model from a path, so the text goes to a file first, which has to outlive
    // the load.
    const TempFile model(mjcf);
    telmur_test::MujocoModel mujoco(model.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error();
    // Ids count from 0 and a missing name gives -1, so 0 means that the tool is there as the first
    // site.
    EXPECT_EQ(mj_name2id(&mujoco.model(), mjOBJ_SITE, "tool0"), 0);
    // nu is the number of actuators: one motor, for the only joint with an effort limit.
    EXPECT_EQ(mujoco.model().nu, 1);
    // MuJoCo's principal moments about its axes give back the document's tensor.
    const mjModel& m = mujoco.model();
    const int arm = mj_name2id(&m, mjOBJ_BODY, "arm");
    // The tensor has to start at zero because the loop below adds to it.
    mjtNum rotation[9], tensor[9] = {0};
    // body_iquat holds four numbers per body and body_inertia three, hence the different strides
    // with the same body id.
    mju_quat2Mat(rotation, m.body_iquat + 4 * arm);
    // Computes R diag(I) R^T, with the principal axes as the columns of R. For the last element
    // only the first axis has a z component, so it comes to 1 * 0.001 * 1 = 0.001. The result does
    // not depend on the order in which the principal moments are stored, which a direct comparison
    // of them would.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k)
                tensor[3 * i + j] +=
                    rotation[3 * i + k] * m.body_inertia[3 * arm + k] * rotation[3 * j + k];
    // The document's six numbers are xx, xy, xz, yy, yz, zz; this is the same tensor written out
    // in full, row by row.
    const double expected[9] = {0.02, 0, 0, 0, 0.02, 0, 0, 0, 0.001};
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(tensor[i], expected[i], 1e-15) << i;

    // The setting is read at each export, so the same loaded document can be written again with a
    // floating root.
    exported.settings().floating = true;
    exported.warnings.clear();
    EXPECT_EQ(exported.urdf(), kToolFloatingUrdf);
    EXPECT_EQ(exported.mjcf(), kToolFloatingMjcf);
    const std::string floatingSdf = exported.sdf();
    // The fixed export has this parent element once, in base_to_world, so its absence shows that
    // the joint to the world is gone.
    EXPECT_FALSE(contains(floatingSdf, "<parent>world</parent>")) << floatingSdf;
    EXPECT_EQ(telmur_test::SdfWorld(floatingSdf).errors, "");
    const TempFile floatingModel(exported.mjcf());
    telmur_test::MujocoModel floating(floatingModel.path());
    ASSERT_TRUE(floating.ok()) << floating.error();
    // A free joint takes seven position coordinates, three for the place and four for the
    // quaternion, and the hinge takes one.
    EXPECT_EQ(floating.model().nq, 7 + 1); // the free joint and the shoulder
}

// User data that no simulator can take: each a warning naming the link and the default used,
// and nothing that is not finite in any file.
struct BadDynamics {
    // Becomes part of the test's name, so it must be unique in the table and hold only letters,
    // digits and underscores.
    const char* name;
    // Replaces everything in the arm's user data, so whatever a row does not list is absent: a row
    // with only a mass has no centre of mass or inertia either.
    const char* userData; // the arm's user values
    // Needs to be only a part of one warning, so most rows leave out the prefix that names the
    // body and its joint.
    const char* warning;
};

// The inertia rows give a valid mass so that the inertia alone is at fault. 1e307 t is finite as
// written but is 1e310 kg, beyond the largest double, so the check has to come after the
// conversion to kilograms. Moments 1 1 3 are all positive, yet 1 + 1 < 3, which no real body can
// have. An unknown unit does not discard the number: 2 lb is taken as 2 kg.
const BadDynamics kBadDynamics[] = {
    {"NegativeMass", R"(<UserValue title="mass" value="-2 kg"/>)",
     "body \"arm\" (joint \"shoulder\"): the mass \"-2 kg\" is not positive: the export takes "
     "the mass as not given"},
    {"MassNotFinite", R"(<UserValue title="mass" value="inf kg"/>)",
     "the mass \"inf kg\" holds numbers that are not finite: the export takes the mass as not "
     "given"},
    {"MassOverflowsInKilograms", R"(<UserValue title="mass" value="1e307 t"/>)",
     "the mass \"1e307 t\" holds numbers that are not finite"},
    {"NotPositiveDefinite",
     R"(<UserValue title="mass" value="2"/><UserValue title="inertia" value="1 0 0 1 0 -1"/>)",
     "the inertia \"1 0 0 1 0 -1\" is not positive definite (principal moments -1 1 1): the "
     "default for 2 kg (a sphere of water) is used"},
    {"TriangleInequality",
     R"(<UserValue title="mass" value="2"/><UserValue title="inertia" value="1 0 0 1 0 3"/>)",
     "the inertia \"1 0 0 1 0 3\" breaks the triangle inequality (principal moments 1 1 3): the "
     "default for 2 kg (a sphere of water) is used"},
    {"InertiaNotNumbers",
     R"(<UserValue title="mass" value="2"/><UserValue title="inertia" value="1 0 0 nan 0 1"/>)",
     "the inertia \"1 0 0 nan 0 1\" holds numbers that are not finite: the default for 2 kg (a "
     "sphere of water) is used"},
    {"ShortCentreOfMass",
     R"(<UserValue title="mass" value="2"/><UserValue title="com" value="0 1 m"/>)",
     "the centre of mass \"0 1 m\" is not 3 numbers of metres: the component's origin is used"},
    {"UnknownUnit", R"(<UserValue title="mass" value="2 lb"/>)",
     "the mass unit \"lb\" is unknown: the numbers are taken as kilograms"},
    {"InertiaWithoutMass", R"(<UserValue title="inertia" value="1 0 0 1 0 1"/>)",
     "a centre of mass or inertia without a mass is left out"},
};

class ExportBadDynamics : public ::testing::TestWithParam<BadDynamics> {};

TEST_P(ExportBadDynamics, AreWarnedAboutAndFallBackToTheDefault) {
    std::string document = kToolDocument;
    // The document has three blocks of user data; including the mass entry in the search picks the
    // arm's rather than the tool's or the shoulder's. If the document's text changes so that this
    // is not found, replace throws std::out_of_range.
    const std::string from = "<UserData><UserValue title=\"mass\"";
    const std::size_t at = document.find(from);
    // Searching from the block's start finds its own closing tag. That tag stays in place, so the
    // replacement puts back only the opening one.
    const std::size_t end = document.find("</UserData>", at);
    document.replace(at, end - at, std::string("<UserData>") + GetParam().userData);
    const TempFile file(telmur_test::document(document));
    ExportedDocument exported(file.path());
    // Each export adds to the same list of warnings, so all three have to run before it is
    // searched. The order in which they run does not matter.
    const std::string all = exported.urdf() + exported.sdf() + exported.mjcf();
    EXPECT_TRUE(anyContains(exported.warnings, GetParam().warning)) << all;
    // The equals sign and quote tie the match to the start of an attribute's value. Without them,
    // a warning written into the file as a comment, which quotes the document's "inf kg", could
    // match too.
    for (const char* word : {"inf\"", "nan\"", "inf ", "nan "})
        EXPECT_FALSE(contains(all, std::string("=\"") + word)) << word;
    EXPECT_TRUE(telmur_test::KdlRobot::fromText(exported.urdf()).ok());
    EXPECT_EQ(telmur_test::SdfWorld(exported.sdf()).errors, "");
    const TempFile model(exported.mjcf());
    const telmur_test::MujocoModel mujoco(model.path());
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
    // Loading is not enough: a model that loads but leaves a message from MuJoCo also fails the
    // case.
    EXPECT_EQ(mujoco.error(), "");
}

// Names each case after its row, so a failure shows NegativeMass rather than an index.
INSTANTIATE_TEST_SUITE_P(Cases, ExportBadDynamics, ::testing::ValuesIn(kBadDynamics),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
