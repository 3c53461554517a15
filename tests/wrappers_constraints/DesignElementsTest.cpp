// Design-element and reference wrappers: factory dispatch, relationship types, the references
// of a design-element reference with their states and diagnostics, property groups, bad input
// and ownership.
#include "support/Enumerations.h"
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using telmur_test::canonical;
using telmur_test::jsonOf;
using telmur_test::jsonText;
using telmur_test::kRelationshipTypeLiterals;
using telmur_test::kTypeMismatch;
using telmur_test::messagesWithCode;
using telmur_test::WrappedDocument;

namespace {

using Factory = std::function<TELMURWrapper_Object*(telmur_api::Object&, telmur_api::Result*)>;

// Gives the typed create functions one common signature so that a table row can hold them. The
// static_cast to E is unchecked, so the id in a row must name an element that really is an E;
// "lim" may go to the Property factory because JointLimits descends from Property.
template <class W, class E> Factory factoryOf(W* (*create)(E&, telmur_api::Result*)) {
    return [create](telmur_api::Object& element, telmur_api::Result* result) {
        return create(static_cast<E&>(element), result);
    };
}

// Shared by both factory tests, whose tables look elements up by these ids. The two references
// differ in their child on purpose: "ref" holds a LocatorRef and "ref-entity" a plain EntityRef,
// which gives the entity factory a derived and a base element to tell apart.
const char* const kFactoryFixture = R"(
    <GDE id="gde"/>
    <Constraint id="con" type="joint"/>
    <GDEInstance id="gi"/>
    <ConstraintInstance id="ci"/>
    <GDEReference id="ref"><LocatorRef id="loc"/></GDEReference>
    <GDEReference id="ref-entity"><EntityRef id="entity"/></GDEReference>
    <ConstraintTargetRef id="ctr"/>
    <ExternalReference id="ext"/>
    <Property id="prop"/>
    <JointLimits id="lim"/>
    <PropertyGroup id="pg"/>)";

TEST(DesignElementFactory, BuildsTheMostSpecificClass) {
    // A row feeds one element to one factory. The same id appears under several factories, so a
    // row such as "con" through the GDE factory shows that the class follows the element and not
    // the factory that was called.
    struct Case {
        const char* id;
        Factory create;
        const char* typeName;
    };
    const Case cases[] = {
        {"gde", factoryOf(&TELMURWrapper_GDE::create), "GDE"},
        {"con", factoryOf(&TELMURWrapper_GDE::create), "Constraint"},
        {"gi", factoryOf(&TELMURWrapper_GDEInstance::create), "GDEInstance"},
        {"ci", factoryOf(&TELMURWrapper_GDEInstance::create), "ConstraintInstance"},
        {"ref", factoryOf(&TELMURWrapper_GDEReference::create), "GDEReference"},
        {"ctr", factoryOf(&TELMURWrapper_GDEReference::create), "ConstraintTargetRef"},
        {"ext", factoryOf(&TELMURWrapper_ExternalReference::create), "ExternalReference"},
        {"prop", factoryOf(&TELMURWrapper_Property::create), "Property"},
        {"lim", factoryOf(&TELMURWrapper_Property::create), "JointLimits"},
        {"pg", factoryOf(&TELMURWrapper_PropertyGroup::create), "PropertyGroup"},
        // The attribute owners' factory reaches every class of the family.
        {"gde", factoryOf(&TELMURWrapper_AttribOwner::create), "GDE"},
        {"con", factoryOf(&TELMURWrapper_AttribOwner::create), "Constraint"},
        {"ci", factoryOf(&TELMURWrapper_AttribOwner::create), "ConstraintInstance"},
        {"ctr", factoryOf(&TELMURWrapper_AttribOwner::create), "ConstraintTargetRef"},
        {"ext", factoryOf(&TELMURWrapper_AttribOwner::create), "ExternalReference"},
        {"lim", factoryOf(&TELMURWrapper_AttribOwner::create), "JointLimits"},
        {"pg", factoryOf(&TELMURWrapper_AttribOwner::create), "PropertyGroup"},
    };
    WrappedDocument loaded(kFactoryFixture);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.id) + " -> " + c.typeName);
        TELMURWrapper_Object* wrapper =
            loaded.keep(c.create(loaded.element<telmur_api::Object>(c.id), nullptr));
        // A null wrapper ends the whole test here, since the checks below dereference it. The
        // trace set above then names the row that failed.
        ASSERT_NE(wrapper, nullptr);
        EXPECT_STREQ(wrapper->getObjectTypeName().c_str(), c.typeName);
        EXPECT_EQ(std::string(wrapper->getClassName()), std::string("TELMURWrapper_") + c.typeName);
        // Position 0 requires ClassType to be the first key of the object. The closing quote
        // belongs to the pattern, so "GDE" does not match an object that starts with
        // "GDEInstance".
        EXPECT_EQ(jsonText(*wrapper).find(std::string("{\"ClassType\":\"") + c.typeName + "\""),
                  0u);
    }
}

TEST(DesignElementFactory, EntityReferencesAndClassTests) {
    WrappedDocument loaded(kFactoryFixture);
    // The entity references are reached through the GDEReference that holds them, and both
    // pointers are tested before they are dereferenced for the factory calls.
    telmur60::EntityRef* locator = loaded.element<telmur60::GDEReference>("ref").GetEntityRef();
    telmur60::EntityRef* entity =
        loaded.element<telmur60::GDEReference>("ref-entity").GetEntityRef();
    ASSERT_TRUE(locator && entity);
    EXPECT_STREQ(loaded.keep(TELMURWrapper_EntityRef::create(*locator, nullptr))
                     ->getObjectTypeName()
                     .c_str(),
                 "LocatorRef");
    EXPECT_STREQ(
        loaded.keep(TELMURWrapper_EntityRef::create(*entity, nullptr))->getObjectTypeName().c_str(),
        "EntityRef");

    // fitsMe is true for the class and its descendants only.
    struct Case {
        // The elements are held as pointers rather than ids because the two entity references come
        // from GetEntityRef. The table pairs a base class with a derived element, which must fit,
        // and a derived class with a base element, which must not: GDE accepts "con", but
        // Constraint refuses "gde".
        bool (*fitsMe)(const telmur_api::Object&);
        const telmur_api::Object* element;
        bool expected;
    };
    const Case cases[] = {
        {&TELMURWrapper_GDE::fitsMe, &loaded.element<telmur_api::Object>("con"), true},
        {&TELMURWrapper_Constraint::fitsMe, &loaded.element<telmur_api::Object>("gde"), false},
        {&TELMURWrapper_GDEInstance::fitsMe, &loaded.element<telmur_api::Object>("ci"), true},
        {&TELMURWrapper_GDEInstance::fitsMe, &loaded.element<telmur_api::Object>("gde"), false},
        {&TELMURWrapper_GDEReference::fitsMe, &loaded.element<telmur_api::Object>("ctr"), true},
        {&TELMURWrapper_ConstraintTargetRef::fitsMe, &loaded.element<telmur_api::Object>("ref"),
         false},
        {&TELMURWrapper_Property::fitsMe, &loaded.element<telmur_api::Object>("lim"), true},
        {&TELMURWrapper_JointLimits::fitsMe, &loaded.element<telmur_api::Object>("prop"), false},
        {&TELMURWrapper_PropertyGroup::fitsMe, &loaded.element<telmur_api::Object>("prop"), false},
        {&TELMURWrapper_ExternalReference::fitsMe, &loaded.element<telmur_api::Object>("ext"),
         true},
        {&TELMURWrapper_EntityRef::fitsMe, locator, true},
        {&TELMURWrapper_LocatorRef::fitsMe, entity, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.fitsMe(*c.element), c.expected) << c.element->GetId().c_str();
}

// The ids and the expected numbers both come from the position in the literal table: index 0
// becomes "r1" with type 1, and index 14 becomes "r15" with type 15. Reordering the table, or
// inserting a literal in its middle, therefore breaks this test.
TEST(GDEReference, MapsEveryRelationshipTypeInOrder) {
    std::string body;
    for (std::size_t i = 0; i < kRelationshipTypeLiterals.size(); ++i)
        body += "<GDEReference id=\"r" + std::to_string(i + 1) + "\" type=\"" +
                kRelationshipTypeLiterals[i].text + "\"/>\n";
    // Missing, and an unknown literal (literals are case-sensitive): Unset.
    body += "<GDEReference id=\"missing\"/><GDEReference id=\"unknown\" type=\"Implementation\"/>";
    WrappedDocument loaded(body);
    loaded.wrapAll(nullptr);
    for (std::size_t i = 0; i < kRelationshipTypeLiterals.size(); ++i) {
        const std::string id = "r" + std::to_string(i + 1);
        // Type 0 is left to Unset, so the numbering of the literals starts at 1 and the index is
        // shifted by one.
        EXPECT_EQ(loaded.wrapper<TELMURWrapper_GDEReference>(id.c_str()).getType(),
                  static_cast<int>(i + 1))
            << kRelationshipTypeLiterals[i].text;
    }
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_GDEReference>("missing").getType(),
              TELMURWrapper_GDEReference::Unset);
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_GDEReference>("unknown").getType(),
              TELMURWrapper_GDEReference::Unset);
    // These two numbers are written out instead of being derived from the loop index, which pins
    // the values that reach the JSON. The key is written for an unset type too, as 0, and is not
    // left out.
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_GDEReference>("r15")),
              canonical(R"({"ClassType": "GDEReference", "RelationshipType": 15})"));
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_GDEReference>("r20")),
              canonical(R"({"ClassType": "GDEReference", "RelationshipType": 20})"));
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_GDEReference>("unknown")),
              canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0})"));
}

TEST(GDEReference, WritesItsReferencesAndReportsBadTargets) {
    // The four path references cover a good target, a target of the wrong class, an id that does
    // not exist and a repeat of the first. The occurrence reference points at an element that
    // comes later in the document.
    WrappedDocument loaded(R"(
        <GDEReference id="ref" name="Mount" type="implementation" occurrenceRef="#rev"
                      pathRefs="#ext #tf #nowhere #ext">
          <ApplicationRef application="cad" label="m1"/>
          <UserData id="ud"/>
          <LocatorRef id="loc" name="Hole"/>
        </GDEReference>
        <ExternalReference id="ext"/>
        <Marker id="mk"><Transform id="tf" type="translate">1 2 3</Transform></Marker>
        <StructureRevision id="rev"/>)");
    telmur_api::Result result;
    loaded.wrapAll(&result);
    const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("ref");

    // A failed path reference keeps its place as "-", so the positions still match the URIs: "#ext
    // #tf #nowhere #ext" becomes ext, -, -, ext. The repeated target is written twice and not
    // merged.
    EXPECT_EQ(jsonText(ref), canonical(R"({
        "ClassType": "GDEReference", "Name": "Mount",
        "ApplicationRefs": [{"ClassType": "ApplicationRef", "Application": "cad", "Label": "m1"}],
        "Attributes": {"ud": {"ClassType": "UserData", "Values": []}},
        "RelationshipType": 15,
        "OccurrenceRef": "rev",
        "EntityRef": {"ClassType": "LocatorRef", "Name": "Hole"},
        "PathRefs": ["ext", "-", "-", "ext"]})"));
    // A revision is a managed element: accepted without a report. A transform is not an
    // attribute owner (517); an id that names nothing is the SDK's own error.
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});
    // The code separates the two failures: "#tf" is found but has the wrong class and gives 517,
    // while "#nowhere" is not found at all and gives 10.
    EXPECT_EQ(messagesWithCode(result, 10),
              std::vector<std::string>{"URI '#nowhere' names no element of the document"});
    // The address is compared, so the reference must lead to the one wrapper made for the revision
    // and not to a second wrapper of the same element.
    EXPECT_EQ(ref.getResolvedOccurrence(), &loaded.wrapper<TELMURWrapper_Managed>("rev"));
    ASSERT_EQ(ref.getPathRefs().size(), 4);
    EXPECT_EQ(ref.getPathRefs()[0].target(), &loaded.wrapper<TELMURWrapper_AttribOwner>("ext"));
    EXPECT_TRUE(ref.getPathRefs()[1].isAbsent());
    // Resolved means that no reference is still pending, not that all of them found a target.
    // Entries 1 and 2 have failed for good and count as settled.
    EXPECT_TRUE(ref.areReferencesResolved());
    ASSERT_TRUE(ref.hasEntityRef());
    EXPECT_TRUE(ref.getEntityRef().isKindOf(TELMURWrapper_LocatorRef::Class()));
}

TEST(GDEReference, OccurrenceReferenceStates) {
    struct Case {
        const char* uri;
        const char* written; // null: no "OccurrenceRef" key
        int reportedCode;    // 0: nothing reported
    };
    // The rows cover success, a target of the wrong class, an empty URI and two failures to find
    // the target. The empty URI stands apart: it yields no target, yet nothing is reported.
    const Case cases[] = {
        {"#view", "view", 0},   // any managed element, not only occurrences
        {"#ext", nullptr, 517}, // an attribute owner that is not managed
        {"#g", nullptr, 517},   // itself: a reference is not a managed element
        {"", nullptr, 0},       // present but leading nowhere
        {"#nowhere", nullptr, 10}, {"other.xml#x", nullptr, 11},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        // The document, its wrappers and the result are built anew for each row, so the error
        // count below belongs to one URI alone.
        WrappedDocument loaded(
            std::string("<GDEReference id=\"g\" occurrenceRef=\"") + c.uri + "\"/>" +
            "<ExternalReference id=\"ext\"/><StructureRevisionView id=\"view\"/>");
        telmur_api::Result result;
        loaded.wrapAll(&result);
        const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("g");
        const rapidjson::Document json = jsonOf(ref);
        if (c.written) {
            ASSERT_TRUE(json.HasMember("OccurrenceRef"));
            EXPECT_STREQ(json["OccurrenceRef"].GetString(), c.written);
        } else {
            // A failed occurrence reference loses its key altogether, unlike a failed path
            // reference, which is written as "-" to keep its position in the array.
            EXPECT_FALSE(json.HasMember("OccurrenceRef"));
            EXPECT_TRUE(ref.getOccurrenceRef().isAbsent());
        }
        // The count must be exact: one error for a bad URI and none otherwise. It is asserted
        // first because GetError(0) is dereferenced below.
        ASSERT_EQ(result.NumberOfErrors(), c.reportedCode ? 1 : 0);
        if (c.reportedCode) {
            EXPECT_EQ(result.GetError(0)->GetCode(), c.reportedCode);
        }
        // This holds for the failing rows too, because a failure that has been reported leaves
        // nothing pending.
        EXPECT_TRUE(ref.areReferencesResolved());
    }
}

TEST(GDEReference, WithoutContentWritesOnlyItsTypeAndDescription) {
    WrappedDocument loaded(R"(<GDEReference id="g" name="Plain"/>)");
    loaded.wrapAll(nullptr);
    const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("g");
    // Empty parts are left out of the JSON: there is no EntityRef, OccurrenceRef or PathRefs key.
    // The relationship type is the exception and appears as 0 although the element has no type
    // attribute.
    EXPECT_EQ(jsonText(ref), canonical(R"({"ClassType": "GDEReference", "Name": "Plain",
                                         "RelationshipType": 0})"));
    EXPECT_FALSE(ref.hasEntityRef());
    EXPECT_TRUE(ref.getPathRefs().isEmpty());
    EXPECT_TRUE(ref.getOccurrenceRef().isAbsent());
    EXPECT_TRUE(ref.areReferencesResolved());
}

TEST(GDEReference, TargetsWrappedLaterResolveInThePass) {
    WrappedDocument loaded(R"(
        <GDEReference id="g" occurrenceRef="#s" pathRefs="#ext #s"/>
        <ExternalReference id="ext"/>
        <Structure id="s"/>)");
    telmur_api::Result result;
    // Unlike wrapAll in the other tests, this leaves the references pending, which makes the state
    // before the resolving pass visible. Pending targets are written as "?", in contrast to "-"
    // for a target that has failed.
    loaded.wrapTopLevel(&result);
    const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("g");
    EXPECT_EQ(jsonText(ref), canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                                         "OccurrenceRef": "?", "PathRefs": ["?", "?"]})"));
    EXPECT_FALSE(ref.areReferencesResolved());
    // A pending occurrence yields null, so null alone does not tell a caller whether the target is
    // missing or merely not resolved yet. areReferencesResolved makes that distinction.
    EXPECT_EQ(ref.getResolvedOccurrence(), nullptr);

    // The pass is static and names no wrapper, yet it must update the existing one in place: the
    // same ref object changes from "?" to the real ids. The earlier pending state must leave no
    // error behind in the result.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(jsonText(ref), canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                                         "OccurrenceRef": "s", "PathRefs": ["ext", "s"]})"));
    EXPECT_TRUE(ref.areReferencesResolved());
    EXPECT_EQ(result.NumberOfErrors(), 0);
}

TEST(GDEReference, SdkFailureWithoutResultStaysUnresolvedUntilAPassWithOne) {
    WrappedDocument loaded(R"(
        <GDEReference id="g" occurrenceRef="#missing" pathRefs="#missing #ext"/>
        <ExternalReference id="ext"/>)");
    // Without a result there is nowhere to report a failed lookup. The references must then stay
    // pending instead of turning into silent failures.
    loaded.wrapTopLevel(nullptr);
    const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("g");
    EXPECT_EQ(jsonText(ref), canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                                         "OccurrenceRef": "?", "PathRefs": ["?", "?"]})"));
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);
    EXPECT_FALSE(ref.areReferencesResolved()); // still no result to report into

    telmur_api::Result result;
    // With a result the failures become final. The occurrence key disappears, the first path entry
    // turns from "?" into "-", and the second one finds its target.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(jsonText(ref), canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                                         "PathRefs": ["-", "ext"]})"));
    // Both references use the URI "#missing", and each reports its own error, so the same id is
    // counted twice.
    EXPECT_EQ(messagesWithCode(result, 10).size(), 2u);
    EXPECT_TRUE(ref.areReferencesResolved());
}

TEST(GDEReference, CyclesSelfReferencesAndRepeatedIdsGiveACompleteModel) {
    // "a" names itself in both attributes, and "a" and "b" name each other. A reference is
    // accepted as a path target but not as an occurrence, so only occurrenceRef="#a" may fail.
    WrappedDocument loaded(R"(
        <GDEReference id="a" occurrenceRef="#a" pathRefs="#a #b #dup"/>
        <GDEReference id="b" pathRefs="#a #b"/>
        <ExternalReference id="dup" name="first"/>
        <ExternalReference id="dup" name="second"/>)");
    telmur_api::Result result;
    loaded.wrapAll(&result);
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_GDEReference>("a")),
              canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                            "PathRefs": ["a", "b", "dup"]})"));
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_GDEReference>("b")),
              canonical(R"({"ClassType": "GDEReference", "RelationshipType": 0,
                            "PathRefs": ["a", "b"]})"));
    // The repeated id resolves to the first element, and so to its wrapper.
    const auto& dup = loaded.wrapper<TELMURWrapper_AttribOwner>("dup");
    EXPECT_STREQ(dup.getName().c_str(), "first");
    // Index 2 is the "#dup" entry. Comparing addresses shows that it leads to the wrapper of the
    // first element, which comparing the written id could not show, since both elements have the
    // id "dup".
    EXPECT_EQ(loaded.wrapper<TELMURWrapper_GDEReference>("a").getPathRefs()[2].target(), &dup);
    // The single mismatch comes from the occurrence reference of "a". The cycles and
    // self-references among the path references report nothing.
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});
}

TEST(GDEReference, ResolvesAHundredThousandPathReferences) {
    constexpr int kCount = 100000;
    std::string uris;
    // An entry takes 5 characters for "#ext " or 3 for "#g ", so 5 per entry is an upper bound and
    // the string does not grow inside the loop.
    uris.reserve(kCount * 5);
    for (int i = 0; i < kCount; ++i)
        uris += i % 2 ? "#ext " : "#g ";
    WrappedDocument loaded("<GDEReference id=\"g\" pathRefs=\"" + uris +
                           "\"/><ExternalReference id=\"ext\"/>");
    loaded.wrapAll(nullptr);
    const auto& ref = loaded.wrapper<TELMURWrapper_GDEReference>("g");
    // The list ends with a space, which must not add an empty entry: the size is exactly 100000.
    ASSERT_EQ(ref.getPathRefs().size(), kCount);
    // Even positions hold "#g" and odd ones "#ext". Index 0 is therefore the reference itself, and
    // the last index, 99999, is the external reference.
    EXPECT_EQ(ref.getPathRefs()[0].target(), &ref);
    EXPECT_EQ(ref.getPathRefs()[kCount - 1].target(),
              &loaded.wrapper<TELMURWrapper_AttribOwner>("ext"));
    const rapidjson::Document json = jsonOf(ref);
    // Size may be called only on an array in RapidJSON, so the type is asserted first.
    ASSERT_TRUE(json["PathRefs"].IsArray());
    EXPECT_EQ(json["PathRefs"].Size(), static_cast<unsigned>(kCount));
}

TEST(PropertyGroup, OwnsAndWritesItsProperties) {
    WrappedDocument loaded(R"(
        <PropertyGroup id="pg" name="Limits">
          <Property id="p1" name="Mass"/>
          <JointLimits id="lim" degreeOfFreedom="rz">
            <RangeWithUnit id="range" lowerLimit="-1" upperLimit="1" unit="rad"/>
          </JointLimits>
        </PropertyGroup>
        <PropertyGroup id="empty"/>)");
    loaded.wrapAll(nullptr);
    const auto& group = loaded.wrapper<TELMURWrapper_PropertyGroup>("pg");
    // Properties form an object keyed by id, in document order, while the range is a single nested
    // object whose own id is not written. The degree of freedom "rz" comes out as the number 6,
    // and the limits "-1" and "1" as reals.
    EXPECT_EQ(jsonText(group), canonical(R"({
        "ClassType": "PropertyGroup", "Name": "Limits",
        "Properties": {
          "p1": {"ClassType": "Property", "Name": "Mass"},
          "lim": {"ClassType": "JointLimits", "DegreeOfFreedom": 6,
                  "RangeWithUnit": {"ClassType": "RangeWithUnit",
                                    "LowerLimit": -1.0, "UpperLimit": 1.0,
                                    "Unit": "rad"}}}})"));
    ASSERT_EQ(group.getProperties().size(), 2);
    EXPECT_TRUE(group.getProperties()[1]->isKindOf(TELMURWrapper_JointLimits::Class()));
    // A group without properties writes no Properties key at all, not an empty object.
    EXPECT_EQ(jsonText(loaded.wrapper<TELMURWrapper_PropertyGroup>("empty")),
              canonical(R"({"ClassType": "PropertyGroup"})"));
}

TEST(DesignElementOwnership, DeletingReleasesEverythingAndLeavesTheIdentityMap) {
    // The references cross the ownership tree: "ref" points at "gde" and "ext", "gi" at "gde", and
    // the nested "inner" at "pg". Deleting the wrappers must therefore cope with targets that
    // belong to other wrappers.
    WrappedDocument loaded(R"(
        <GDEReference id="ref" occurrenceRef="#gde" pathRefs="#ext">
          <LocatorRef id="loc"><ApplicationRef application="a" label="b"/></LocatorRef>
        </GDEReference>
        <PropertyGroup id="pg"><Property id="p"/><JointLimits id="lim"><RangeWithUnit/></JointLimits>
        </PropertyGroup>
        <GDE id="gde" subType="x"/>
        <GDEInstance id="gi" partRef="#gde"><GDEReference id="inner" pathRefs="#pg"/></GDEInstance>
        <ExternalReference id="ext"/>)");
    // The SDK pointers are fetched up front because they serve as keys for the map lookups, before
    // and after the wrappers are deleted. The elements belong to the loaded document, not to the
    // wrappers.
    telmur60::EntityRef* locator = loaded.element<telmur60::GDEReference>("ref").GetEntityRef();
    telmur_api::Array<telmur60::Property*> properties;
    loaded.element<telmur60::PropertyGroup>("pg").GetProperties(properties);
    ASSERT_TRUE(locator && properties.Size() == 2);

    // Both baselines are taken after loading and before wrapping, so the differences at the end
    // cover the wrappers alone. The counts are compared with these values and not with zero, as
    // other blocks or entries may exist already.
    const std::int64_t blocks = BaseDLL::testing::liveBlocks();
    const unsigned registered = TELMURWrapper_IdObject::registeredCount();
    loaded.wrapAll(nullptr);
    // The locator and the joint limits are nested inside other elements, so finding them shows
    // that wrapping registers children as well as top-level elements.
    EXPECT_NE(TELMURWrapper_IdObject::lookupTELMURIdObject(locator), nullptr);
    EXPECT_NE(TELMURWrapper_IdObject::lookupTELMURIdObject(properties[1]), nullptr);
    // Rendering the JSON inside the measured span puts the blocks used for writing under the
    // balance check too.
    EXPECT_FALSE(jsonText(loaded.wrapper<TELMURWrapper_GDEInstance>("gi")).empty());

    loaded.deleteWrappers();
    // A stale entry would hand out a deleted wrapper for an element that still exists, so the map
    // must forget nested wrappers as well as their owners.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(locator), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(properties[0]), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(properties[1]), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), blocks);
}

} // namespace
