// The units of the user data that the exports read: each unit a document may give for a mass,
// a centre of mass, an inertia, an effort and a velocity, converted to the SI number the URDF
// writes. One row per unit.
#include "Robotics.h"

#include "host/HostRun.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// An arm on a revolute or translational joint; the arm's user data and the joint's are the row's.
std::string armDocument(const std::string& armData, const std::string& jointData,
                        const char* jointType) {
    // The joint f has one target, base's marker w, so it holds base in the world, while j has two
    // and joins base's b1 to arm's a0. Both data strings are pasted in as raw XML, so they must be
    // whole elements. An empty string leaves an empty UserData element, which is how a row says
    // nothing about that side.
    return std::string(R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<Constraint id="joint" type="joint"><JointData type=")") +
           jointType + R"("/></Constraint>
<MechanismRevisionView id="v" name="Arm" gdeInstanceRefs="#f #j">
  <MechanismOccurrence id="b" name="base"><Marker id="w"/><Marker id="b1"/></MechanismOccurrence>
  <MechanismOccurrence id="a" name="arm"><UserData>)" +
           armData + R"(</UserData><Marker id="a0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" name="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="j" name="j" instancedRef="#joint"><UserData>)" +
           jointData + R"(</UserData>
  <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
)";
}

// Yields one complete element, so a row can join several with +, as the inertia rows do with mass
// and inertia. Nothing is escaped: a quote, an ampersand or a less-than sign in either argument
// would break the XML.
std::string value(const char* title, const char* text) {
    return std::string("<UserValue title=\"") + title + "\" value=\"" + text + "\"/>";
}

struct UnitCase {
    const char* name;
    // Pasted into the JointData type of j. It has to agree with the unit under test: the torque
    // and angular rows use revolute, the force and m/s rows translational.
    const char* jointType;
    std::string armData;
    std::string jointData;
    // Searched for as plain text, so it must match the writer's spacing and number format exactly.
    // The closing quote after a number matters: without it, a 2 would also match 20.
    const char* expected; // a piece of the URDF
};

TEST(ExportUnits, EachUnitIsConvertedToTheSiNumber) {
    // Rows of one quantity mostly aim at the same SI result, so a wrong factor shows up as a
    // different number. For example 5000 kg cm^2 times 1e-4, 500000 kg mm^2 times 1e-6 and 5000000
    // g cm^2 times 1e-7 all give 0.5. The six inertia numbers run ixx, ixy, ixz, iyy, iyz, izz.
    // 180 deg/s is pi rad/s and 60 rpm is one turn a second, 2 pi, both expected to the last
    // printed digit.
    const UnitCase cases[] = {
        {"kilograms", "revolute", value("mass", "2 kg"), "", "<mass value=\"2\"/>"},
        {"no unit: kilograms", "revolute", value("mass", "2"), "", "<mass value=\"2\"/>"},
        {"grams", "revolute", value("mass", "500 g"), "", "<mass value=\"0.5\"/>"},
        {"tonnes", "revolute", value("mass", "0.002 t"), "", "<mass value=\"2\"/>"},
        {"centre of mass in metres", "revolute", value("mass", "1") + value("com", "0 0 0.25 m"),
         "", "<origin xyz=\"0 0 0.25\""},
        {"in centimetres", "revolute", value("mass", "1") + value("com", "0 0 25 cm"), "",
         "<origin xyz=\"0 0 0.25\""},
        {"in millimetres", "revolute", value("mass", "1") + value("com", "0 10 250 mm"), "",
         "<origin xyz=\"0 0.01 0.25\""},
        {"inertia in kg m^2", "revolute",
         value("mass", "1") + value("inertia", "0.5 0 0 0.5 0 0.25 kg m^2"), "",
         "ixx=\"0.5\" ixy=\"0\" ixz=\"0\" iyy=\"0.5\" iyz=\"0\" izz=\"0.25\""},
        {"in kg cm^2", "revolute",
         value("mass", "1") + value("inertia", "5000 0 0 5000 0 2500 kg cm^2"), "",
         "ixx=\"0.5\" ixy=\"0\" ixz=\"0\" iyy=\"0.5\" iyz=\"0\" izz=\"0.25\""},
        {"in kg mm^2", "revolute",
         value("mass", "1") + value("inertia", "500000 0 0 500000 0 250000 kg mm^2"), "",
         "ixx=\"0.5\" ixy=\"0\" ixz=\"0\" iyy=\"0.5\" iyz=\"0\" izz=\"0.25\""},
        {"in g cm^2", "revolute",
         value("mass", "1") + value("inertia", "5000000 0 0 5000000 0 2500000 g cm^2"), "",
         "ixx=\"0.5\" ixy=\"0\" ixz=\"0\" iyy=\"0.5\" iyz=\"0\" izz=\"0.25\""},
        {"effort in N m", "revolute", "", value("effort", "40 N m"), "effort=\"40\""},
        {"in N mm", "revolute", "", value("effort", "40000 N mm"), "effort=\"40\""},
        {"in kN m", "revolute", "", value("effort", "0.04 kN m"), "effort=\"40\""},
        {"force in N", "translational", "", value("effort", "40 N"), "effort=\"40\""},
        {"in kN", "translational", "", value("effort", "0.04 kN"), "effort=\"40\""},
        {"velocity in rad/s", "revolute", "", value("velocity", "2 rad/s"), "velocity=\"2\""},
        {"in deg/s", "revolute", "", value("velocity", "180 deg/s"),
         "velocity=\"3.141592653589793\""},
        {"in rpm", "revolute", "", value("velocity", "60 rpm"), "velocity=\"6.283185307179586\""},
        {"in m/s", "translational", "", value("velocity", "0.5 m/s"), "velocity=\"0.5\""},
        {"in mm/s", "translational", "", value("velocity", "500 mm/s"), "velocity=\"0.5\""},
    };
    for (const UnitCase& c : cases) {
        // The rows share one test body, so this trace is what tells which row a failure belongs
        // to.
        SCOPED_TRACE(c.name);
        const TempFile file(
            telmur_test::document(armDocument(c.armData, c.jointData, c.jointType)));
        ExportedDocument exported(file.path());
        // An ASSERT leaves the whole test, so a row without exactly one tree also stops the rows
        // after it. The EXPECT checks below let the loop go on.
        ASSERT_EQ(exported.tree().trees.size(), 1u);
        const std::string urdf = exported.urdf();
        EXPECT_NE(urdf.find(c.expected), std::string::npos) << urdf;
        // Nothing said of the value (a joint without limits may draw a warning of its own).
        for (const std::string& warning : exported.warnings)
            for (const char* what : {"mass", "centre", "inertia", "effort", "velocity", "unit"})
                EXPECT_EQ(warning.find(what), std::string::npos) << warning;
    }
}

} // namespace
