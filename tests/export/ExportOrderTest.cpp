// The order in which the exports write a hierarchy: the library's tree order, depth first,
// parents before their children and each link's children in the order the library gives them,
// which is neither the document's order of occurrences or joints nor the names' order. URDF's
// links and joints and SDF's links, joints and frames are read in the order of the file, MJCF's
// bodies and joints in the order MuJoCo numbers them.
#include "Robotics.h"

#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using telmur_test::ExportedDocument;
using telmur_test::TempFile;

// Base, held by f at w, lists its markers w, m1, m2, m3, m4: m1 leads to Zeta (ja) and then to
// Eta (je), m2 to nothing (it is a frame), m3 to Mu (jb), m4 to Kappa (jc). The library fills
// m1's slot with Zeta, m3's with Mu and m4's with Kappa, moves its last child Kappa into the slot
// of the fixed marker w and Mu into m2's empty slot, and appends Eta, the second joint at m1: the
// children are Kappa, Zeta, Mu, Eta (as --tree shows). Zeta's own child Omega (jd) comes before
// Zeta's next sibling. A writer that took the document's order, the names' order, the children
// reversed or breadth first would write another order.
const char* const kFanDocument = R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" name="Fan" gdeInstanceRefs="#f #ja #jb #jc #je #jd">
  <MechanismOccurrence id="base" name="Base"><Marker id="w"/>
    <Marker id="m1"><Transform type="translate">1 0 0</Transform></Marker>
    <Marker id="m2"><Transform type="translate">-1 0 0</Transform></Marker>
    <Marker id="m3"><Transform type="translate">0 1 0</Transform></Marker>
    <Marker id="m4"><Transform type="translate">0 0 1</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="a" name="Zeta"><Marker id="a0"/>
    <Marker id="a1"><Transform type="translate">0.5 0 0</Transform></Marker></MechanismOccurrence>
  <MechanismOccurrence id="b" name="Mu"><Marker id="b0"/></MechanismOccurrence>
  <MechanismOccurrence id="c" name="Kappa"><Marker id="c0"/></MechanismOccurrence>
  <MechanismOccurrence id="d" name="Omega"><Marker id="d0"/></MechanismOccurrence>
  <MechanismOccurrence id="e" name="Eta"><Marker id="e0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef targetRef="#w"/></ConstraintInstance>
<ConstraintInstance id="ja" instancedRef="#rev"><ConstraintTargetRef targetRef="#m1"/><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
<ConstraintInstance id="jb" instancedRef="#rev"><ConstraintTargetRef targetRef="#m3"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>
<ConstraintInstance id="jc" instancedRef="#rev"><ConstraintTargetRef targetRef="#m4"/><ConstraintTargetRef targetRef="#c0"/></ConstraintInstance>
<ConstraintInstance id="je" instancedRef="#rev"><ConstraintTargetRef targetRef="#m1"/><ConstraintTargetRef targetRef="#e0"/></ConstraintInstance>
<ConstraintInstance id="jd" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#d0"/></ConstraintInstance>
)";

pugi::xml_document parse(const std::string& text) {
    pugi::xml_document xml;
    const pugi::xml_parse_result parsed = xml.load_string(text.c_str());
    EXPECT_TRUE(parsed) << parsed.description() << "\n" << text;
    return xml;
}

// The elements of a URDF robot in the order of the file: "link NAME" and
// "joint NAME PARENT>CHILD".
std::vector<std::string> urdfSequence(const std::string& urdf) {
    const pugi::xml_document xml = parse(urdf);
    std::vector<std::string> sequence;
    for (const pugi::xml_node element : xml.child("robot").children()) {
        const std::string kind = element.name();
        std::string entry = kind + " " + element.attribute("name").value();
        if (kind == "joint")
            entry += std::string(" ") + element.child("parent").attribute("link").value() + ">" +
                     element.child("child").attribute("link").value();
        sequence.push_back(entry);
    }
    return sequence;
}

// The elements of the SDF's one model in the order of the file: "link NAME @RELATIVE_TO",
// "frame NAME @ATTACHED_TO" and "joint NAME PARENT>CHILD".
std::vector<std::string> sdfSequence(const std::string& sdf) {
    const pugi::xml_document xml = parse(sdf);
    std::vector<std::string> sequence;
    for (const pugi::xml_node element : xml.child("sdf").child("world").child("model").children()) {
        const std::string kind = element.name();
        std::string entry = kind + " " + element.attribute("name").value();
        if (kind == "link" && element.child("pose"))
            entry += std::string(" @") + element.child("pose").attribute("relative_to").value();
        else if (kind == "frame")
            entry += std::string(" @") + element.attribute("attached_to").value();
        else if (kind == "joint")
            entry += std::string(" ") + element.child_value("parent") + ">" +
                     element.child_value("child");
        sequence.push_back(entry);
    }
    return sequence;
}

// MuJoCo's bodies in the order of their numbers, each "NAME<PARENT" and followed by its joints
// and sites (MuJoCo numbers both in the order of their bodies).
std::vector<std::string> mujocoSequence(const std::string& mjcf) {
    const TempFile file(mjcf);
    const telmur_test::MujocoModel mujoco(file.path());
    EXPECT_TRUE(mujoco.ok()) << mujoco.error();
    std::vector<std::string> sequence;
    if (!mujoco.ok())
        return sequence;
    const mjModel& m = mujoco.model();
    auto name = [&](int address) { return std::string(m.names + address); };
    for (int b = 1; b < m.nbody; ++b) {
        sequence.push_back("body " + name(m.name_bodyadr[b]) + "<" +
                           name(m.name_bodyadr[m.body_parentid[b]]));
        for (int j = 0; j < m.njnt; ++j)
            if (m.jnt_bodyid[j] == b)
                sequence.push_back("joint " + name(m.name_jntadr[j]));
        for (int s = 0; s < m.nsite; ++s)
            if (m.site_bodyid[s] == b)
                sequence.push_back("site " + name(m.name_siteadr[s]));
    }
    return sequence;
}

using Sequence = std::vector<std::string>;

TEST(ExportOrder, EveryFormatWritesTheLibrarysTreeOrder) {
    const TempFile file(telmur_test::document(kFanDocument));
    ExportedDocument exported(file.path());
    ASSERT_EQ(exported.tree().trees.size(), 1u);

    EXPECT_EQ(urdfSequence(exported.urdf()),
              (Sequence{"link world", "joint f world>Base", "link Base", "joint m2_joint Base>m2",
                        "link m2", "joint jc Base>Kappa", "link Kappa", "joint ja Base>Zeta",
                        "link Zeta", "joint jd Zeta>Omega", "link Omega", "joint jb Base>Mu",
                        "link Mu", "joint je Base>Eta", "link Eta"}));
    EXPECT_EQ(sdfSequence(exported.sdf()),
              (Sequence{"link Base", "frame m2 @Base", "joint f world>Base", "link Kappa @Base",
                        "joint jc Base>Kappa", "link Zeta @Base", "joint ja Base>Zeta",
                        "link Omega @Zeta", "joint jd Zeta>Omega", "link Mu @Base",
                        "joint jb Base>Mu", "link Eta @Base", "joint je Base>Eta"}));
    EXPECT_EQ(mujocoSequence(exported.mjcf()),
              (Sequence{"body Base<world", "site m2", "body Kappa<Base", "joint jc",
                        "body Zeta<Base", "joint ja", "body Omega<Zeta", "joint jd", "body Mu<Base",
                        "joint jb", "body Eta<Base", "joint je"}));
    EXPECT_TRUE(exported.warnings.empty());
}

} // namespace
