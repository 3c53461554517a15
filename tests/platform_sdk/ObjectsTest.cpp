// Loaded objects: the class tree, the document's lists, every getter and child
// list, URI forms, numbers, enumeration literals and text content.
#include "SdkFixture.h"
#include "support/Enumerations.h"

#include <string>
#include <thread>

using namespace sdk_test;
using telmur_test::document;
using telmur_test::Literal;
using telmur_test::str;
using namespace telmur60;
using telmur_api::Array;
using telmur_api::ClassToken;
using telmur_api::Handle;
using telmur_api::Object;

namespace {

// One row of the expected class tree. The base column links the rows into chains: JointLimits
// names Property, Property names AttribOwner, and so on until a 0 ends the chain.
struct ClassCase {
    const char* name;
    ClassToken token;
    ClassToken base; // the direct base, 0 for a class below telmur_api::Object
};

// A class named in the base column needs a row of its own, because lineage looks the base up here
// and stops at a token it can't find. The order of the rows doesn't matter to that lookup, but a
// cycle among the bases would keep it running forever. Abstract-sounding names such as AttribOwner
// are element names too and are loaded like the rest.
const ClassCase kClasses[] = {
    {"Document", telmurClassDocument, 0},
    {"ApplicationRef", telmurClassApplicationRef, 0},
    {"UserValue", telmurClassUserValue, 0},
    {"IdObject", telmurClassIdObject, 0},
    {"DocumentHeader", telmurClassDocumentHeader, telmurClassIdObject},
    {"Transform", telmurClassTransform, telmurClassIdObject},
    {"DescriptionObject", telmurClassDescriptionObject, telmurClassIdObject},
    {"Attribute", telmurClassAttribute, telmurClassDescriptionObject},
    {"UserData", telmurClassUserData, telmurClassAttribute},
    {"EntityRef", telmurClassEntityRef, telmurClassDescriptionObject},
    {"LocatorRef", telmurClassLocatorRef, telmurClassEntityRef},
    {"ViewControl", telmurClassViewControl, telmurClassDescriptionObject},
    {"AttribOwner", telmurClassAttribOwner, telmurClassDescriptionObject},
    {"DriverComponent", telmurClassDriverComponent, telmurClassAttribOwner},
    {"DriverData", telmurClassDriverData, telmurClassAttribOwner},
    {"ExternalReference", telmurClassExternalReference, telmurClassAttribOwner},
    {"GDEReference", telmurClassGDEReference, telmurClassAttribOwner},
    {"ConstraintTargetRef", telmurClassConstraintTargetRef, telmurClassGDEReference},
    {"JointData", telmurClassJointData, telmurClassAttribOwner},
    {"Marker", telmurClassMarker, telmurClassAttribOwner},
    {"Property", telmurClassProperty, telmurClassAttribOwner},
    {"JointLimits", telmurClassJointLimits, telmurClassProperty},
    {"PropertyGroup", telmurClassPropertyGroup, telmurClassAttribOwner},
    {"RangeWithUnit", telmurClassRangeWithUnit, telmurClassAttribOwner},
    {"Entity3D", telmurClassEntity3D, telmurClassAttribOwner},
    {"Managed", telmurClassManaged, telmurClassEntity3D},
    {"GDE", telmurClassGDE, telmurClassManaged},
    {"Constraint", telmurClassConstraint, telmurClassGDE},
    {"Structure", telmurClassStructure, telmurClassManaged},
    {"Mechanism", telmurClassMechanism, telmurClassStructure},
    {"StructureRevision", telmurClassStructureRevision, telmurClassManaged},
    {"MechanismRevision", telmurClassMechanismRevision, telmurClassStructureRevision},
    {"StructureRevisionView", telmurClassStructureRevisionView, telmurClassManaged},
    {"MechanismRevisionView", telmurClassMechanismRevisionView, telmurClassStructureRevisionView},
    {"StructureUsage", telmurClassStructureUsage, telmurClassManaged},
    {"Instance", telmurClassInstance, telmurClassStructureUsage},
    {"GDEInstance", telmurClassGDEInstance, telmurClassInstance},
    {"ConstraintInstance", telmurClassConstraintInstance, telmurClassGDEInstance},
    {"MechanismInstance", telmurClassMechanismInstance, telmurClassInstance},
    {"Occurrence", telmurClassOccurrence, telmurClassStructureUsage},
    {"MechanismOccurrence", telmurClassMechanismOccurrence, telmurClassOccurrence},
};

// The bases of a class, itself included.
std::vector<ClassToken> lineage(ClassToken token) {
    // Walks from the class up to its topmost base, so the result runs from the most derived class
    // outwards. For JointLimits it is JointLimits, Property, AttribOwner, DescriptionObject,
    // IdObject.
    std::vector<ClassToken> result;
    while (token != 0) {
        result.push_back(token);
        // Stays 0 when the token has no row, which ends the outer loop just as a topmost class
        // does.
        ClassToken base = 0;
        for (const ClassCase& c : kClasses)
            if (c.token == token)
                base = c.base;
        token = base;
    }
    return result;
}

} // namespace

TEST(SdkClasses, EveryElementNameLoadsAnObjectOfItsClassAndBases) {
    for (const ClassCase& c : kClasses) {
        // The element is loaded bare, without a Document around it, so it becomes the single root
        // itself. The id is written on classes that have none as well, which is what the last
        // check of the loop relies on.
        LoadedText loaded(std::string("<") + c.name + " id=\"x\"/>");
        ASSERT_EQ(loaded.roots.Size(), 1) << c.name;
        const Object* obj = loaded.root();
        EXPECT_TRUE(obj->Is(c.token)) << c.name;
        EXPECT_STREQ(obj->GetClassName(), c.name);
        EXPECT_EQ(obj->GetClassToken(), c.token);
        std::vector<ClassToken> bases = lineage(c.token);
        // Compares the loaded object with each class of the table, including the unrelated ones.
        // IsSubClass has to hold for the object's own class and its bases, while Is has to hold
        // for its own class alone. A Mechanism is thus a subclass of Structure but is not one in
        // the sense of Is.
        for (const ClassCase& other : kClasses) {
            bool below = std::find(bases.begin(), bases.end(), other.token) != bases.end();
            EXPECT_EQ(obj->IsSubClass(other.token) != 0, below) << c.name << " / " << other.name;
            EXPECT_EQ(obj->Is(other.token) != 0, other.token == c.token)
                << c.name << " / " << other.name;
        }
        // Only identified objects have an id.
        bool identified = obj->IsSubClass(telmurClassIdObject);
        EXPECT_EQ(str(obj->GetId()), identified ? "x" : "<none>") << c.name;
    }
}

TEST(SdkClasses, AnObjectThatWasNotLoadedIsOfNoClassAndEmpty) {
    // Derives from Object without going through the loader, so there is no class to report: the
    // token is 0 and the name is an empty string rather than null.
    struct Foreign : Object {};
    Foreign foreign;
    EXPECT_FALSE(foreign.IsSubClass(telmurClassIdObject));
    EXPECT_EQ(foreign.GetClassToken(), 0);
    EXPECT_STREQ(foreign.GetClassName(), "");
    // The C++ type alone doesn't give an object its class. A Marker built on the stack answers
    // false even for its own token, and its getters must cope with having no data behind them.
    Marker marker;
    EXPECT_FALSE(marker.Is(telmurClassMarker));
    EXPECT_EQ(marker.GetLine(), 0);
    EXPECT_FALSE(marker.GetId().HasText());
    EXPECT_FALSE(marker.HasName());
    EXPECT_EQ(marker.GetTransform(), nullptr);
    // A type that was never set must compare unequal to a real constant instead of passing for one
    // of them.
    EXPECT_FALSE(marker.GetType() == eMarkerEnumReferenceFrame);
    Array<double> values;
    // Having no content is a success that appends nothing, not an error.
    EXPECT_TRUE(marker.GetContent(values).Ok());
    EXPECT_EQ(values.Size(), 0);
}

TEST(SdkDocument, EachTopLevelElementIsInExactlyOneList) {
    LoadedText loaded(document(R"(
  <DocumentHeader id="h" traverseRootRefs="#t"/>
  <Structure id="s"/>
  <MechanismRevisionView id="v"/>
  <Mechanism id="m"/>
  <StructureRevision id="sr"/>
  <MechanismRevision id="mr"/>
  <ViewControl id="vc"/>
  <ConstraintInstance id="ci"/>
  <Constraint id="c"/>
  <ExternalReference id="e"/>
  <Marker id="mk"/>
  <PropertyGroup id="pg"/>
  <Transform id="t"/>
  <Attribute id="a"/>
  <ApplicationRef/>
  <DocumentHeader id="h2"/>)"));
    ASSERT_TRUE(loaded.result.Ok());
    Document* d = loaded.document();
    ASSERT_NE(d, nullptr);
    // Generic so that one lambda serves the five arrays with their different element types. It
    // keeps the array's order, so the comparisons below check the order of the elements as well as
    // which ones are listed.
    auto ids = [](const auto& array) {
        std::vector<std::string> result;
        for (auto* obj : array)
            result.push_back(str(obj->GetId()));
        return result;
    };
    Array<DocumentHeader*> headers;
    Array<Structure*> structures;
    Array<StructureRevision*> revisions;
    Array<ViewControl*> viewControls;
    Array<AttribOwner*> owners;
    // Structure and StructureRevision also descend from AttribOwner, yet their objects are
    // expected in their own lists and not again among the owners. The owners list takes the other
    // classes below AttribOwner, such as the revision view "v" and the constraint "c". Derived
    // classes share the list of their base: the Mechanism "m" follows the Structure "s".
    d->GetHeaders(headers);
    d->GetStructures(structures);
    d->GetStructureRevisions(revisions);
    d->GetViewControls(viewControls);
    d->GetAttribOwners(owners);
    using V = std::vector<std::string>;
    EXPECT_EQ(ids(headers), (V{"h", "h2"}));
    EXPECT_EQ(ids(structures), (V{"s", "m"}));
    EXPECT_EQ(ids(revisions), (V{"sr", "mr"}));
    EXPECT_EQ(ids(viewControls), (V{"vc"}));
    EXPECT_EQ(ids(owners), (V{"v", "ci", "c", "e", "mk", "pg"}));
    // The transform is listed nowhere but can be referenced.
    Handle target;
    ASSERT_TRUE(headers[0]->ResolveTraverseRootURI(0, target, nullptr).Ok());
    EXPECT_TRUE(target->Is(telmurClassTransform));
    d->GetHeaders(headers); // getters append
    // The array already held the two headers from the first call, so 2 + 2 = 4. A caller that
    // wants just the current list has to start with an empty array.
    EXPECT_EQ(headers.Size(), 4);
}

TEST(SdkDocument, TheFormatsExampleReadsCompletely) {
    LoadedText loaded(R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:telmur:schema:6.0">
  <DocumentHeader id="h1" traverseRootRefs="#view"/>
  <Mechanism id="m" name="Arm"/>
  <MechanismRevision id="rev" name="Arm" revision="A" masterRef="#m"/>
  <MechanismRevisionView id="view" name="Arm" revisionRef="#rev"
                         gdeInstanceRefs="#j1 #fix">
    <Marker id="mk-view" type="referenceFrame"/>
    <MechanismOccurrence id="o-base" name="Base">
      <Marker id="mk-world" type="baseFrame"/>
      <Marker id="mk-b1" type="referenceFrame">
        <Transform type="translate">0 0 0.4</Transform>
      </Marker>
      <GDEReference id="impl-base" type="implementation" pathRefs="#ext-base"/>
    </MechanismOccurrence>
    <MechanismOccurrence id="o-link1" name="Link1">
      <Marker id="mk-l1" type="referenceFrame"/>
    </MechanismOccurrence>
  </MechanismRevisionView>
  <ExternalReference id="ext-base" location="parts/base.jt" format="JT">
    <ApplicationRef application="JT_property" label="parts/base.jt"/>
  </ExternalReference>
  <Constraint id="rev-joint" type="joint"><JointData type="revolute"/></Constraint>
  <Constraint id="fix-joint" type="joint"><JointData type="fixed"/></Constraint>
  <ConstraintInstance id="j1" instancedRef="#rev-joint">
    <PropertyGroup id="j1-props">
      <JointLimits id="lim1" degreeOfFreedom="rz">
        <RangeWithUnit lowerLimit="-3.14" upperLimit="3.14" unit="rad"/>
      </JointLimits>
    </PropertyGroup>
    <ConstraintTargetRef id="j1-parent" targetRef="#mk-b1"/>
    <ConstraintTargetRef id="j1-child" targetRef="#mk-l1"/>
  </ConstraintInstance>
  <ConstraintInstance id="fix" instancedRef="#fix-joint">
    <ConstraintTargetRef id="fix-world" targetRef="#mk-world"/>
  </ConstraintInstance>
</Document>
)");
    ASSERT_TRUE(loaded.result.Ok());
    // Ok together with one reported entry: the count includes messages that don't make the load
    // fail. Here it is the note that no reader exists for the JT file, and the rest of the
    // document is still available.
    ASSERT_EQ(loaded.result.NumberOfErrors(), 1);
    EXPECT_EQ(loaded.message(517), "Missing Adapter (JT): no reader for 'parts/base.jt'");
    Document* d = loaded.document();
    ASSERT_NE(d, nullptr);

    Array<DocumentHeader*> headers;
    d->GetHeaders(headers);
    ASSERT_EQ(headers.Size(), 1);
    ASSERT_EQ(headers[0]->NumberOfTraverseRootURIs(), 1);
    Handle view;
    ASSERT_TRUE(headers[0]->ResolveTraverseRootURI(0, view, nullptr).Ok());
    // The handle gives a plain Object and static_cast checks nothing at run time, so the class has
    // to be confirmed before the pointer is used as a MechanismRevisionView.
    ASSERT_TRUE(view->Is(telmurClassMechanismRevisionView));
    auto* rv = static_cast<MechanismRevisionView*>(view.GetObject());
    EXPECT_EQ(view->GetLine(), 6);

    // Follows the references from the view to its revision through revisionRef, and from there to
    // the mechanism through masterRef.
    Handle revision, master;
    ASSERT_TRUE(rv->ResolveRevisionURI(revision, nullptr).Ok());
    auto* rev = static_cast<MechanismRevision*>(revision.GetObject());
    EXPECT_EQ(str(rev->GetRevision()), "A");
    ASSERT_TRUE(rev->ResolveMasterURI(master, nullptr).Ok());
    EXPECT_EQ(str(static_cast<Mechanism*>(master.GetObject())->GetName()), "Arm");

    Array<Marker*> viewMarkers;
    rv->GetMarkers(viewMarkers);
    // Child lists hold direct children only. The markers inside the two occurrences are not part
    // of the view's list.
    ASSERT_EQ(viewMarkers.Size(), 1);
    EXPECT_EQ(str(viewMarkers[0]->GetId()), "mk-view");

    Array<Occurrence*> occurrences;
    rv->GetOccurrences(occurrences);
    ASSERT_EQ(occurrences.Size(), 2);
    ASSERT_TRUE(occurrences[0]->Is(telmurClassMechanismOccurrence));
    auto* base = static_cast<MechanismOccurrence*>(occurrences[0]);
    Array<Marker*> markers;
    base->GetMarkers(markers);
    ASSERT_EQ(markers.Size(), 2);
    EXPECT_TRUE(markers[0]->GetType() == eMarkerEnumBaseFrame);
    // A marker without a Transform child gives null, not an identity transform, so callers have to
    // test for it.
    EXPECT_EQ(markers[0]->GetTransform(), nullptr);
    Transform* t = markers[1]->GetTransform();
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->GetType() == eTransformationTypeTranslate);
    Array<double> values;
    ASSERT_TRUE(t->GetContent(values).Ok());
    ASSERT_EQ(values.Size(), 3);
    // An exact comparison works because the text 0.4 is expected to be read as the same double the
    // compiler makes of the literal. The same goes for the limits of 3.14 further down.
    EXPECT_EQ(values[2], 0.4);

    Array<GDEReference*> refs;
    base->GetReferences(refs);
    ASSERT_EQ(refs.Size(), 1);
    EXPECT_TRUE(refs[0]->GetType() == eGDERelationshipTypeImplementation);
    ASSERT_EQ(refs[0]->NumberOfPathURIs(), 1);
    Handle ext;
    ASSERT_TRUE(refs[0]->ResolvePathURI(0, ext, nullptr).Ok());
    auto* external = static_cast<ExternalReference*>(ext.GetObject());
    EXPECT_EQ(str(external->GetFormat()), "JT");
    EXPECT_EQ(str(external->GetLocation()), "parts/base.jt");
    EXPECT_EQ(external->GetLine(), 20);
    Array<ApplicationRef*> appRefs;
    external->GetApplicationRefs(appRefs);
    ASSERT_EQ(appRefs.Size(), 1);
    EXPECT_EQ(str(appRefs[0]->GetApplication()), "JT_property");
    EXPECT_EQ(str(appRefs[0]->GetLabel()), "parts/base.jt");

    // The attribute "#j1 #fix" holds two entries. They name elements that sit beside the view in
    // the document rather than inside it.
    ASSERT_EQ(rv->NumberOfGdeInstanceURIs(), 2);
    Handle j1;
    ASSERT_TRUE(rv->ResolveGdeInstanceURI(0, j1, nullptr).Ok());
    auto* ci = static_cast<ConstraintInstance*>(j1.GetObject());
    ASSERT_TRUE(ci->Is(telmurClassConstraintInstance));
    Handle jointHandle;
    ASSERT_TRUE(ci->ResolveInstancedURI(jointHandle, nullptr).Ok());
    auto* joint = static_cast<Constraint*>(jointHandle.GetObject());
    EXPECT_TRUE(joint->GetType() == eConstraintEnumJoint);
    ASSERT_NE(joint->GetJointData(), nullptr);
    EXPECT_TRUE(joint->GetJointData()->GetType() == eJointEnumRevolute);

    PropertyGroup* group = ci->GetPropertyGroup();
    ASSERT_NE(group, nullptr);
    Array<Property*> properties;
    group->GetProperties(properties);
    ASSERT_EQ(properties.Size(), 1);
    ASSERT_TRUE(properties[0]->Is(telmurClassJointLimits));
    auto* limits = static_cast<JointLimits*>(properties[0]);
    EXPECT_TRUE(limits->GetDegreeOfFreedom() == eDegreeOfFreedomEnumRz);
    RangeWithUnit* range = limits->GetRangeWithUnit();
    ASSERT_NE(range, nullptr);
    EXPECT_EQ(range->GetLowerLimit(), -3.14);
    EXPECT_EQ(range->GetUpperLimit(), 3.14);
    EXPECT_EQ(str(range->GetUnit()), "rad");

    Array<ConstraintTargetRef*> targets;
    ci->GetConstraintTargetRefs(targets);
    ASSERT_EQ(targets.Size(), 2);
    Handle parent;
    ASSERT_TRUE(targets[0]->ResolveTargetURI(parent, nullptr).Ok());
    // Compares addresses: resolving a URI gives the very object that the child list of the
    // occurrence returned, not a copy of it.
    EXPECT_EQ(parent.GetObject(), markers[1]);
    // ConstraintTargetRef descends from GDEReference, so leaving these elements out is a rule of
    // ConstraintInstance and doesn't follow from the class tree.
    Array<GDEReference*> ciRefs;
    ci->GetReferences(ciRefs);
    EXPECT_EQ(ciRefs.Size(), 0); // its target references are not also references
}

TEST(SdkObjects, ChildListsKeepDocumentOrderAndTheirOwnClasses) {
    // The children of the instance are deliberately mixed, with ApplicationRef, Attribute and
    // Marker elements taking turns. Each getter has to pick out its own class and still keep the
    // order in which the elements were written.
    LoadedText loaded(document(R"(
<MechanismInstance id="mi" name="inst" subType="robot">
  <ApplicationRef application="A" label="x"/>
  <Attribute id="a1"/>
  <UserData id="u1" name="data"><UserValue title="t" value="v"/><UserValue/></UserData>
  <Marker id="mk1" type="toolFrame"/>
  <ApplicationRef application="A" label="y"/>
  <Attribute id="a2"/>
  <Marker id="mk2" type="locator"/>
  <PropertyGroup id="pg"><Property id="p1"/><JointLimits id="jl"/></PropertyGroup>
  <GDEReference id="g1" type="connection"><LocatorRef id="loc"/></GDEReference>
  <ConstraintTargetRef id="t1"/>
</MechanismInstance>
<ConstraintInstance id="ci">
  <DriverData id="dd">
    <DriverComponent id="dc1" type="motor" degreeOfFreedom="x" velocity="0" acceleration="-2.5"/>
    <DriverComponent id="dc2" type="harmonic"/>
  </DriverData>
  <GDEReference id="g2"/>
  <ConstraintTargetRef id="t2" targetRef="#mk1"/>
</ConstraintInstance>)"));
    ASSERT_TRUE(loaded.result.Ok());
    EXPECT_EQ(loaded.result.NumberOfErrors(), 0);
    Array<AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    // Two entries for the two elements at the top level. Their nested markers, groups and
    // references descend from AttribOwner as well but are reached through their parents.
    ASSERT_EQ(owners.Size(), 2);
    auto* mi = static_cast<MechanismInstance*>(owners[0]);
    EXPECT_EQ(str(mi->GetName()), "inst");
    EXPECT_EQ(str(mi->GetSubType()), "robot");

    Array<ApplicationRef*> appRefs;
    mi->GetApplicationRefs(appRefs);
    ASSERT_EQ(appRefs.Size(), 2);
    EXPECT_EQ(str(appRefs[1]->GetLabel()), "y");

    Array<Attribute*> attributes;
    mi->GetAttributes(attributes);
    // UserData descends from Attribute, so "u1" appears in this list, between "a1" and "a2" where
    // it was written.
    ASSERT_EQ(attributes.Size(), 3);
    EXPECT_EQ(str(attributes[1]->GetId()), "u1");
    ASSERT_TRUE(attributes[1]->Is(telmurClassUserData));
    Array<UserValue*> values;
    static_cast<UserData*>(attributes[1])->GetUserValues(values);
    ASSERT_EQ(values.Size(), 2);
    EXPECT_EQ(str(values[0]->GetTitle()), "t");
    EXPECT_EQ(str(values[0]->GetValue()), "v");
    // The second UserValue has no attributes. That still makes it an entry of the list, with a
    // missing title and a value without text.
    EXPECT_FALSE(values[1]->HasTitle());
    EXPECT_FALSE(values[1]->GetValue().HasText());

    Array<Marker*> markers;
    mi->GetMarkers(markers);
    ASSERT_EQ(markers.Size(), 2);
    EXPECT_TRUE(markers[0]->GetType() == eMarkerEnumToolFrame);
    EXPECT_TRUE(markers[1]->GetType() == eMarkerEnumLocator);

    Array<Property*> properties;
    mi->GetPropertyGroup()->GetProperties(properties);
    ASSERT_EQ(properties.Size(), 2);
    EXPECT_TRUE(properties[1]->Is(telmurClassJointLimits));
    // A JointLimits without a RangeWithUnit child gives null, and one without the degreeOfFreedom
    // attribute must not be taken for the x axis.
    EXPECT_EQ(static_cast<JointLimits*>(properties[1])->GetRangeWithUnit(), nullptr);
    EXPECT_FALSE(static_cast<JointLimits*>(properties[1])->GetDegreeOfFreedom() ==
                 eDegreeOfFreedomEnumX);

    // A usage's references include its target references.
    Array<GDEReference*> refs;
    mi->GetReferences(refs);
    ASSERT_EQ(refs.Size(), 2);
    EXPECT_TRUE(refs[0]->GetType() == eGDERelationshipTypeConnection);
    ASSERT_NE(refs[0]->GetEntityRef(), nullptr);
    // The getter is typed for the base EntityRef but returns the LocatorRef that was written, with
    // its own class intact.
    EXPECT_TRUE(refs[0]->GetEntityRef()->Is(telmurClassLocatorRef));
    EXPECT_TRUE(refs[1]->Is(telmurClassConstraintTargetRef));
    // "t1" has neither a targetRef attribute nor an entity child, and it is listed all the same:
    // what counts is the element, not whether it refers to something.
    EXPECT_FALSE(refs[1]->HasTargetURI());
    EXPECT_EQ(refs[1]->GetEntityRef(), nullptr);

    auto* ci = static_cast<ConstraintInstance*>(owners[1]);
    EXPECT_EQ(ci->GetPropertyGroup(), nullptr);
    DriverData* dd = ci->GetDriverData();
    ASSERT_NE(dd, nullptr);
    Array<DriverComponent*> components;
    dd->GetDriverComponents(components);
    ASSERT_EQ(components.Size(), 2);
    EXPECT_TRUE(components[0]->GetType() == eDriverEnumMotor);
    EXPECT_TRUE(components[0]->GetDegreeOfFreedom() == eDegreeOfFreedomEnumX);
    // A written 0 and a missing attribute both read as a number, so HasVelocity is what tells them
    // apart: true here for velocity="0", false for the second component, which has no such
    // attribute.
    EXPECT_TRUE(components[0]->HasVelocity());
    EXPECT_EQ(components[0]->GetVelocity(), 0.0);
    EXPECT_EQ(components[0]->GetAcceleration(), -2.5);
    EXPECT_TRUE(components[1]->GetType() == eDriverEnumHarmonic);
    EXPECT_FALSE(components[1]->HasVelocity());
    EXPECT_FALSE(components[1]->HasAcceleration());

    Array<GDEReference*> ciRefs;
    ci->GetReferences(ciRefs);
    // Unlike the MechanismInstance above, which lists "t1" among its references, a
    // ConstraintInstance keeps "t2" in a list of its own and returns "g2" alone here.
    ASSERT_EQ(ciRefs.Size(), 1);
    EXPECT_EQ(str(ciRefs[0]->GetId()), "g2");
    Array<ConstraintTargetRef*> targets;
    ci->GetConstraintTargetRefs(targets);
    ASSERT_EQ(targets.Size(), 1);
    Handle target;
    ASSERT_TRUE(targets[0]->ResolveTargetURI(target, nullptr).Ok());
    // The reference crosses from one top-level element into the children of another, and "#mk1"
    // leads to the same object that GetMarkers returned.
    EXPECT_EQ(target.GetObject(), markers[0]);
}

namespace {

// One masterRef as it is written in the document, and what the getters of the revision must say
// about it.
struct UriCase {
    const char* attribute; // the masterRef of a revision
    // The expected HasMasterURI: 1 as soon as the attribute is written, even if it is blank.
    int has;
    // In this table 0 means resolved or nothing to resolve, 10 that the document has no element of
    // that name, and 11 that the URI doesn't point into this document.
    int code;             // of ResolveMasterURI
    const char* targetId; // null for an empty handle
    const char* message;
};

// A missing or blank URI is no error and leaves the handle empty. White space around a URI is
// ignored. A lone "#" has the form of a reference into the document but names nothing, so it gets
// 10, while "s" lacks the "#" and gets 11.
const UriCase kUris[] = {
    {nullptr, 0, 0, nullptr, ""},
    {"masterRef=\"\"", 1, 0, nullptr, ""},
    {"masterRef=\"  \"", 1, 0, nullptr, ""},
    {"masterRef=\"#s\"", 1, 0, "s", ""},
    {"masterRef=\" #s \"", 1, 0, "s", ""},
    {"masterRef=\"#missing\"", 1, 10, nullptr, "URI '#missing' names no element of the document"},
    {"masterRef=\"#\"", 1, 10, nullptr, "URI '#' names no element of the document"},
    {"masterRef=\"other.xml#s\"", 1, 11, nullptr,
     "URI 'other.xml#s' is not a reference into this document"},
    {"masterRef=\"s\"", 1, 11, nullptr, "URI 's' is not a reference into this document"},
};

} // namespace

TEST(SdkUris, SingleUrisResolveToTheirElementOrSayWhyNot) {
    for (const UriCase& c : kUris) {
        LoadedText loaded(
            document(std::string("<Structure id=\"s\"/><StructureRevision id=\"r\" ") +
                     (c.attribute ? c.attribute : "") + "/>"));
        Array<StructureRevision*> revisions;
        loaded.document()->GetStructureRevisions(revisions);
        ASSERT_EQ(revisions.Size(), 1);
        const StructureRevision* r = revisions[0];
        SCOPED_TRACE(c.attribute ? c.attribute : "no attribute");
        EXPECT_EQ(r->HasMasterURI(), c.has);
        // The handle starts out filled so that the null checks below mean something: a resolve
        // that left the handle alone on failure would still show the revision here. The cast is
        // needed because the revision is held as a pointer to const.
        Handle target(const_cast<StructureRevision*>(r), nullptr); // overwritten by the resolve
        telmur_api::Result result = r->ResolveMasterURI(target, nullptr);
        EXPECT_EQ(result.GetCode(), c.code);
        // A successful resolve carries no message at all, which differs from an empty one, so the
        // empty strings in the table are not compared.
        EXPECT_EQ(str(result.GetMessage()), c.code ? c.message : "<none>");
        if (c.code) { // about the element whose attribute holds the URI
            EXPECT_EQ(result.GetError(0)->GetLine(), 3);
            EXPECT_EQ(str(result.GetError(0)->GetElement()), "r");
        }
        if (c.targetId) {
            ASSERT_NE(target.GetObject(), nullptr);
            EXPECT_EQ(str(target->GetId()), c.targetId);
        } else {
            EXPECT_EQ(target.GetObject(), nullptr);
        }
    }
}

TEST(SdkUris, ListsSplitOnWhiteSpaceAndResolveByIndex) {
    LoadedText loaded(document(R"(
<Instance id="i1"/><Instance id="i2"/><Marker id="mk"/>
<StructureRevisionView id="v" instanceRefs=" #i1
	#nothing  #i2 x.xml#i1" gdeInstanceRefs="   ">
  <Occurrence id="o" instanceRefs="#i2 #mk"/>
</StructureRevisionView>
<GDEReference id="g" pathRefs="" occurrenceRef="#o" targetRef="#mk"/>)"));
    Array<AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    ASSERT_EQ(owners.Size(), 5);
    auto* view = static_cast<StructureRevisionView*>(owners[3]);
    // Blanks, a line break and a tab all separate entries, and runs of them add no empty ones:
    // "#i1", "#nothing", "#i2" and "x.xml#i1" make four. Entries that lead nowhere are counted
    // too, so an index keeps its place in the attribute.
    ASSERT_EQ(view->NumberOfInstanceRefs(), 4);
    // This getter returns the object itself and has no result to explain a failure. An unknown id,
    // a URI into another document and an index below 0 or past the end all come back as null.
    EXPECT_EQ(view->ResolveInstanceRef(0, nullptr), owners[0]);
    EXPECT_EQ(view->ResolveInstanceRef(1, nullptr), nullptr);
    EXPECT_EQ(view->ResolveInstanceRef(2, nullptr), owners[1]);
    EXPECT_EQ(view->ResolveInstanceRef(3, nullptr), nullptr);
    EXPECT_EQ(view->ResolveInstanceRef(4, nullptr), nullptr);
    EXPECT_EQ(view->ResolveInstanceRef(-1, nullptr), nullptr);
    // A list of nothing but blanks has no entries. A single URI attribute is treated differently:
    // a blank masterRef still counts as present.
    EXPECT_EQ(view->NumberOfGdeInstanceURIs(), 0);
    EXPECT_FALSE(view->HasRevisionURI());

    Array<Occurrence*> occurrences;
    view->GetOccurrences(occurrences);
    ASSERT_EQ(occurrences.Size(), 1);
    ASSERT_EQ(occurrences[0]->NumberOfInstanceURIs(), 2);
    Handle target;
    ASSERT_TRUE(occurrences[0]->ResolveInstanceURI(1, target, nullptr).Ok());
    EXPECT_EQ(target.GetObject(), owners[2]); // any element: the caller checks the class
    // Asking with an index that is out of range is an error of its own, code 9. The message
    // repeats the index as it was passed, counting from 0, so "Entry 2" is the third entry of a
    // list with two. The handle still holds the marker from the resolve before, so the null check
    // at the end shows that the failure emptied it.
    telmur_api::Result outside = occurrences[0]->ResolveInstanceURI(2, target, nullptr);
    EXPECT_EQ(outside.GetCode(), 9);
    EXPECT_EQ(str(outside.GetMessage()),
              "Entry 2 of 'instanceRefs' of <Occurrence> at line 7 does not exist (2 entries)");
    EXPECT_EQ(outside.GetError(0)->GetLine(), 7);
    EXPECT_EQ(str(outside.GetError(0)->GetElement()), "o");
    EXPECT_EQ(target.GetObject(), nullptr);

    auto* reference = static_cast<GDEReference*>(owners[4]);
    EXPECT_EQ(reference->NumberOfPathURIs(), 0);
    EXPECT_TRUE(reference->HasOccurrenceURI());
    ASSERT_TRUE(reference->ResolveOccurrenceURI(target, nullptr).Ok());
    EXPECT_EQ(target.GetObject(), occurrences[0]);
    ASSERT_TRUE(reference->ResolveTargetURI(target, nullptr).Ok());
    EXPECT_EQ(target.GetObject(), owners[2]);
    EXPECT_FALSE(reference->GetType() == eGDERelationshipTypeImplementation); // no type
}

// Resolving is settled for all of a document's URIs at its first resolve, in
// batches: every reference of a document larger than a batch, in single and
// list attributes, finds its own element, the first of a duplicate id, or
// nothing, whichever thread asks first.
TEST(SdkUris, EveryReferenceOfALargeDocumentFindsItsElement) {
    // Indexes below are taken modulo this count. It has no factor in common with 37, so i * 37 %
    // 700 reaches each marker exactly once, in scattered order: g1 refers to m37 and g20 to m40,
    // as 740 - 700 = 40.
    constexpr int kMarkers = 700;
    std::string body;
    for (int i = 0; i < kMarkers; ++i)
        body += "<Marker id=\"m" + std::to_string(i) + "\"/>\n";
    // Also takes a place of its own among the owners: indexes 0 to 699 are the markers, 700 is
    // this duplicate, and the references start at 701. Hence the + 1 in the size check and in the
    // index used by checkAll.
    body += "<Marker id=\"m5\"/>\n"; // a duplicate: references go to the first
    for (int i = 0; i < kMarkers; ++i)
        body += "<GDEReference id=\"g" + std::to_string(i) + "\" targetRef=\" #m" +
                std::to_string(i * 37 % kMarkers) + " \" pathRefs=\"#m" + std::to_string(i) +
                " #none" + std::to_string(i) + " #m" + std::to_string((i + 1) % kMarkers) +
                "\"/>\n";
    LoadedText loaded(document(body));
    Array<AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    ASSERT_EQ(owners.Size(), 2 * kMarkers + 1);
    auto marker = [&](int i) { return static_cast<Object*>(owners[i]); };
    // Names the references that resolve wrongly (the first few of them).
    auto checkAll = [&](int from, int step, std::string& failures) {
        for (int n = 0; n < kMarkers && failures.size() < 100; ++n) {
            // Adding kMarkers keeps the left side of % from going negative when step is -1, since
            // a negative remainder would give an invalid index.
            const int i = (from + n * step + kMarkers) % kMarkers;
            auto* reference = static_cast<GDEReference*>(owners[kMarkers + 1 + i]);
            Handle target;
            if (!reference->ResolveTargetURI(target, nullptr).Ok() ||
                target.GetObject() != marker(i * 37 % kMarkers))
                failures += " targetRef of g" + std::to_string(i);
            if (!reference->ResolvePathURI(0, target, nullptr).Ok() ||
                target.GetObject() != marker(i))
                failures += " path 0 of g" + std::to_string(i);
            // The handle still holds the marker from path 0, so the null check also proves that a
            // failed resolve clears it. The message must name this reference's own "#none" entry,
            // which would show up a mix-up between references.
            const telmur_api::Result none = reference->ResolvePathURI(1, target, nullptr);
            if (none.GetCode() != 10 || target.GetObject() != nullptr ||
                str(none.GetMessage()) !=
                    "URI '#none" + std::to_string(i) + "' names no element of the document")
                failures += " path 1 of g" + std::to_string(i);
            if (!reference->ResolvePathURI(2, target, nullptr).Ok() ||
                target.GetObject() != marker((i + 1) % kMarkers))
                failures += " path 2 of g" + std::to_string(i);
        }
    };
    // Two threads start at once, from both ends.
    std::string forward, backward;
    // No URI has been resolved up to this point, so the first resolve of the document happens
    // while both threads are running. A resolve added further up would take that case out of the
    // test.
    std::thread other([&] { checkAll(0, 1, forward); });
    checkAll(kMarkers - 1, -1, backward);
    // The join has to come before forward is read, because the other thread writes to it until it
    // ends.
    other.join();
    EXPECT_EQ(forward, "");
    EXPECT_EQ(backward, "");
    EXPECT_EQ(loaded.message(6), "Duplicate id 'm5' at line " + std::to_string(kMarkers + 3) +
                                     "; references resolve to the first, at line 8");
}

namespace {

// One velocity attribute and how it must be read. The value counts only if valid is true.
struct NumberCase {
    const char* text;
    bool valid;
    double value;
};

// Accepted are a sign, an exponent, a point with digits on just one side, leading zeros and white
// space around the number. Rejected are names such as INF, hexadecimal, a decimal comma, anything
// left over after the number, and 1e999, which a double can't hold. The 0 expected for "-0"
// matches because negative and positive zero compare equal.
const NumberCase kNumbers[] = {
    {"1", true, 1},      {"-0.5", true, -0.5}, {"+2.5e-3", true, 2.5e-3}, {".5", true, 0.5},
    {"3.", true, 3},     {" \t7\n", true, 7},  {"1E3", true, 1000},       {"-0", true, 0},
    {"00012", true, 12}, {"INF", false, 0},    {"inf", false, 0},         {"NaN", false, 0},
    {"1,5", false, 0},   {"", false, 0},       {"  ", false, 0},          {".", false, 0},
    {"1e", false, 0},    {"e3", false, 0},     {"+-1", false, 0},         {"0x10", false, 0},
    {"1 2", false, 0},   {"1e999", false, 0},  {"--1", false, 0},         {"1.5.2", false, 0},
};

} // namespace

TEST(SdkNumbers, OnlyPlainDecimalNumbersAreRead) {
    std::string body;
    for (const NumberCase& c : kNumbers)
        body += std::string("<DriverComponent velocity=\"") + c.text + "\"/>\n";
    LoadedText loaded(document(body));
    ASSERT_TRUE(loaded.result.Ok());
    Array<AttribOwner*> owners;
    loaded.document()->GetAttribOwners(owners);
    ASSERT_EQ(owners.Size(), static_cast<int>(std::size(kNumbers)));
    int invalid = 0;
    for (std::size_t i = 0; i < std::size(kNumbers); ++i) {
        const NumberCase& c = kNumbers[i];
        auto* component = static_cast<DriverComponent*>(owners[static_cast<int>(i)]);
        EXPECT_EQ(component->HasVelocity() != 0, c.valid) << "'" << c.text << "'";
        // Text that can't be read gives 0.0, the same as a real zero, so a caller has to ask
        // HasVelocity first.
        EXPECT_EQ(component->GetVelocity(), c.valid ? c.value : 0.0) << c.text;
        invalid += !c.valid;
    }
    // One message for each invalid row, 15 in total, while the load as a whole remains Ok. The
    // empty and the blank attribute are among them.
    EXPECT_EQ(loaded.result.NumberOfErrors(), invalid);
    EXPECT_EQ(
        loaded.message(5).rfind("Attribute 'velocity' of <DriverComponent> at line 13: 'INF'", 0),
        0u);
}

TEST(SdkNumbers, TransformContentIsANumberOrAListOfNumbers) {
    std::vector<Transform*> transforms;
    // Transforms at the top level are in none of the document's lists, so the header's references
    // are the way to reach them, and the order of its URIs sets the indexes used below. "odd" is
    // not referenced, since only its load message is of interest.
    LoadedText again(document(R"(<DocumentHeader id="h" traverseRootRefs="#one #list #empty #bad"/>
<Transform id="one" type="scale"> 2.5 </Transform>
<Transform id="list">1 2
  3<!-- split -->4 <![CDATA[5]]></Transform>
<Transform id="empty" type="rotate"/>
<Transform id="bad" type="general3">1 2 x</Transform>
<Transform id="odd" type="shear"/>)"));
    Array<DocumentHeader*> headers;
    again.document()->GetHeaders(headers);
    ASSERT_EQ(headers.Size(), 1);
    for (int i = 0; i < 4; ++i) {
        Handle h;
        ASSERT_TRUE(headers[0]->ResolveTraverseRootURI(i, h, nullptr).Ok());
        transforms.push_back(static_cast<Transform*>(h.GetObject()));
    }
    double value = 0;
    // The type of the argument selects the reading: a double asks for exactly one number, an array
    // for a list of any length.
    EXPECT_TRUE(transforms[0]->GetContent(value).Ok());
    EXPECT_EQ(value, 2.5);
    EXPECT_TRUE(transforms[0]->GetType() == eTransformationTypeScale);

    Array<double> values;
    EXPECT_TRUE(transforms[1]->GetContent(values).Ok());
    // A comment is no content: the text around it joins up.
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()),
              (std::vector<double>{1, 2, 34, 5}));
    EXPECT_TRUE(transforms[1]->GetType() == eTransformationTypeGeneral4); // no type
    // The same content that reads well as a list is an error when a single number is asked for.
    // The error belongs to the line of the start tag, 5, though the text runs on to the next line.
    telmur_api::Result notOne = transforms[1]->GetContent(value);
    EXPECT_EQ(notOne.GetCode(), 12);
    EXPECT_EQ(str(notOne.GetMessage()).rfind("Content of <Transform> at line 5 is not a number", 0),
              0u);
    EXPECT_EQ(notOne.GetError(0)->GetLine(), 5);
    EXPECT_EQ(str(notOne.GetError(0)->GetElement()), "list");

    Array<double> none;
    // An empty element is a valid list with no entries, but it is not a number, so the single
    // reading of it fails.
    EXPECT_TRUE(transforms[2]->GetContent(none).Ok());
    EXPECT_EQ(none.Size(), 0);
    EXPECT_EQ(transforms[2]->GetContent(value).GetCode(), 12);

    Array<double> partial;
    telmur_api::Result bad = transforms[3]->GetContent(partial);
    EXPECT_EQ(bad.GetCode(), 12);
    EXPECT_EQ(bad.GetError(0)->GetSeverity(), telmur_api::eError);
    // Entries of the content are counted from 1 here: in "1 2 x" the third one is "x". The message
    // for a URI index outside its list counts from 0 instead.
    EXPECT_EQ(str(bad.GetMessage()),
              "Content of <Transform> at line 8 is not a list of numbers: entry 3 is 'x'");
    EXPECT_EQ(bad.GetError(0)->GetLine(), 8);
    EXPECT_EQ(str(bad.GetError(0)->GetElement()), "bad");
    EXPECT_EQ(partial.Size(), 0); // nothing is appended from bad content

    // An unknown literal is "unknown", not the default of a missing type.
    EXPECT_EQ(again.message(5),
              "Attribute 'type' of <Transform> at line 9: 'shear' is not a transformation type");
}

TEST(SdkNumbers, TextAroundAChildIsTheParentsAndTheChildKeepsItsOwn) {
    LoadedText loaded(document(R"(<DocumentHeader id="h" traverseRootRefs="#m"/>
<Marker id="m">9 <Transform id="t">7 <!-- c --> 6</Transform> 8<Transform id="u">5</Transform></Marker>)"));
    Array<DocumentHeader*> headers;
    loaded.document()->GetHeaders(headers);
    ASSERT_EQ(headers.Size(), 1);
    Handle h;
    ASSERT_TRUE(headers[0]->ResolveTraverseRootURI(0, h, nullptr).Ok());
    auto* marker = static_cast<Marker*>(h.GetObject());
    ASSERT_NE(marker, nullptr);
    Array<double> own;
    EXPECT_TRUE(marker->GetContent(own).Ok());
    // The marker's text is "9 " before the first child and " 8" after it. The numbers inside the
    // two transforms must not leak into it.
    EXPECT_EQ(std::vector<double>(own.begin(), own.end()), (std::vector<double>{9, 8}));
    ASSERT_NE(marker->GetTransform(), nullptr);
    Array<double> child;
    // Of the two transforms the getter returns the first, "t". Its comment has blanks on both
    // sides, so 7 and 6 stay separate numbers; without the blanks they would join into one.
    EXPECT_TRUE(marker->GetTransform()->GetContent(child).Ok());
    EXPECT_EQ(std::vector<double>(child.begin(), child.end()), (std::vector<double>{7, 6}));
}

namespace {

// Loads one element per literal (and one unknown literal) and compares what
// getType gives with every constant of the enumeration.
template <typename E, typename Getter>
void checkLiterals(const char* element, const char* attribute,
                   const std::vector<Literal<E>>& literals, Getter getType, E missing = E()) {
    // A fragment: one root per literal, then an unknown literal, then none.
    std::string body;
    // Roots 0 to n - 1 take the literals in order. Root n gets the unknown literal and root n + 1
    // has no attribute, so the loop below can tell the three kinds apart by index.
    for (const Literal<E>& l : literals)
        body += std::string("<") + element + " " + attribute + "=\"" + l.text + "\"/>\n";
    body += std::string("<") + element + " " + attribute + "=\"noSuchLiteral\"/>\n";
    body += std::string("<") + element + "/>\n";
    LoadedText fragment(body);
    const std::size_t n = literals.size();
    // A failed assertion leaves this function only, so the test goes on with the next enumeration.
    ASSERT_EQ(fragment.roots.Size(), static_cast<int>(n) + 2) << element;
    for (std::size_t i = 0; i < n + 2; ++i) {
        E value = getType(*fragment.root(static_cast<int>(i)));
        // An unknown literal must give the default-constructed value, and a missing attribute
        // gives the value passed as missing. The two are the same unless the caller names a
        // default of its own.
        E expected = i < n ? literals[i].constant : i == n ? E() : missing;
        EXPECT_TRUE(value == expected) << element << " root " << i;
        // Checks the value against each constant of the table and not just the expected one, so a
        // comparison that holds too often is noticed too. Since expected is compared in the same
        // way, two literals that share a constant would not fail here.
        for (std::size_t j = 0; j < n; ++j)
            EXPECT_EQ(value == literals[j].constant, expected == literals[j].constant)
                << element << " root " << i << " vs " << literals[j].text;
    }
    // The single message is for the unknown literal. Leaving the attribute out is allowed and
    // reports nothing.
    EXPECT_EQ(fragment.result.NumberOfErrors(), 1);
    EXPECT_NE(fragment.message(5).find("'noSuchLiteral' is not a"), std::string::npos);
}

} // namespace

TEST(SdkEnumerations, EveryLiteralGivesItsConstantAndOthersGiveUnknown) {
    // The getters differ in name and class, so each call passes a lambda that casts the root and
    // reads it. The cast is unchecked: the class in the lambda has to be the one that the element
    // name in the first argument loads.
    checkLiterals<eJointEnum>("JointData", "type", telmur_test::kJointTypeLiterals,
                              [](Object& o) { return static_cast<JointData&>(o).GetType(); });
    checkLiterals<eDegreeOfFreedomEnum>(
        "JointLimits", "degreeOfFreedom", telmur_test::kDegreeOfFreedomLiterals,
        [](Object& o) { return static_cast<JointLimits&>(o).GetDegreeOfFreedom(); });
    // The same literals as for JointLimits, since both classes have a degreeOfFreedom attribute
    // and each has its own getter to check.
    checkLiterals<eDegreeOfFreedomEnum>(
        "DriverComponent", "degreeOfFreedom", telmur_test::kDegreeOfFreedomLiterals,
        [](Object& o) { return static_cast<DriverComponent&>(o).GetDegreeOfFreedom(); });
    checkLiterals<eDriverEnum>(
        "DriverComponent", "type", telmur_test::kDriverTypeLiterals,
        [](Object& o) { return static_cast<DriverComponent&>(o).GetType(); });
    checkLiterals<eMarkerEnum>("Marker", "type", telmur_test::kMarkerTypeLiterals,
                               [](Object& o) { return static_cast<Marker&>(o).GetType(); });
    checkLiterals<eGDERelationshipType>(
        "GDEReference", "type", telmur_test::kRelationshipTypeLiterals,
        [](Object& o) { return static_cast<GDEReference&>(o).GetType(); });
    checkLiterals<eConstraintEnum>("Constraint", "type", telmur_test::kConstraintTypeLiterals,
                                   [](Object& o) { return static_cast<Constraint&>(o).GetType(); });
    // The one call here with a default of its own: a Transform without a type is a general4, while
    // one with an unknown type is not.
    checkLiterals<eTransformationType>(
        "Transform", "type", telmur_test::kSdkTransformationTypeLiterals,
        [](Object& o) { return static_cast<Transform&>(o).GetType(); },
        eTransformationTypeGeneral4);
}
