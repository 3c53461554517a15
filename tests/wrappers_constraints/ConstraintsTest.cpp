// Kinematic constraint wrappers: the four enumeration mappings, constraints and joint data,
// joint limits and ranges, drivers, constraint instances with their target references, and
// ownership.
#include "support/AllocatorBalance.h"
#include "support/Enumerations.h"
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <string>

using telmur_test::canonical;
using telmur_test::jsonText;
using telmur_test::kConstraintTypeLiterals;
using telmur_test::kDegreeOfFreedomLiterals;
using telmur_test::kDriverTypeLiterals;
using telmur_test::kJointTypeLiterals;
using telmur_test::kTypeMismatch;
using telmur_test::messagesWithCode;
using telmur_test::WrappedDocument;

namespace {

// One element per literal with ids p1, p2, ..., then "missing" (no attribute) and "unknown"
// (a literal of the wrong letter case).
template <typename E>
std::string elementsFor(const std::vector<telmur_test::Literal<E>>& literals,
                        const std::string& open, const std::string& attribute,
                        const std::string& close) {
    // Element i carries id p(i+1) and the two extra elements come last, so n literals give n + 2
    // elements at positions 0 to n + 1. Callers that read by position rely on this order.
    std::string body;
    // `open` must lack its closing bracket, because the attributes are appended to it. With
    // "<Constraint", "type" and "/>", the first element begins <Constraint id="p1" type=" and ends
    // in "/>. The texts go in without XML escaping, so a literal must be valid inside an attribute
    // as it stands.
    for (std::size_t i = 0; i < literals.size(); ++i)
        body += open + " id=\"p" + std::to_string(i + 1) + "\" " + attribute + "=\"" +
                literals[i].text + "\"" + close + "\n";
    body += open + " id=\"missing\"" + close + "\n";
    // The bad value is the first literal with an X in front: "general" becomes "Xgeneral". The
    // list must not be empty, since literals[0] is read.
    body += open + " id=\"unknown\" " + attribute + "=\"X" + literals[0].text + "\"" + close + "\n";
    return body;
}

// Turns a zero-based table index into the one-based id that elementsFor writes, so id(22) is
// "p23". Both must number alike, or the lookups by id miss their elements.
std::string id(std::size_t i) {
    return "p" + std::to_string(i + 1);
}

// The position in the literal table is the expected number: the literal at index i must map to i +
// 1, which leaves 0 free for the unset value.
TEST(ConstraintEnumerations, ConstraintTypesMapInOrder) {
    WrappedDocument loaded(elementsFor(kConstraintTypeLiterals, "<Constraint", "type", "/>"));
    loaded.wrapAll(nullptr);
    for (std::size_t i = 0; i < kConstraintTypeLiterals.size(); ++i)
        EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>(id(i).c_str()).getType(),
                  static_cast<int>(i + 1))
            << kConstraintTypeLiterals[i].text;
    // A missing attribute and an unrecognised literal end in the same value, so a caller cannot
    // tell them apart by the type alone.
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>("missing").getType(),
              TELMURWrapper_Constraint::Unset);
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>("unknown").getType(),
              TELMURWrapper_Constraint::Unset);
    // The loop above compares plain numbers. These two checks tie numbers to named enumerators:
    // p23 is index 22 and must be Joint, p37 is index 36 and must be Rigid.
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>("p23").getType(),
              TELMURWrapper_Constraint::Joint);
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>("p37").getType(),
              TELMURWrapper_Constraint::Rigid);
}

TEST(ConstraintEnumerations, JointTypesMapInOrder) {
    // Joint data is read through its constraint: <Constraint id=pN><JointData type=.../>.
    std::string body;
    // The id sits on the constraint, since that is the wrapper looked up later. The constraint
    // itself gets no type, so the joint type is read from the child element alone.
    for (std::size_t i = 0; i < kJointTypeLiterals.size(); ++i)
        body += "<Constraint id=\"" + id(i) + "\"><JointData type=\"" + kJointTypeLiterals[i].text +
                "\"/></Constraint>\n";
    body += "<Constraint id=\"missing\"><JointData/></Constraint>";
    // "Revolute" differs from the literal "revolute" in one capital letter, so this element shows
    // that matching is case-sensitive.
    body += "<Constraint id=\"unknown\"><JointData type=\"Revolute\"/></Constraint>";
    WrappedDocument loaded(body);
    loaded.wrapAll(nullptr);
    for (std::size_t i = 0; i < kJointTypeLiterals.size(); ++i) {
        const auto& constraint = loaded.wrapper<TELMURWrapper_Constraint>(id(i).c_str());
        // An ASSERT rather than an EXPECT: it leaves the test before getJointData() is called on a
        // constraint that has no joint data.
        ASSERT_TRUE(constraint.hasJointData());
        EXPECT_EQ(static_cast<int>(constraint.getJointData().getType()), static_cast<int>(i + 1))
            << kJointTypeLiterals[i].text;
    }
    for (const char* unset : {"missing", "unknown"})
        EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>(unset).getJointData().getType(),
                  TELMURTypes::JointType::Unset);
    // Index 12 must be the named enumerator Translational, so that a table and an enumeration
    // shifted together would still be noticed.
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_Constraint>("p13").getJointData().getType(),
              TELMURTypes::JointType::Translational);
}

TEST(ConstraintEnumerations, DriverTypesAndDegreesOfFreedomMapInOrder) {
    // The components are children of one DriverData, so they are read from its list by position
    // and not by id as in the tests above.
    WrappedDocument loaded("<DriverData id=\"types\">" +
                           elementsFor(kDriverTypeLiterals, "<DriverComponent", "type", "/>") +
                           "</DriverData>");
    loaded.wrapAll(nullptr);
    const auto& types = loaded.wrapper<TELMURWrapper_DriverData>("types").getDriverComponents();
    // The two extra components are "missing" and "unknown". The size is asserted first because the
    // loop below indexes up to the last of them.
    ASSERT_EQ(types.size(), static_cast<int>(kDriverTypeLiterals.size() + 2));
    // Positions inside the table expect i + 1 and the two after it expect 0. With four driver
    // types, position 3 expects 4, while positions 4 and 5 expect 0.
    for (std::size_t i = 0; i < kDriverTypeLiterals.size() + 2; ++i)
        EXPECT_EQ(types[i]->getDriverType(), i < kDriverTypeLiterals.size() ? i + 1 : 0)
            << types[i]->getID().c_str();

    // One mapping serves driver components and joint limits.
    WrappedDocument dofs(
        "<DriverData id=\"dofs\">" +
        elementsFor(kDegreeOfFreedomLiterals, "<DriverComponent", "degreeOfFreedom", "/>") +
        "</DriverData><PropertyGroup id=\"limits\">" +
        elementsFor(kDegreeOfFreedomLiterals, "<JointLimits", "degreeOfFreedom", "/>") +
        "</PropertyGroup>");
    // Both lists come from the same literals in the same order, so a single index and a single
    // expected number serve a driver component and a joint limit in each round below.
    dofs.wrapAll(nullptr);
    const auto& drivers = dofs.wrapper<TELMURWrapper_DriverData>("dofs").getDriverComponents();
    const auto& limits = dofs.wrapper<TELMURWrapper_PropertyGroup>("limits").getProperties();
    const std::size_t n = kDegreeOfFreedomLiterals.size();
    ASSERT_EQ(drivers.size(), static_cast<int>(n + 2));
    ASSERT_EQ(limits.size(), static_cast<int>(n + 2));
    for (std::size_t i = 0; i < n + 2; ++i) {
        const int expected = i < n ? static_cast<int>(i + 1) : 0;
        EXPECT_EQ(static_cast<int>(drivers[i]->getDegreeOfFreedom()), expected);
        // The property group hands out its members through a more general type. The cast also
        // proves that a JointLimits element inside a group became a joint limits wrapper, and the
        // ASSERT keeps a null pointer from being used.
        const auto* jointLimits = dynamic_cast<const TELMURWrapper_JointLimits*>(limits[i]);
        ASSERT_NE(jointLimits, nullptr);
        EXPECT_EQ(static_cast<int>(jointLimits->getDegreeOfFreedom()), expected);
    }
}

TEST(Constraint, WritesItsTypeAndJointData) {
    // The three constraints cover joint data with a known type, no joint data at all, and joint
    // data whose type "hinge" is not a joint literal.
    WrappedDocument loaded(R"(
        <Constraint id="hinge" name="Hinge" subType="rev" type="joint">
          <JointData id="hinge-jd" name="J" type="revolute"/>
        </Constraint>
        <Constraint id="weld" type="rigid"/>
        <Constraint id="odd"><JointData id="odd-jd" type="hinge"/></Constraint>)");
    loaded.wrapAll(nullptr);
    // The numbers follow the literal order: joint is 23 and revolute is 1. The joint data's own
    // id, "hinge-jd", does not appear in the JSON.
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_Constraint>("hinge")), canonical(R"({
        "ClassType": "Constraint", "Name": "Hinge", "SubType": "rev", "ConstraintType": 23,
        "JointData": {"ClassType": "JointData", "Name": "J", "JointType": 1}})"));
    const auto& weld = loaded.wrapper<TELMURWrapper_Constraint>("weld");
    EXPECT_FALSE(weld.hasJointData());
    // Without joint data the "JointData" key is left out altogether, and no empty object or null
    // is written in its place.
    EXPECT_EQ(jsonText(weld), canonical(R"({"ClassType": "Constraint", "ConstraintType": 37})"));
    // Unset enumerations are written as 0, whereas an absent name or subtype has no key. The
    // unknown joint type does not cause the joint data to be dropped.
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_Constraint>("odd")), canonical(R"({
        "ClassType": "Constraint", "ConstraintType": 0,
        "JointData": {"ClassType": "JointData", "JointType": 0}})"));
}

TEST(JointLimits, RangesAndTheirLimits) {
    // One row gives the range element, the JSON expected for it and the values expected from the
    // getters. A limit that is absent reads as 0.0, so the has flags are needed to tell it from a
    // real zero.
    struct Case {
        const char* range; // the RangeWithUnit element, or "" for none
        const char* rangeJson;
        bool hasLower, hasUpper;
        double lower, upper;
    };
    // The second row holds two real zeros and the third has its lower limit above its upper one.
    // The last row has no range element, which its null rangeJson marks for both the expected text
    // and the pointer check.
    const Case cases[] = {
        {R"(<RangeWithUnit upperLimit="1.57"/>)",
         R"({"ClassType": "RangeWithUnit", "UpperLimit": 1.57})", false, true, 0.0, 1.57},
        {R"(<RangeWithUnit lowerLimit="0" upperLimit="0"/>)",
         R"({"ClassType": "RangeWithUnit", "LowerLimit": 0.0, "UpperLimit": 0.0})", true, true, 0.0,
         0.0},
        // Lower and upper are not compared with each other; the unit follows them as written.
        {R"(<RangeWithUnit lowerLimit="2" upperLimit="-2.5e-1" unit="mm"/>)",
         R"({"ClassType": "RangeWithUnit", "LowerLimit": 2.0, "UpperLimit": -0.25, "Unit": "mm"})",
         true, true, 2.0, -0.25},
        // A unit without limits is written all the same.
        {R"(<RangeWithUnit unit="deg"/>)", R"({"ClassType": "RangeWithUnit", "Unit": "deg"})",
         false, false, 0.0, 0.0},
        // Not a number: the SDK warns and the limit counts as absent.
        {R"(<RangeWithUnit lowerLimit="1,5"/>)", R"({"ClassType": "RangeWithUnit"})", false, false,
         0.0, 0.0},
        {"", nullptr, false, false, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        // Adds the row's XML to a failure message, as the checks below are the same lines for all
        // rows.
        SCOPED_TRACE(c.range);
        // Each row loads a document of its own, so the id "lim" can be used again without
        // clashing.
        WrappedDocument loaded(std::string(R"(<JointLimits id="lim" degreeOfFreedom="x">)") +
                               c.range + "</JointLimits>");
        loaded.wrapAll(nullptr);
        const auto& limits = loaded.wrapper<TELMURWrapper_JointLimits>("lim");
        EXPECT_EQ(limits.hasLowerLimit(), c.hasLower);
        EXPECT_EQ(limits.hasUpperLimit(), c.hasUpper);
        EXPECT_EQ(limits.getLowerLimit(), c.lower);
        EXPECT_EQ(limits.getUpperLimit(), c.upper);
        // Puts the row's JSON inside that of the joint limits. A row without a range expects no
        // "RangeWithUnit" key; the degree of freedom "x" gives 1 in both forms.
        const std::string expected =
            c.rangeJson ? std::string(R"({"ClassType": "JointLimits", "DegreeOfFreedom": 1,
                                          "RangeWithUnit": )") +
                              c.rangeJson + "}"
                        : R"({"ClassType": "JointLimits", "DegreeOfFreedom": 1})";
        EXPECT_EQ(jsonText(limits), canonical(expected));
        // The range object follows the presence of the element, not of usable limits: the row with
        // only a unit and the row with "1,5" both have a range object while both has flags are
        // false.
        EXPECT_EQ(limits.getRangeWithUnit() != nullptr, c.rangeJson != nullptr);
    }
}

TEST(DriverData, UniqueComponentsAndOptionalNumbers) {
    // Two motors and one constant driver give the unique lookup below its three cases: several
    // matches, exactly one, and none.
    WrappedDocument loaded(R"(
        <DriverData id="drv">
          <DriverComponent id="m1" type="motor" degreeOfFreedom="rz" velocity="2"/>
          <DriverComponent id="c1" type="constant" degreeOfFreedom="rz" velocity="0.0"
                           acceleration="-2.5"/>
          <DriverComponent id="m2" type="motor"/>
        </DriverData>)");
    loaded.wrapAll(nullptr);
    const auto& driver = loaded.wrapper<TELMURWrapper_DriverData>("drv");
    const auto& components = driver.getDriverComponents();
    ASSERT_EQ(components.size(), 3);
    // m1 and m2 are both motors, so there is no unique one and the answer is null, not the first
    // match. Null therefore does not mean that the type is absent.
    EXPECT_EQ(driver.getUniqueDriverComponent(TELMURWrapper_DriverComponent::Motor), nullptr);
    EXPECT_EQ(driver.getUniqueDriverComponent(TELMURWrapper_DriverComponent::Constant),
              components[1]);
    EXPECT_EQ(driver.getUniqueDriverComponent(TELMURWrapper_DriverComponent::Harmonic), nullptr);

    // A velocity of exactly 0.0 is no velocity.
    EXPECT_FALSE(components[1]->hasVelocity());
    EXPECT_TRUE(components[1]->hasAcceleration());
    // Exact comparison of doubles works here because -2.5 and 2.0 have exact binary forms.
    EXPECT_EQ(components[1]->getAcceleration(), -2.5);
    EXPECT_EQ(components[0]->getVelocity(), 2.0);
    // c1 has no "Velocity" key although its XML gives 0.0, and m2 has neither number. The
    // enumerations are still written, as m2's degree of freedom 0 shows.
    EXPECT_EQ(jsonText(driver), canonical(R"({
        "ClassType": "DriverData",
        "DriverComponents": {
          "m1": {"ClassType": "DriverComponent", "DriverType": 3, "DegreeOfFreedom": 6,
                 "Velocity": 2.0},
          "c1": {"ClassType": "DriverComponent", "DriverType": 2, "DegreeOfFreedom": 6,
                 "Acceleration": -2.5},
          "m2": {"ClassType": "DriverComponent", "DriverType": 3, "DegreeOfFreedom": 0}}})"));
}

TEST(ConstraintInstance, WritesItsUsageDriverAndTargets) {
    // The order of the elements matters. "mk-a" precedes the instance, while "s", "mk-b" and the
    // transform "tf" follow it, so one instance holds references to wrappers built before it and
    // after it.
    WrappedDocument loaded(R"(
        <Constraint id="hinge" type="joint"><JointData type="revolute"/></Constraint>
        <Marker id="mk-a"/>
        <ConstraintInstance id="ci" name="J1" instancedRef="#hinge">
          <PropertyGroup id="ci-props"><JointLimits id="ci-lim" degreeOfFreedom="rz"/></PropertyGroup>
          <GDEReference id="ci-impl" type="implementation"/>
          <DriverData id="ci-drv">
            <DriverComponent id="ci-dc" type="constant" degreeOfFreedom="rz" velocity="1.5"/>
          </DriverData>
          <ConstraintTargetRef id="t-none"/>
          <ConstraintTargetRef id="t-marker" targetRef="#mk-a"/>
          <ConstraintTargetRef id="t-later" targetRef="#s" occurrenceRef="#s" pathRefs="#mk-b"/>
          <ConstraintTargetRef id="t-wrong" targetRef="#tf"/>
        </ConstraintInstance>
        <Marker id="mk-b"><Transform id="tf" type="translate">0 0 1</Transform></Marker>
        <ConstraintInstance id="bare"/>
        <Structure id="s"/>)");
    telmur_api::Result result;
    // Builds the wrappers without a resolution pass, so that the state of forward references can
    // be seen before resolveAllReferences is called further down.
    loaded.wrapTopLevel(&result);
    const auto& instance = loaded.wrapper<TELMURWrapper_ConstraintInstance>("ci");
    const auto& targets = instance.getTargetRefs();
    ASSERT_EQ(targets.size(), 4);
    // Before the pass the target wrapped later is open, and so are its other references.
    EXPECT_EQ(targets[2]->getResolvedTarget(), nullptr);
    EXPECT_FALSE(targets[2]->areReferencesResolved());
    // An open reference is written as "?", both alone and as an entry of the "PathRefs" array, so
    // the JSON can be produced before resolution.
    EXPECT_NE(jsonText(*targets[2]).find(R"("OccurrenceRef":"?","PathRefs":["?"],"TargetRef":"?")"),
              std::string::npos);
    // "t-wrong" points at a transform, which does not fit as a target. This is reported while
    // building, before any pass, and comparing the whole list proves there is exactly one such
    // message.
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});

    // The pass reports into the same result, so the later count of messages covers building and
    // resolving together.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    // "t-later" now shows ids in place of the question marks, and the refused "t-wrong" has lost
    // its "TargetRef" key.
    EXPECT_EQ(jsonText(instance), canonical(R"({
        "ClassType": "ConstraintInstance", "Name": "J1",
        "References": {"ci-impl": {"ClassType": "GDEReference", "RelationshipType": 15}},
        "PropertyGroup": {"ClassType": "PropertyGroup",
                          "Properties": {"ci-lim": {"ClassType": "JointLimits",
                                                    "DegreeOfFreedom": 6}}},
        "InstancedRef": "hinge",
        "DriverData": {"ClassType": "DriverData",
                       "DriverComponents": {"ci-dc": {"ClassType": "DriverComponent",
                                                      "DriverType": 2, "DegreeOfFreedom": 6,
                                                      "Velocity": 1.5}}},
        "ConstraintTargetRefs": {
          "t-none": {"ClassType": "ConstraintTargetRef", "RelationshipType": 0},
          "t-marker": {"ClassType": "ConstraintTargetRef", "RelationshipType": 0,
                       "TargetRef": "mk-a"},
          "t-later": {"ClassType": "ConstraintTargetRef", "RelationshipType": 0,
                      "OccurrenceRef": "s", "PathRefs": ["mk-b"], "TargetRef": "s"},
          "t-wrong": {"ClassType": "ConstraintTargetRef", "RelationshipType": 0}}})"));
    // Still one message after the pass: the refused reference is settled and is not reported a
    // second time.
    EXPECT_EQ(messagesWithCode(result, 517).size(), 1u);

    EXPECT_EQ(targets[0]->getResolvedTarget(), nullptr);
    // Identity is compared, not content: the reference must lead to the very wrapper kept for that
    // id. The lookup goes through a base class, so one type serves the marker and the structure.
    EXPECT_EQ(targets[1]->getResolvedTarget(), &loaded.wrapper<TELMURWrapper_AttribOwner>("mk-a"));
    EXPECT_EQ(targets[2]->getResolvedTarget(), &loaded.wrapper<TELMURWrapper_AttribOwner>("s"));
    EXPECT_TRUE(targets[2]->areReferencesResolved());
    EXPECT_EQ(targets[3]->getResolvedTarget(), nullptr);
    // A reference refused for its type counts as absent afterwards, the same as one that was not
    // written.
    EXPECT_TRUE(targets[3]->getTargetRef().isAbsent());
    EXPECT_EQ(instance.getResolvedInstancedRef(), &loaded.wrapper<TELMURWrapper_Managed>("hinge"));
    ASSERT_NE(instance.getDriverData(), nullptr);
    // The lookup on the instance must answer the same object that its driver data holds, and not a
    // copy.
    EXPECT_EQ(instance.getUniqueDriverComponent(TELMURWrapper_DriverComponent::Constant),
              instance.getDriverData()->getDriverComponents()[0]);
    EXPECT_EQ(instance.getUniqueDriverComponent(TELMURWrapper_DriverComponent::Motor), nullptr);

    // Without driver data: null for every driver type, and no "DriverData" key.
    const auto& bare = loaded.wrapper<TELMURWrapper_ConstraintInstance>("bare");
    // Unset is in the list as well: asking for the unset type must also give null when there is no
    // driver data to search.
    for (auto type : {TELMURWrapper_DriverComponent::Unset, TELMURWrapper_DriverComponent::General,
                      TELMURWrapper_DriverComponent::Constant, TELMURWrapper_DriverComponent::Motor,
                      TELMURWrapper_DriverComponent::Harmonic})
        EXPECT_EQ(bare.getUniqueDriverComponent(type), nullptr);
    EXPECT_EQ(jsonText(bare), canonical(R"({"ClassType": "ConstraintInstance"})"));
}

TEST(ConstraintTargetRef, SdkFailureWithoutResultStaysUnresolvedUntilAPassWithOne) {
    WrappedDocument loaded(R"(
        <ConstraintInstance id="ci"><ConstraintTargetRef id="t" targetRef="#missing"/>
        </ConstraintInstance>)");
    // With a null result there is nowhere to report the unknown URI. The reference then stays
    // open, to be tried again by a later pass.
    loaded.wrapTopLevel(nullptr);
    // The reference stays usable throughout the test because the wrapper is not rebuilt by the
    // pass; the checks before and after it look at one object.
    const TELMURWrapper_ConstraintTargetRef& target =
        *loaded.wrapper<TELMURWrapper_ConstraintInstance>("ci").getTargetRefs()[0];
    EXPECT_EQ(jsonText(target), canonical(R"({"ClassType": "ConstraintTargetRef",
                                            "RelationshipType": 0, "TargetRef": "?"})"));
    EXPECT_FALSE(target.areReferencesResolved());

    // This pass is the first step that can report the failure. It records the error and settles
    // the reference.
    telmur_api::Result result;
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(jsonText(target), canonical(R"({"ClassType": "ConstraintTargetRef",
                                            "RelationshipType": 0})"));
    EXPECT_EQ(messagesWithCode(result, 10),
              std::vector<std::string>{"URI '#missing' names no element of the document"});
    // Resolved means settled, not found: the target does not exist, its key is gone from the JSON,
    // and the reference still counts as resolved.
    EXPECT_TRUE(target.areReferencesResolved());
}

TEST(ConstraintTargetRef, AUsageHoldsTargetReferencesAmongItsReferences) {
    WrappedDocument loaded(R"(
        <Instance id="in">
          <GDEReference id="g" type="connection"/>
          <ConstraintTargetRef id="t" targetRef="#ext"/>
        </Instance>
        <ExternalReference id="ext"/>)");
    loaded.wrapAll(nullptr);
    // In an ordinary instance the target reference appears under "References" beside the other
    // reference, whereas a constraint instance lists its own under "ConstraintTargetRefs". The
    // external reference comes later in the document, so its id depends on the pass in wrapAll.
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_Instance>("in")), canonical(R"({
        "ClassType": "Instance",
        "References": {
          "g": {"ClassType": "GDEReference", "RelationshipType": 5},
          "t": {"ClassType": "ConstraintTargetRef", "RelationshipType": 0,
                "TargetRef": "ext"}}})"));
}

TEST(ConstraintOwnership, DeletingReleasesEverythingAndLeavesTheIdentityMap) {
    // The references cross the ownership tree on purpose: t2 targets its sibling t1, and its path
    // names the instance that owns it. Deletion must cope with such links without following them
    // as ownership.
    WrappedDocument loaded(R"(
        <Constraint id="c" type="joint"><JointData id="jd" type="fixed"/></Constraint>
        <ConstraintInstance id="ci" instancedRef="#c">
          <PropertyGroup id="pg">
            <JointLimits id="lim"><RangeWithUnit id="r" lowerLimit="1" upperLimit="2"/></JointLimits>
          </PropertyGroup>
          <DriverData id="dd"><DriverComponent id="dc" velocity="1" acceleration="2"/></DriverData>
          <ConstraintTargetRef id="t1" targetRef="#c"><EntityRef id="e"/></ConstraintTargetRef>
          <ConstraintTargetRef id="t2" targetRef="#t1" pathRefs="#ci #c"/>
        </ConstraintInstance>)");
    // The SDK elements are collected before the counts are taken, so whatever these calls allocate
    // cannot fall between the two readings.
    auto& sdkInstance = loaded.element<telmur60::ConstraintInstance>("ci");
    telmur_api::Array<telmur60::ConstraintTargetRef*> sdkTargets;
    sdkInstance.GetConstraintTargetRefs(sdkTargets);
    telmur_api::Array<telmur60::DriverComponent*> sdkComponents;
    sdkInstance.GetDriverData()->GetDriverComponents(sdkComponents);
    // These are nested elements, whose wrappers are made and deleted by their owners. The SDK
    // pointers serve as keys for the lookups before and after deletion.
    const telmur60::IdObject* owned[] = {
        loaded.element<telmur60::Constraint>("c").GetJointData(),
        sdkInstance.GetDriverData(),
        sdkComponents[0],
        sdkTargets[0],
        sdkTargets[1],
        sdkTargets[0]->GetEntityRef(),
    };

    // The counts are compared with their own starting values, not with zero, so the test does not
    // depend on what was alive before it.
    const std::int64_t blocks = BaseDLL::testing::liveBlocks();
    const unsigned registered = TELMURWrapper_IdObject::registeredCount();
    loaded.wrapAll(nullptr);
    for (const telmur60::IdObject* element : owned)
        EXPECT_NE(TELMURWrapper_IdObject::lookupTELMURIdObject(element), nullptr);
    const auto& instance = loaded.wrapper<TELMURWrapper_ConstraintInstance>("ci");
    // Targets can be nested wrappers too: t2 resolves to t1, which belongs to the same instance.
    EXPECT_EQ(instance.getTargetRefs()[1]->getResolvedTarget(), instance.getTargetRefs()[0]);
    // Writing the JSON inside the measured span means that blocks left over from serialising would
    // show up in the final count.
    EXPECT_FALSE(jsonText(instance).empty());

    // Only the wrappers go; the SDK elements live on in the loaded document, so the pointers in
    // `owned` can still be looked up. The reference `instance` must not be used from here on.
    loaded.deleteWrappers();
    for (const telmur60::IdObject* element : owned)
        EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(element), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), blocks);
}

TEST(ConstraintOwnership, AFailedAllocationGivesNullAndNoLeak) {
    WrappedDocument loaded(R"(<ConstraintInstance id="ci"><DriverData id="dd"/></ConstraintInstance>
                     <Constraint id="c"/>)");
    // Taken after loading, so the document's own blocks are part of the starting value and only
    // the failed creations are measured.
    const std::int64_t blocks = BaseDLL::testing::liveBlocks();
    {
        // The guard lives in its own block, so the forced failure ends before the next creation
        // starts and the two cases do not affect each other.
        telmur_test::FailingAllocations failing(1);
        // The call goes through the factory of the base class with a constraint instance. The
        // answer is not handed to the document for keeping, since null is expected and there is
        // nothing to own.
        EXPECT_EQ(TELMURWrapper_GDEInstance::create(
                      loaded.element<telmur60::ConstraintInstance>("ci"), nullptr),
                  nullptr);
        // Confirms that an allocation really failed; without this a null for some other reason
        // would pass as well.
        EXPECT_EQ(failing.fired(), 1);
    }
    {
        telmur_test::FailingAllocations failing(1);
        EXPECT_EQ(TELMURWrapper_GDE::create(loaded.element<telmur60::Constraint>("c"), nullptr),
                  nullptr);
        EXPECT_EQ(failing.fired(), 1);
    }
    // Compared after both guards have ended: whatever was allocated before the failure must have
    // been released again.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), blocks);
}

} // namespace
