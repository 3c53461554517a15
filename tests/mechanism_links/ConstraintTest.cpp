// Mechanism constraints: markers from the target references, the supported joints, joint limits,
// drivers, identifiers and JSON.
#include "Fixture.h"

using links_test::keysOf;
using links_test::Mechanism;

namespace {

using JointType = TELMURTypes::JointType;
using Support = TELMUR_MechanismConstraint::JointSupport;

// A view listing one constraint instance "c" whose content is given; markers m1, m2, m3 on
// occurrences A and B, and the constraint definitions "rev" (revolute) and "plain" (not a
// constraint but an occurrence-less structure view).
std::string oneConstraint(const std::string& instance) {
    // The view lists "#c", so the caller's instance must carry the id "c" or the view's reference
    // finds nothing. It is appended after the definitions and may point at "#rev", "#nojoint" (a
    // constraint without JointData) or "#plain". The markers m1 and m3 sit on different
    // occurrences, which gives the callers an ordinary two-marker joint.
    return R"(
      <MechanismRevisionView id="view" gdeInstanceRefs="#c">
        <MechanismOccurrence id="A"><Marker id="m1"/><Marker id="m2"/></MechanismOccurrence>
        <MechanismOccurrence id="B"><Marker id="m3"/></MechanismOccurrence>
      </MechanismRevisionView>
      <Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
      <Constraint id="nojoint" type="joint"/>
      <StructureRevisionView id="plain"/>)" +
           instance;
}

// Each case builds a mechanism of its own from three one-marker occurrences and a single joint,
// which is why the lookup uses "j0" every time. The first word of a joint is its type and the
// remaining words are its targets.
TEST(MechanismConstraint, SupportedJointsByTypeAndMarkerCount) {
    struct Case {
        const char* joints;
        JointType type;
        Support support;
    };
    // The type decides before the count does: "planar a1" is reported as an unsupported type, not
    // as a wrong number of markers. Revolute and translational joints pass with two markers and
    // fixed ones with one. A marker named twice counts twice, so "revolute a1 a1" has two markers
    // and is supported.
    const Case cases[] = {
        {"revolute a1 b1", JointType::Revolute, Support::Supported},
        {"revolute a1 b1 c1", JointType::Revolute, Support::WrongNumberOfMarkers},
        {"revolute a1", JointType::Revolute, Support::WrongNumberOfMarkers},
        {"fixed a1", JointType::Fixed, Support::Supported},
        {"fixed a1 b1", JointType::Fixed, Support::WrongNumberOfMarkers},
        {"fixed", JointType::Fixed, Support::WrongNumberOfMarkers},
        {"translational a1 b1", JointType::Translational, Support::Supported},
        {"translational a1 b1 c1 a1 b1", JointType::Translational, Support::WrongNumberOfMarkers},
        {"cylindrical a1 b1", JointType::Cylindrical, Support::UnsupportedJointType},
        {"spherical a1 b1", JointType::Spherical, Support::UnsupportedJointType},
        {"planar a1", JointType::Planar, Support::UnsupportedJointType},
        {"revolute a1 a1", JointType::Revolute, Support::Supported},
        {"none a1 b1", JointType::Unset, Support::NoDefinition},
    };
    for (const Case& c : cases) {
        Mechanism mechanism("A: a1; B: b1; C: c1", c.joints);
        const TELMUR_MechanismConstraint* constraint = mechanism.constraint("j0");
        ASSERT_TRUE(constraint) << c.joints;
        EXPECT_EQ(constraint->getJointType(), c.type) << c.joints;
        EXPECT_EQ(constraint->getJointSupport(), c.support) << c.joints;
        // The yes-or-no answer has to agree with the detailed one: true for Supported, false for
        // each of the other reasons in the table.
        EXPECT_EQ(constraint->isValidSupportedJoint(), c.support == Support::Supported) << c.joints;
        // All targets in this table are markers, so the expected count is the words less the type:
        // "revolute a1 b1 c1" gives 4 - 1 = 3, and "fixed" alone gives 1 - 1 = 0. The markers are
        // counted even where the joint is unsupported or has no definition, as in "none a1 b1"
        // with 2.
        EXPECT_EQ(constraint->getNumMarkers(),
                  static_cast<int>(links_test::words(c.joints).size()) - 1)
            << c.joints;
    }
}

TEST(MechanismConstraint, MarkersAreTheTargetsThatAreMarkers) {
    // An occurrence target and an unresolved target add nothing: two markers remain.
    Mechanism mechanism("A: a1; B: b1", "revolute a1 A nowhere b1");
    // Four targets are given and the second and third are dropped. The indices close up over the
    // gap, so b1, the fourth target, becomes marker 1, and the count of two is what makes the
    // revolute joint supported.
    const TELMUR_MechanismConstraint* constraint = mechanism.constraint("j0");
    // Stops the test on a wrong count, since the lines below read markers 0 and 1.
    ASSERT_EQ(constraint->getNumMarkers(), 2);
    EXPECT_EQ(constraint->getMarker(0), mechanism.marker("a1"));
    EXPECT_EQ(constraint->getMarker(1), mechanism.marker("b1"));
    EXPECT_TRUE(constraint->isValidSupportedJoint());
    EXPECT_TRUE(constraint->hasMarker(mechanism.marker("b1")));
    // Asking for a null marker is allowed and answers false, even though two targets of this joint
    // gave no marker.
    EXPECT_FALSE(constraint->hasMarker(nullptr));
}

TEST(MechanismConstraint, WithoutDefinitionNothingIsSupported) {
    struct Case {
        const char* instance;
        bool hasDefinition;
        Support support;
    };
    // Each instance has two marker targets, a count that would suit a revolute joint, so only the
    // definition can be the reason for the refusal.
    const Case cases[] = {
        // Unresolved instanced reference.
        {R"(<ConstraintInstance id="c" instancedRef="#missing">
              <ConstraintTargetRef id="t1" targetRef="#m1"/>
              <ConstraintTargetRef id="t2" targetRef="#m3"/></ConstraintInstance>)",
         false, Support::NoDefinition},
        // Resolved to something that is not a constraint.
        {R"(<ConstraintInstance id="c" instancedRef="#plain">
              <ConstraintTargetRef id="t1" targetRef="#m1"/>
              <ConstraintTargetRef id="t2" targetRef="#m3"/></ConstraintInstance>)",
         false, Support::NoDefinition},
        // A constraint without joint data.
        {R"(<ConstraintInstance id="c" instancedRef="#nojoint">
              <ConstraintTargetRef id="t1" targetRef="#m1"/>
              <ConstraintTargetRef id="t2" targetRef="#m3"/></ConstraintInstance>)",
         true, Support::NoJointData},
    };
    for (const Case& c : cases) {
        Mechanism mechanism(oneConstraint(c.instance));
        const TELMUR_MechanismConstraint* constraint = mechanism.constraint("c");
        ASSERT_TRUE(constraint);
        EXPECT_EQ(constraint->getJointType(), JointType::Unset) << c.instance;
        EXPECT_FALSE(constraint->isValidSupportedJoint()) << c.instance;
        EXPECT_EQ(constraint->getJointSupport(), c.support) << c.instance;
        // A reference that resolves to the wrong kind of element gives a null constraint, just
        // like one that resolves to nothing. A constraint lacking joint data is still returned.
        EXPECT_EQ(constraint->getConstraint() != nullptr, c.hasDefinition) << c.instance;
        EXPECT_STREQ(constraint->getID().c_str(), "c");
        const rapidjson::Document json = links_test::jsonOf(*constraint);
        // "Master" follows the definition, whereas the markers are written in all three cases
        // because they come from the instance's own targets.
        EXPECT_EQ(keysOf(json), c.hasDefinition ? "ClassType Instance Master Markers"
                                                : "ClassType Instance Markers");
    }
}

TEST(MechanismConstraint, OneJointLimitsAndOneConstantDriver) {
    struct Case {
        const char* content;
        const char* limits;
        const char* driver;
    };
    // A null entry means that nothing is to be returned. Limits and drivers count only when there
    // is exactly one candidate: l1 beside l2 gives none, not the first. For drivers the candidates
    // are the constant ones, so a motor k1 beside a constant k2 gives k2, while two constants give
    // none.
    const Case cases[] = {
        {"", nullptr, nullptr},
        {R"(<PropertyGroup id="g"><JointLimits id="l1" degreeOfFreedom="rz"/></PropertyGroup>)",
         "l1", nullptr},
        {R"(<PropertyGroup id="g"><Property id="p"/><JointLimits id="l1"/></PropertyGroup>)", "l1",
         nullptr},
        {R"(<PropertyGroup id="g"><JointLimits id="l1"/><JointLimits id="l2"/></PropertyGroup>)",
         nullptr, nullptr},
        {R"(<DriverData id="d"><DriverComponent id="k1" type="motor"/>
              <DriverComponent id="k2" type="constant"/></DriverData>)",
         nullptr, "k2"},
        {R"(<DriverData id="d"><DriverComponent id="k1" type="constant"/>
              <DriverComponent id="k2" type="constant"/></DriverData>)",
         nullptr, nullptr},
        {R"(<DriverData id="d"><DriverComponent id="k1" type="motor"/></DriverData>)", nullptr,
         nullptr},
    };
    for (const Case& c : cases) {
        Mechanism mechanism(oneConstraint(
            std::string(R"(<ConstraintInstance id="c" instancedRef="#rev">)") + c.content +
            R"(<ConstraintTargetRef id="t1" targetRef="#m1"/>
              <ConstraintTargetRef id="t2" targetRef="#m3"/></ConstraintInstance>)"));
        const TELMUR_MechanismConstraint* constraint = mechanism.constraint("c");
        ASSERT_TRUE(constraint);
        // Missing or ambiguous limits and drivers do not affect support, which rests here on the
        // revolute definition and the two markers.
        EXPECT_TRUE(constraint->isValidSupportedJoint()) << c.content;
        const TELMURWrapper_JointLimits* limits = constraint->getJointLimits();
        // EXPECT_STREQ takes null pointers: two nulls are equal, and null differs from any string,
        // so one line covers both the found and the absent case.
        EXPECT_STREQ(limits ? limits->getID().c_str() : nullptr, c.limits) << c.content;
        const TELMURWrapper_DriverComponent* driver = constraint->getDriverComponent();
        EXPECT_STREQ(driver ? driver->getID().c_str() : nullptr, c.driver) << c.content;
    }
}

TEST(MechanismConstraint, JsonWritesInstanceDefinitionAndMarkers) {
    // The second joint's only target resolves to nothing, which gives j1 a definition but no
    // markers.
    Mechanism mechanism("A: a1; B: b1", "revolute a1 b1; revolute nowhere");
    const rapidjson::Document json = links_test::jsonOf(*mechanism.constraint("j0"));
    // This must stop the test on failure, because RapidJSON's operator[] asserts on a member that
    // is not there.
    ASSERT_EQ(keysOf(json), "ClassType Instance Master Markers");
    EXPECT_STREQ(json["ClassType"].GetString(), "MechanismConstraint");
    EXPECT_STREQ(json["Instance"]["ClassType"].GetString(), "ConstraintInstance");
    EXPECT_STREQ(json["Master"]["ClassType"].GetString(), "Constraint");
    ASSERT_EQ(json["Markers"].Size(), 2u);
    EXPECT_STREQ(json["Markers"][1]["ClassType"].GetString(), "Marker");

    // Without markers no "Markers" key.
    EXPECT_EQ(keysOf(links_test::jsonOf(*mechanism.constraint("j1"))), "ClassType Instance Master");
}

TEST(MechanismConstraint, CopiesShareWrappersAndOwnTheirListAndAllIsGivenBack) {
    // Built before the blocks are counted and alive until after the second count, so its own
    // memory is in both numbers and cancels out.
    Mechanism mechanism("A: a1; B: b1", "revolute a1 b1");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        // The test owns the object that create returns and has to delete it, unlike the
        // constraints obtained from the mechanism.
        TELMUR_MechanismConstraint* made = TELMUR_MechanismConstraint::create(
            *mechanism.constraint("j0")->getConstraintInstance());
        ASSERT_TRUE(made);
        const TELMUR_MechanismConstraint copy(*made);
        // Deleted while the copy is still in use: the checks below hold only if the copy has its
        // own marker list. Marker 0 is compared by address with the mechanism's a1, which shows
        // that the wrapper itself is shared and outlives the deleted constraint.
        delete made;
        EXPECT_EQ(copy.getNumMarkers(), 2);
        EXPECT_EQ(copy.getMarker(0), mechanism.marker("a1"));
        EXPECT_TRUE(copy.isValidSupportedJoint());
    }
    // Counted after the inner block has ended, when the copy is destroyed too; counted inside it,
    // the copy's own list could still be included.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
