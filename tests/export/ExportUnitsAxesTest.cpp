// Units and axes in every format: each joint's type, axis and limits as urdfdom, libsdformat and
// MuJoCo read them from the exports of one document. Degrees and millimetres become radians and
// metres; the axis is the degree of freedom's turned by the binding marker and negated where the
// tree crosses the joint from its second target to its first; the velocity limit (the user
// data's, else the constant driver's) and the effort are where each format holds them (MJCF:
// the effort as a motor's control range, the velocity as a warning, since its joints have none).
#include "Robotics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <numbers>
#include <optional>
#include <string>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// Stand holds Arm (Shoulder: ry, -90 to 45 deg, 90 deg/s and 12 N m from user data, which win over
// the driver's 5), Arm holds Carriage (slide: x, -12.5 to 300 mm, 150 N, the driver's velocity
// -0.05, taken as a limit of 0.05), Stand holds Tool by Wrist, whose first target is on Tool:
// crossed backwards (rx, -30 to 60 deg), and Arm holds Spindle by spin, without limits, whose
// binding marker is turned a quarter turn about x (the driver's rz, velocity 3).
const char* const kCellDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="lin" type="joint"><JointData type="translational"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Cell" gdeInstanceRefs="#f #turn #slide #wrist #spin">
  <MechanismOccurrence id="a" name="Stand"><Marker id="w"/>
    <Marker id="a1"><Transform type="translate">0 0 1</Transform></Marker>
    <Marker id="a2"><Transform type="translate">0 1 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Arm"><Marker id="b0"/>
    <Marker id="b1"><Transform type="translate">0.5 0 0</Transform></Marker>
    <Marker id="b2"><Transform type="translate">0 0 0.5</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Carriage"><Marker id="c0"/></MechanismOccurrence>
  <MechanismOccurrence id="d" name="Tool"><Marker id="d0"/></MechanismOccurrence>
  <MechanismOccurrence id="e" name="Spindle">
    <Marker id="e0"><Transform type="rotate">1 0 0 0 0 -1 0 1 0</Transform></Marker></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="turn" name="Shoulder" instancedRef="#rev">
  <UserData><UserValue title="velocity" value="90 deg/s"/><UserValue title="effort" value="12 N m"/></UserData>
  <PropertyGroup><JointLimits degreeOfFreedom="ry"><RangeWithUnit lowerLimit="-90" upperLimit="45" unit="deg"/></JointLimits></PropertyGroup>
  <DriverData><DriverComponent type="constant" degreeOfFreedom="ry" velocity="5"/></DriverData>
  <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="slide" instancedRef="#lin">
  <UserData><UserValue title="effort" value="150 N"/></UserData>
  <PropertyGroup><JointLimits degreeOfFreedom="x"><RangeWithUnit lowerLimit="-12.5" upperLimit="300" unit="mm"/></JointLimits></PropertyGroup>
  <DriverData><DriverComponent type="constant" degreeOfFreedom="x" velocity="-0.05"/></DriverData>
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
<ConstraintInstance id="wrist" name="Wrist" instancedRef="#rev">
  <PropertyGroup><JointLimits degreeOfFreedom="rx"><RangeWithUnit lowerLimit="-30" upperLimit="60" unit="deg"/></JointLimits></PropertyGroup>
  <ConstraintTargetRef targetRef="#d0"/><ConstraintTargetRef targetRef="#a2"/></ConstraintInstance>
<ConstraintInstance id="spin" instancedRef="#rev">
  <DriverData><DriverComponent type="constant" degreeOfFreedom="rz" velocity="3"/></DriverData>
  <ConstraintTargetRef targetRef="#b2"/><ConstraintTargetRef targetRef="#e0"/></ConstraintInstance>
)";

constexpr double kDegree = std::numbers::pi / 180;

enum class Kind { Revolute, Continuous, Prismatic };

// What each format must hold for a joint; an absent limit is written nowhere.
struct Expected {
    const char* joint;
    Kind kind;
    double axis[3];
    std::optional<double> lower, upper, effort, velocity;
};

const Expected kJoints[] = {
    {"Shoulder", Kind::Revolute, {0, 1, 0}, -90 * kDegree, 45 * kDegree, 12, 90 * kDegree},
    {"slide", Kind::Prismatic, {1, 0, 0}, -0.0125, 0.3, 150, 0.05},
    {"Wrist", Kind::Revolute, {-1, 0, 0}, -30 * kDegree, 60 * kDegree, {}, {}},
    // The marker's rotation takes z to y: its matrix's rows are the images of x, y and z (the
    // translation is its fourth row).
    {"spin", Kind::Continuous, {0, 1, 0}, {}, {}, {}, 3},
};

struct Exports {
    Exports() : file(telmur_test::document(kCellDocument)), exported(file.path()) {
        urdf = exported.urdf();
        sdf = exported.sdf();
        exported.warnings.clear();
        mjcf = exported.mjcf();
        mjcfWarnings = exported.warnings;
    }
    TempFile file;
    ExportedDocument exported;
    std::string urdf, sdf, mjcf;
    std::vector<std::string> mjcfWarnings;
};

TEST(ExportUnitsAxes, UrdfAsUrdfdomReadsIt) {
    Exports e;
    const telmur_test::KdlRobot robot = telmur_test::KdlRobot::fromText(e.urdf);
    ASSERT_TRUE(robot.ok()) << e.urdf;
    for (const Expected& x : kJoints) {
        SCOPED_TRACE(x.joint);
        const urdf::JointConstSharedPtr joint = robot.model().getJoint(x.joint);
        ASSERT_TRUE(joint);
        EXPECT_EQ(joint->type, x.kind == Kind::Revolute     ? urdf::Joint::REVOLUTE
                               : x.kind == Kind::Continuous ? urdf::Joint::CONTINUOUS
                                                            : urdf::Joint::PRISMATIC);
        EXPECT_EQ(joint->axis.x, x.axis[0]);
        EXPECT_EQ(joint->axis.y, x.axis[1]);
        EXPECT_EQ(joint->axis.z, x.axis[2]);
        ASSERT_TRUE(joint->limits);
        EXPECT_DOUBLE_EQ(joint->limits->lower, x.lower.value_or(0));
        EXPECT_DOUBLE_EQ(joint->limits->upper, x.upper.value_or(0));
        // URDF requires both: 0 where the document gives none.
        EXPECT_DOUBLE_EQ(joint->limits->effort, x.effort.value_or(0));
        EXPECT_DOUBLE_EQ(joint->limits->velocity, x.velocity.value_or(0));
    }
}

TEST(ExportUnitsAxes, SdfAsLibsdformatReadsIt) {
    Exports e;
    sdf::Root root;
    const sdf::Errors errors = root.LoadSdfString(e.sdf);
    ASSERT_TRUE(errors.empty()) << errors[0].Message() << "\n" << e.sdf;
    ASSERT_EQ(root.WorldCount(), 1u);
    const sdf::Model* model = root.WorldByIndex(0)->ModelByIndex(0);
    ASSERT_NE(model, nullptr);
    for (const Expected& x : kJoints) {
        SCOPED_TRACE(x.joint);
        const sdf::Joint* joint = model->JointByName(x.joint);
        ASSERT_NE(joint, nullptr);
        EXPECT_EQ(joint->Type(), x.kind == Kind::Revolute     ? sdf::JointType::REVOLUTE
                                 : x.kind == Kind::Continuous ? sdf::JointType::CONTINUOUS
                                                              : sdf::JointType::PRISMATIC);
        const sdf::JointAxis* axis = joint->Axis(0);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->Xyz(), ignition::math::Vector3d(x.axis[0], x.axis[1], x.axis[2]));
        // The axis is expressed in the joint's frame, which is its child link's.
        ignition::math::Vector3d inChild;
        EXPECT_TRUE(axis->ResolveXyz(inChild, joint->ChildLinkName()).empty());
        EXPECT_EQ(inChild, axis->Xyz());
        // What the document does not give is not written: libsdformat's defaults, the bounds
        // at +-1e16, no effort or velocity limit.
        const double none = std::numeric_limits<double>::infinity();
        EXPECT_DOUBLE_EQ(axis->Lower(), x.lower.value_or(-1e16));
        EXPECT_DOUBLE_EQ(axis->Upper(), x.upper.value_or(1e16));
        EXPECT_EQ(axis->Effort(), x.effort.value_or(none));
        EXPECT_EQ(axis->MaxVelocity(), x.velocity.value_or(none));
    }
}

TEST(ExportUnitsAxes, MjcfAsMujocoReadsIt) {
    Exports e;
    const TempFile file(e.mjcf);
    const telmur_test::MujocoModel mujoco(file.path());
    ASSERT_TRUE(mujoco.ok()) << mujoco.error() << "\n" << e.mjcf;
    const mjModel& m = mujoco.model();
    for (const Expected& x : kJoints) {
        SCOPED_TRACE(x.joint);
        const int id = mj_name2id(&m, mjOBJ_JOINT, x.joint);
        ASSERT_GE(id, 0);
        EXPECT_EQ(m.jnt_type[id], x.kind == Kind::Prismatic ? mjJNT_SLIDE : mjJNT_HINGE);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(m.jnt_axis[3 * id + i], x.axis[i]) << i;
        EXPECT_EQ(m.jnt_limited[id] != 0, x.lower.has_value());
        if (x.lower) {
            EXPECT_DOUBLE_EQ(m.jnt_range[2 * id], *x.lower);
            EXPECT_DOUBLE_EQ(m.jnt_range[2 * id + 1], *x.upper);
        }
        // The effort is the control range of the joint's one motor.
        int motors = 0;
        for (int a = 0; a < m.nu; ++a)
            if (m.actuator_trntype[a] == mjTRN_JOINT && m.actuator_trnid[2 * a] == id) {
                ++motors;
                EXPECT_TRUE(m.actuator_ctrllimited[a]);
                EXPECT_DOUBLE_EQ(m.actuator_ctrlrange[2 * a], -x.effort.value_or(0));
                EXPECT_DOUBLE_EQ(m.actuator_ctrlrange[2 * a + 1], x.effort.value_or(0));
            }
        EXPECT_EQ(motors, x.effort ? 1 : 0);
    }
    // MJCF joints have no velocity limit: each one the document gives is a warning.
    std::vector<std::string> said;
    for (const std::string& warning : e.mjcfWarnings)
        if (warning.find("the velocity limit") != std::string::npos)
            said.push_back(warning);
    std::sort(said.begin(), said.end());
    EXPECT_EQ(said,
              (std::vector<std::string>{
                  "body \"Arm\" (joint \"Shoulder\"): the velocity limit 1.5707963267948966 is "
                  "left out: MJCF joints have none",
                  "body \"Carriage\" (joint \"slide\"): the velocity limit 0.05 is left out: "
                  "MJCF joints have none",
                  "body \"Spindle\" (joint \"spin\"): the velocity limit 3 is left out: MJCF "
                  "joints have none"}));
}

} // namespace
