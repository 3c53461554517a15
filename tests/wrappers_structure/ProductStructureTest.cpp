// Product-structure wrappers: JSON layouts, reference states and diagnostics, resolution passes,
// factory dispatch and ownership.
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <gtest/gtest.h>

#include <string>

using telmur_test::canonical;
using telmur_test::jsonText;
using telmur_test::kTypeMismatch;
using telmur_test::messagesWithCode;
using telmur_test::OwnedWrapper;
using telmur_test::WrappedDocument;

namespace {

// Covers each kind of reference in one document. In the JSON a settled reference is written as the
// id of its target, and one settled as absent inside a list as "-", which keeps the positions of
// its neighbours.
TEST(ProductStructureJson, WritesAWholeStructureWithResolvedReferences) {
    WrappedDocument loaded(R"(
        <DocumentHeader id="h" traverseRootRefs="#view #nothing"/>
        <Structure id="s" name="Cell" subType="assembly"/>
        <StructureRevision id="rev" name="Cell" revision="B" masterRef="#s"/>
        <StructureRevisionView id="view" revisionRef="#rev" instanceRefs="#inst #missing"
                               gdeInstanceRefs="#gi">
          <Occurrence id="o1" name="Base" partRef="#s" instancedRef="#inst"
                      instanceRefs="#inst">
            <PropertyGroup id="pg"/>
            <GDEReference id="g1" type="connection"/>
          </Occurrence>
          <Occurrence id="o2"/>
        </StructureRevisionView>
        <Instance id="inst" partRef="#s"/>
        <GDEInstance id="gi"/>
        <ViewControl id="vc" name="Front"/>)");
    ASSERT_TRUE(loaded.isDocument());
    telmur_api::Result result;
    loaded.wrapAll(&result);

    // Children the view owns are written in full under their ids, while references give just the
    // id of their target, so a shared element such as inst is not repeated. The property group is
    // a single child and stands without an id. The relationship type is written as a number, 5 for
    // "connection".
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("view")), canonical(R"({
        "ClassType": "StructureRevisionView",
        "Occurrences": {
          "o1": {"ClassType": "Occurrence", "Name": "Base",
                 "References": {"g1": {"ClassType": "GDEReference", "RelationshipType": 5}},
                 "PropertyGroup": {"ClassType": "PropertyGroup"},
                 "InstancedPart": "s", "InstancedRef": "inst", "Instances": ["inst"]},
          "o2": {"ClassType": "Occurrence"}},
        "RevisionRef": "rev",
        "RequiredInstances": ["inst", "-"],
        "GDEInstances": ["gi"]})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("s")),
              canonical(R"({"ClassType": "Structure", "Name": "Cell", "SubType": "assembly"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("rev")), canonical(R"({
        "ClassType": "StructureRevision", "Name": "Cell", "Revision": "B", "MasterRef": "s"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("inst")),
              canonical(R"({"ClassType": "Instance", "InstancedPart": "s"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("gi")),
              canonical(R"({"ClassType": "GDEInstance"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("vc")),
              canonical(R"({"ClassType": "ViewControl", "Name": "Front"})"));
    // The traverse root that names nothing is absent, with the SDK's own error.
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("h")),
              canonical(R"({"ClassType": "DocumentHeader", "TraverseRoots": ["view", "-"]})"));
    EXPECT_EQ(messagesWithCode(result, 10),
              std::vector<std::string>{"URI '#nothing' names no element of the document"});
    // No class mismatch is reported, because the references that find an element find one of the
    // expected class.
    EXPECT_TRUE(messagesWithCode(result, 517).empty());

    // The accessors give the wrappers the JSON names.
    auto* view = loaded.find<TELMURWrapper_StructureRevisionView>("view");
    auto* rev = loaded.find<TELMURWrapper_StructureRevision>("rev");
    ASSERT_TRUE(view->hasOccurrences());
    EXPECT_EQ(view->getResolvedRevision(), rev);
    EXPECT_EQ(rev->getResolvedMaster(), loaded.find<TELMURWrapper_Structure>("s"));
    const TELMURWrapper_Occurrence* o1 = view->getOccurrences()[0];
    // Both targets are looked up as Managed, the class that a structure and an instance have in
    // common here.
    EXPECT_EQ(o1->getResolvedPart(), loaded.find<TELMURWrapper_Managed>("s"));
    EXPECT_EQ(o1->getResolvedInstancedRef(), loaded.find<TELMURWrapper_Managed>("inst"));
    EXPECT_NE(o1->getPropertyGroup(), nullptr);
    // A missing property group is a null pointer, not an empty wrapper, so callers must check
    // before use.
    EXPECT_EQ(view->getOccurrences()[1]->getPropertyGroup(), nullptr);
    // Resolved means that nothing is pending, not that every target was found: view and h each
    // hold a "-" entry and still answer true.
    for (const char* id : {"view", "rev", "inst", "h"})
        EXPECT_TRUE(loaded.find<TELMURWrapper_IdObject>(id)->areReferencesResolved()) << id;
}

// One structure revision whose master attribute varies.
struct MasterCase {
    // Becomes part of the test name, so it must be unique among the cases and consist of letters,
    // digits and underscores.
    const char* name;
    // Pasted unchanged into the start tag, so it has to contain the attribute name and its quotes.
    // An empty string leaves the attribute out.
    const char* masterAttribute;
    const char* expectedJson;
    int expectedCode; // 0: nothing reported
    // Not looked at when expectedCode is 0.
    const char* expectedMessage;
};

class RevisionMaster : public ::testing::TestWithParam<MasterCase> {};

// Whatever the attribute says, the reference must end up settled after wrapAll: either on the
// structure or as absent, with a message when the attribute named something unusable.
TEST_P(RevisionMaster, SettlesTheMasterAndReports) {
    const MasterCase& c = GetParam();
    // The structure is the valid target, the view an existing element of the wrong class. The
    // explicit std::string is needed because two character pointers cannot be joined with +.
    WrappedDocument loaded(std::string(R"(<Structure id="s"/><StructureRevisionView id="view"/>
                                 <StructureRevision id="r" )") +
                           c.masterAttribute + "/>");
    telmur_api::Result result;
    loaded.wrapAll(&result);
    auto* revision = loaded.find<TELMURWrapper_StructureRevision>("r");
    ASSERT_NE(revision, nullptr);
    EXPECT_EQ(jsonText(*revision), canonical(c.expectedJson));
    // Holds for the failing cases too. A reference left pending would be tried again by later
    // passes.
    EXPECT_TRUE(revision->areReferencesResolved());
    if (c.expectedCode == 0) {
        // A silent case must leave the result without errors of any code, which is stricter than
        // checking for one code.
        EXPECT_EQ(result.NumberOfErrors(), 0);
    } else {
        // Other messages may be present. The first one with the expected code has to match in
        // full.
        const auto messages = messagesWithCode(result, c.expectedCode);
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(messages[0], c.expectedMessage);
    }
}

// "none" and "empty" both mean absent without a message. "self" fails on class and not as a cycle,
// since a revision is no structure. Codes 10 and 11 concern URIs that lead to no element of this
// document, while 517 stands for an element that was found but does not fit.
INSTANTIATE_TEST_SUITE_P(
    Cases, RevisionMaster,
    ::testing::Values(
        MasterCase{"resolved", R"(masterRef="#s")",
                   R"({"ClassType": "StructureRevision", "MasterRef": "s"})", 0, ""},
        MasterCase{"none", "", R"({"ClassType": "StructureRevision"})", 0, ""},
        MasterCase{"empty", R"(masterRef="")", R"({"ClassType": "StructureRevision"})", 0, ""},
        MasterCase{"wrong_class", R"(masterRef="#view")", R"({"ClassType": "StructureRevision"})",
                   517, kTypeMismatch},
        MasterCase{"self", R"(masterRef="#r")", R"({"ClassType": "StructureRevision"})", 517,
                   kTypeMismatch},
        MasterCase{"unknown_id", R"(masterRef="#nothing")", R"({"ClassType": "StructureRevision"})",
                   10, "URI '#nothing' names no element of the document"},
        MasterCase{"other_file", R"(masterRef="other.xml#s")",
                   R"({"ClassType": "StructureRevision"})", 11,
                   "URI 'other.xml#s' is not a reference into this document"}),
    [](const ::testing::TestParamInfo<MasterCase>& info) { return info.param.name; });

// Follows one reference from pending to settled. Wrappers are created singly instead of through
// wrapAll, so the test decides when the target gets its wrapper.
TEST(ReferenceResolution, ATargetWrappedLaterIsSettledByThePass) {
    WrappedDocument loaded(R"(
        <StructureRevision id="r" masterRef="#s"/>
        <Structure id="s"/>)");
    telmur_api::Result result;
    auto* revision = loaded.keep(TELMURWrapper_StructureRevision::create(
        loaded.element<telmur60::StructureRevision>("r"), &result));
    // Three views of the same pending state: the object as a whole, the single reference and the
    // accessor, which gives null. The JSON then writes "?", so that pending can be told from
    // absent, which for a single reference has no key at all.
    EXPECT_FALSE(revision->areReferencesResolved());
    EXPECT_FALSE(revision->getMasterRef().isResolved());
    EXPECT_EQ(revision->getResolvedMaster(), nullptr);
    EXPECT_EQ(jsonText(*revision),
              canonical(R"({"ClassType": "StructureRevision", "MasterRef": "?"})"));

    // A pass before the target has a wrapper changes nothing.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(jsonText(*revision),
              canonical(R"({"ClassType": "StructureRevision", "MasterRef": "?"})"));

    // The element s was in the document all along. What the reference was waiting for is this
    // wrapper, and the next pass connects the two.
    auto* structure = loaded.keep(
        TELMURWrapper_Structure::create(loaded.element<telmur60::Structure>("s"), &result));
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_TRUE(revision->areReferencesResolved());
    EXPECT_EQ(revision->getResolvedMaster(), structure);
    EXPECT_EQ(jsonText(*revision),
              canonical(R"({"ClassType": "StructureRevision", "MasterRef": "s"})"));
    // Waiting for a wrapper is no error, although a result was at hand in create and in both
    // passes.
    EXPECT_EQ(result.NumberOfErrors(), 0);
}

// Without a result there is no place for the SDK's error. Settling the reference as absent at that
// moment would lose the message for good, so it stays pending until a pass brings a result.
TEST(ReferenceResolution, WithoutAResultAnSDKFailureWaitsForAPassWithOne) {
    WrappedDocument loaded(R"(
        <StructureRevision id="r" masterRef="#nothing"/>
        <Occurrence id="o" instanceRefs="#i #nothing"/>
        <Instance id="i"/>)");
    auto* revision = loaded.keep(TELMURWrapper_StructureRevision::create(
        loaded.element<telmur60::StructureRevision>("r"), nullptr));
    auto* occurrence = loaded.keep(
        TELMURWrapper_Occurrence::create(loaded.element<telmur60::Occurrence>("o"), nullptr));
    EXPECT_FALSE(revision->areReferencesResolved());
    EXPECT_EQ(jsonText(*revision),
              canonical(R"({"ClassType": "StructureRevision", "MasterRef": "?"})"));
    // The two entries are pending for different reasons: #i has an element but no wrapper yet,
    // #nothing has no element at all. The JSON shows "?" for both.
    EXPECT_EQ(jsonText(*occurrence),
              canonical(R"({"ClassType": "Occurrence", "Instances": ["?", "?"]})"));

    loaded.keep(TELMURWrapper_Instance::create(loaded.element<telmur60::Instance>("i"), nullptr));
    telmur_api::Result result;
    // One pass settles both kinds: #i now finds its wrapper, and the failure of #nothing can be
    // reported and becomes absent.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_TRUE(revision->areReferencesResolved());
    EXPECT_TRUE(occurrence->areReferencesResolved());
    // The single reference that turned out absent loses its key, whereas the list below keeps a
    // "-" so that its first entry stays at index 0.
    EXPECT_EQ(jsonText(*revision), canonical(R"({"ClassType": "StructureRevision"})"));
    EXPECT_EQ(jsonText(*occurrence),
              canonical(R"({"ClassType": "Occurrence", "Instances": ["i", "-"]})"));
    // One message from the revision and one from the occurrence, which both name #nothing. The
    // earlier attempts without a result neither swallowed a message nor added one.
    EXPECT_EQ(messagesWithCode(result, 10).size(), 2u);
}

// The difference from a missing element is that s exists, so the reference may still be satisfied
// later and must not be given up.
TEST(ReferenceResolution, ATargetWithoutAnyWrapperStaysUnresolved) {
    WrappedDocument loaded(R"(
        <StructureUsage id="u" partRef="#s"/>
        <Structure id="s"/>)");
    auto* usage = loaded.keep(TELMURWrapper_StructureUsage::create(
        loaded.element<telmur60::StructureUsage>("u"), nullptr));
    telmur_api::Result result;
    // Run twice to show that repetition changes nothing: the reference does not turn absent after
    // a second miss, and no message is added.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_FALSE(usage->areReferencesResolved());
    EXPECT_FALSE(usage->getPartRef().isResolved());
    EXPECT_EQ(jsonText(*usage),
              canonical(R"({"ClassType": "StructureUsage", "InstancedPart": "?"})"));
    EXPECT_EQ(result.NumberOfErrors(), 0);
}

// The middle entry names a structure where an instance is wanted. It must fail alone, without
// taking its neighbours along.
TEST(ReferenceResolution, ListEntriesOfTheWrongClassAreAbsentAndReported) {
    WrappedDocument loaded(R"(
        <Occurrence id="o" instanceRefs="#i1 #s #i3"/>
        <Instance id="i1"/><Structure id="s"/><Instance id="i3"/>)");
    telmur_api::Result result;
    loaded.wrapAll(&result);
    auto* occurrence = loaded.find<TELMURWrapper_Occurrence>("o");
    EXPECT_EQ(jsonText(*occurrence),
              canonical(R"({"ClassType": "Occurrence", "Instances": ["i1", "-", "i3"]})"));
    // Exactly one message, for the one wrong entry.
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});
    EXPECT_TRUE(occurrence->areReferencesResolved());
    // The wrong entry keeps its slot, so i3 stays at index 2 as in the attribute. Code that pairs
    // entries with the source by index depends on this.
    ASSERT_EQ(occurrence->getInstances().size(), 3);
    EXPECT_EQ(occurrence->getInstances()[0].ptr(), loaded.find<TELMURWrapper_Instance>("i1"));
    EXPECT_TRUE(occurrence->getInstances()[1].isAbsent());
}

// Here u names itself as its part, u and v point at each other, w names one target twice, and the
// header lists itself among its roots. None of these is an error.
TEST(ReferenceResolution, SelfReferencesCyclesAndSharedTargets) {
    WrappedDocument loaded(R"(
        <StructureUsage id="u" partRef="#u" instancedRef="#v"/>
        <StructureUsage id="v" partRef="#u" instancedRef="#v"/>
        <Structure id="s"/>
        <StructureUsage id="w" partRef="#s" instancedRef="#s"/>
        <DocumentHeader id="h" traverseRootRefs="#h #u"/>)");
    telmur_api::Result result;
    loaded.wrapAll(&result);
    // Writing ends despite the cycle because a reference puts down the id of its target and does
    // not write the target itself.
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("u")), canonical(R"({
        "ClassType": "StructureUsage", "InstancedPart": "u", "InstancedRef": "v"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("v")), canonical(R"({
        "ClassType": "StructureUsage", "InstancedPart": "u", "InstancedRef": "v"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("w")), canonical(R"({
        "ClassType": "StructureUsage", "InstancedPart": "s", "InstancedRef": "s"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("h")),
              canonical(R"({"ClassType": "DocumentHeader", "TraverseRoots": ["h", "u"]})"));
    EXPECT_EQ(result.NumberOfErrors(), 0);
}

// Loading accepts a repeated id with a message and keeps both elements. A reference then has to
// choose one, and the first in document order wins.
TEST(ReferenceResolution, DuplicateIdsResolveToTheFirstElement) {
    WrappedDocument loaded(R"(
        <Structure id="s" name="first"/>
        <Structure id="s" name="second"/>
        <StructureRevision id="r" masterRef="#s"/>)");
    // Code 6 is looked for in the load result, which is separate from the result that wrapping
    // fills below.
    EXPECT_FALSE(messagesWithCode(loaded.loadResult(), 6).empty());
    telmur_api::Result result;
    loaded.wrapAll(&result);
    // The master is reached through the revision, since a lookup by the id s could not say which
    // of the two structures was meant.
    const TELMURWrapper_Structure* master =
        loaded.find<TELMURWrapper_StructureRevision>("r")->getResolvedMaster();
    ASSERT_NE(master, nullptr);
    // Both structures share the id, so the name is what tells them apart.
    EXPECT_STREQ(master->getName().c_str(), "first");
}

// The blank header's list holds two spaces and no URI. It must count as an empty list and write no
// key, not an empty array and not a "-" entry.
TEST(ProductStructureJson, EmptyListsAndAbsentChildrenWriteNoKeys) {
    WrappedDocument loaded(R"(
        <StructureRevisionView id="view"/>
        <StructureUsage id="u"/>
        <DocumentHeader id="h"/>
        <DocumentHeader id="blank" traverseRootRefs="  "/>)");
    loaded.wrapAll(nullptr);
    auto* view = loaded.find<TELMURWrapper_StructureRevisionView>("view");
    // hasOccurrences agrees with the writer: false goes together with a missing "Occurrences" key.
    EXPECT_FALSE(view->hasOccurrences());
    EXPECT_EQ(jsonText(*view), canonical(R"({"ClassType": "StructureRevisionView"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("u")),
              canonical(R"({"ClassType": "StructureUsage"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("h")),
              canonical(R"({"ClassType": "DocumentHeader"})"));
    EXPECT_EQ(jsonText(*loaded.find<TELMURWrapper_IdObject>("blank")),
              canonical(R"({"ClassType": "DocumentHeader"})"));
}

// Of the four references on u, g1 and g3 qualify. g2 has another type, and g4 with "implements"
// shows that a similar word is not taken for "implementation".
TEST(StructureUsage, AddImplementationReferencesAppendsInOrder) {
    WrappedDocument loaded(R"(
        <StructureUsage id="u">
          <GDEReference id="g1" type="implementation"/>
          <GDEReference id="g2" type="connection"/>
          <GDEReference id="g3" type="implementation"/>
          <GDEReference id="g4" type="implements"/>
        </StructureUsage>
        <StructureUsage id="other"><GDEReference id="g0" type="implementation"/></StructureUsage>)");
    loaded.wrapAll(nullptr);
    const auto* usage = loaded.find<TELMURWrapper_StructureUsage>("u");
    const auto* other = loaded.find<TELMURWrapper_StructureUsage>("other");
    ACL_BufferedScalarVector<const TELMURWrapper_GDEReference*, 1> found;
    // The call for other comes first, so the call for usage meets a list that is not empty. It
    // must append and not clear, or g0 would be lost.
    other->addImplementationReferences(found);
    usage->addImplementationReferences(found);
    ASSERT_EQ(found.size(), 3);
    // Expected order is g0, then g1 and g3. The last two sit at indices 0 and 2 of the usage's
    // references, with g2 skipped between them. The pointers must be those of the references the
    // usages hold, not copies.
    EXPECT_EQ(found[0], other->getReferences()[0]);
    EXPECT_EQ(found[1], usage->getReferences()[0]);
    EXPECT_EQ(found[2], usage->getReferences()[2]);
}

TEST(ProductStructureFactory, AttribOwnerCreateDescendsToTheMostSpecificClass) {
    // Each string does four jobs: element tag, id, expected type name and, behind the prefix
    // "TELMURWrapper_", expected class name. A class is covered by adding its name here.
    const char* classes[] = {"AttribOwner",
                             "DriverComponent",
                             "DriverData",
                             "Entity3D",
                             "Managed",
                             "GDE",
                             "Constraint",
                             "Structure",
                             "Mechanism",
                             "StructureRevision",
                             "MechanismRevision",
                             "StructureRevisionView",
                             "MechanismRevisionView",
                             "StructureUsage",
                             "Instance",
                             "GDEInstance",
                             "ConstraintInstance",
                             "MechanismInstance",
                             "Occurrence",
                             "MechanismOccurrence",
                             "ExternalReference",
                             "GDEReference",
                             "ConstraintTargetRef",
                             "JointData",
                             "Marker",
                             "Property",
                             "JointLimits",
                             "PropertyGroup",
                             "RangeWithUnit"};
    std::string body;
    // One empty element per class, with the class name as its id, so the loop below can find it
    // again by the same string.
    for (const char* name : classes)
        body += std::string("<") + name + " id=\"" + name + "\"/>\n";
    WrappedDocument loaded(body);
    for (const char* name : classes) {
        // Fetched as AttribOwner for each class, so the factory must tell them apart by the
        // element itself. A class tested after its own base class would come out as the base and
        // fail here.
        auto& element = loaded.element<telmur60::AttribOwner>(name);
        OwnedWrapper wrapper(TELMURWrapper_AttribOwner::create(element, nullptr));
        ASSERT_NE(wrapper, nullptr) << name;
        EXPECT_EQ(std::string(wrapper->getClassName()), std::string("TELMURWrapper_") + name);
        EXPECT_STREQ(wrapper->getObjectTypeName().c_str(), name);
        // The generic entry of the whole tree gives the same class.
        OwnedWrapper generic(TELMURWrapper_Object::create(element, nullptr));
        ASSERT_NE(generic, nullptr) << name;
        // The first wrapper is still alive here, so the element has two wrappers for a moment.
        // Both factory entries must agree on the class regardless.
        EXPECT_STREQ(generic->getClassName(), wrapper->getClassName());
    }
    // Entries below the top pick their own class when nothing more derived fits.
    OwnedWrapper managed(
        TELMURWrapper_Managed::create(loaded.element<telmur60::Managed>("Managed"), nullptr));
    EXPECT_EQ(jsonText(*managed), canonical(R"({"ClassType": "Managed"})"));
    // A mechanism counts as a structure and a mechanism occurrence as a structure usage, as fitsMe
    // accepts derived classes. An occurrence is no instance, although both are created from the
    // same base entry above.
    EXPECT_TRUE(TELMURWrapper_Structure::fitsMe(loaded.element<telmur60::Structure>("Mechanism")));
    EXPECT_FALSE(
        TELMURWrapper_Instance::fitsMe(loaded.element<telmur60::Occurrence>("Occurrence")));
    EXPECT_TRUE(TELMURWrapper_StructureUsage::fitsMe(
        loaded.element<telmur60::MechanismOccurrence>("MechanismOccurrence")));
}

// The view is given children of several kinds and depths: occurrences of two classes, a property
// inside a group, a reference with a path and an attribute. Repeating #i in instanceRefs is
// allowed and causes no message.
TEST(ProductStructureOwnership, DeletingAViewReleasesEverythingItBuilt) {
    WrappedDocument loaded(R"(
        <StructureRevisionView id="view" instanceRefs="#i" gdeInstanceRefs="#i">
          <Occurrence id="o1" partRef="#s" instanceRefs="#i #i">
            <PropertyGroup id="pg"><Property id="p1"/></PropertyGroup>
            <GDEReference id="g1" type="implementation" pathRefs="#o1"/>
            <Attribute id="at"/>
          </Occurrence>
          <MechanismOccurrence id="o2" subType="link"/>
        </StructureRevisionView>
        <Structure id="s"/><Instance id="i"/>)");
    // Both baselines are read after loading and before wrapping, so they leave out the document
    // and take in every wrapper.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    const unsigned registered = TELMURWrapper_IdObject::registeredCount();
    telmur_api::Result result;
    loaded.wrapAll(&result);
    auto* view = loaded.find<TELMURWrapper_StructureRevisionView>("view");
    ASSERT_EQ(view->getOccurrences().size(), 2);
    // The occurrence list holds base pointers, and the factory still gives the second child its
    // own class.
    EXPECT_STREQ(view->getOccurrences()[1]->getClassName(), "TELMURWrapper_MechanismOccurrence");
    // Taken from the wrapper now because the view is gone after deleteWrappers. The SDK element
    // belongs to the document, not to its wrapper, and can still serve as a key afterwards.
    const telmur60::StructureUsage* sdkOccurrence =
        &view->getOccurrences()[0]->getTELMURStructureUsage();
    // The cast to IdObject picks the address the map is asked for. The lookup after deletion uses
    // the same cast, so both ask for the same key.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(
                  static_cast<const telmur60::IdObject*>(sdkOccurrence)),
              view->getOccurrences()[0]);
    // A GDE instance list entry naming a plain instance is of the wrong class.
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});

    // Deletes the wrappers and leaves the document loaded. References between them, such as o1 to
    // s and i, must not cause a second delete of the target.
    loaded.deleteWrappers();
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(
                  static_cast<const telmur60::IdObject*>(sdkOccurrence)),
              nullptr);
    // Also catches nested wrappers that the test does not look up one by one, such as the
    // property, the reference and the attribute.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
