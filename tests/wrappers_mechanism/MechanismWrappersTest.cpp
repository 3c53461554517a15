// Mechanism wrappers: they write what their structure classes write under their own type name,
// own their markers, and reach the factories of the structure classes.
#include "support/Loaded.h"

#include <Halvoran/BaseDLL.h>

#include <functional>

using telmur_test::canonical;
using telmur_test::document;
using telmur_test::errorsOf;
using telmur_test::jsonText;
using telmur_test::LoadedData;

namespace {

// Replaces the first "ClassType" value `from` by `to` in canonical JSON text.
std::string renamed(std::string json, const std::string& from, const std::string& to) {
    // The closing quote is part of the key, so "Structure" does not match the beginning of
    // "StructureRevision". The object writes its own ClassType before those of nested objects,
    // which makes the first match the right one.
    const std::string key = "\"ClassType\":\"" + from + "\"";
    const std::size_t at = json.find(key);
    // Without a match the text comes back unchanged, and the caller's comparison then fails on the
    // type name.
    if (at != std::string::npos)
        json.replace(at, key.size(), "\"ClassType\":\"" + to + "\"");
    return json;
}

TEST(MechanismWrappersTest, MechanismAndRevisionWriteWhatTheirStructureClassesWrite) {
    const char* body = R"(
        <%S id="s" name="Arm" subType="robot"><Attribute id="s-a" name="n"/></%S>
        <%R id="r" name="Arm" revision="B" masterRef="#s"/>)";
    // Fills the element names into the body, so both files differ in nothing but those names and
    // any other difference in the JSON comes from the wrappers.
    auto fill = [&](const std::string& s, const std::string& r) {
        std::string text = body;
        // The search restarts at the beginning after each replacement and ends when no placeholder
        // is left. A replacement that contained %S itself would keep it running forever.
        for (std::size_t at; (at = text.find("%S")) != std::string::npos;)
            text.replace(at, 2, s);
        for (std::size_t at; (at = text.find("%R")) != std::string::npos;)
            text.replace(at, 2, r);
        return document(text);
    };
    // Both files use the ids s and r, and all four wrappers are alive together. The check of the
    // resolved master below therefore also shows that the reference leads to the mechanism of its
    // own file and not to the structure with the same id.
    const LoadedData plain(fill("Structure", "StructureRevision"));
    const LoadedData mechanism(fill("Mechanism", "MechanismRevision"));

    std::unique_ptr<TELMURWrapper_Structure> structure(
        TELMURWrapper_Structure::create(*plain.structures()[0], nullptr));
    std::unique_ptr<TELMURWrapper_StructureRevision> revision(
        TELMURWrapper_StructureRevision::create(*plain.revisions()[0], nullptr));
    auto& mechanismElement = static_cast<telmur60::Mechanism&>(*mechanism.structures()[0]);
    auto& revisionElement = static_cast<telmur60::MechanismRevision&>(*mechanism.revisions()[0]);
    // The mechanism is made before its revision, so the target of masterRef already has a wrapper
    // when the revision is created. The test calls no resolve pass in between.
    std::unique_ptr<TELMURWrapper_Mechanism> m(
        TELMURWrapper_Mechanism::create(mechanismElement, nullptr));
    std::unique_ptr<TELMURWrapper_MechanismRevision> mr(
        TELMURWrapper_MechanismRevision::create(revisionElement, nullptr));

    EXPECT_EQ(jsonText(*m), renamed(jsonText(*structure), "Structure", "Mechanism"));
    EXPECT_EQ(jsonText(*mr),
              renamed(jsonText(*revision), "StructureRevision", "MechanismRevision"));
    // The comparison above would also hold if both revisions wrote an unsettled reference. Finding
    // the id here shows that masterRef="#s" was settled and is written without its hash sign.
    EXPECT_NE(jsonText(*mr).find("\"MasterRef\":\"s\""), std::string::npos) << jsonText(*mr);
    EXPECT_EQ(mr->getResolvedMaster(), m.get());
    EXPECT_EQ(&m->getTELMURMechanism(), &mechanismElement);
    EXPECT_EQ(&mr->getTELMURMechanismRevision(), &revisionElement);
}

// The ids are in reverse alphabetical order in the file, so a list or a JSON object sorted by id
// would fail. The first marker's transform has no id and is still written, because it is nested
// under a fixed key and not under its id.
TEST(MechanismWrappersTest, InstanceListsItsMarkersInOrder) {
    const LoadedData loaded(R"(
        <MechanismInstance id="i" name="Link">
          <Marker id="mk-b" type="baseFrame"><Transform type="translate">1 2 3</Transform></Marker>
          <Marker id="mk-a" type="locator"/>
        </MechanismInstance>)");
    auto& element = loaded.root<telmur60::MechanismInstance>();
    std::unique_ptr<TELMURWrapper_MechanismInstance> instance(
        TELMURWrapper_MechanismInstance::create(element, nullptr));

    const ACL_PointerVector<TELMURWrapper_Marker>& markers = instance->getMarkers();
    // The size is asserted first because the next lines index the list.
    ASSERT_EQ(markers.size(), 2);
    EXPECT_STREQ(markers[0]->getID().c_str(), "mk-b");
    EXPECT_STREQ(markers[1]->getID().c_str(), "mk-a");
    EXPECT_EQ(jsonText(*instance),
              canonical(R"({"ClassType":"MechanismInstance","Name":"Link","Markers":{)"
                        R"("mk-b":{"ClassType":"Marker","MarkerType":5,"Transform":{)"
                        R"("ClassType":"Transform","TransformType":3,"Transform":[1.0,2.0,3.0]}},)"
                        R"("mk-a":{"ClassType":"Marker","MarkerType":3}}})"));
}

// The occurrence is wrapped before the instance it refers to, which leaves its reference open on
// purpose. The first JSON shows the open state and the second the settled one, with Instances
// ahead of Markers in both.
TEST(MechanismWrappersTest, OccurrenceWritesInstancesBeforeMarkers) {
    const LoadedData loaded(document(R"(
        <MechanismInstance id="i"/>
        <MechanismOccurrence id="o" instanceRefs="#i"><Marker id="mk" type="toolFrame"/></MechanismOccurrence>)"));
    const std::vector<telmur60::AttribOwner*> owners = loaded.attribOwners();
    auto& occurrenceElement = static_cast<telmur60::MechanismOccurrence&>(*owners[1]);
    std::unique_ptr<TELMURWrapper_MechanismOccurrence> occurrence(
        TELMURWrapper_MechanismOccurrence::create(occurrenceElement, nullptr));
    // An open reference is written as "?" in its place in the list, so the number of entries is
    // right even before anything is settled.
    EXPECT_EQ(jsonText(*occurrence),
              canonical(R"({"ClassType":"MechanismOccurrence","Instances":["?"],)"
                        R"("Markers":{"mk":{"ClassType":"Marker","MarkerType":2}}})"));

    // The references stay those of an occurrence: the pass settles the instance.
    std::unique_ptr<TELMURWrapper_MechanismInstance> instance(
        TELMURWrapper_MechanismInstance::create(
            static_cast<telmur60::MechanismInstance&>(*owners[0]), nullptr));
    // A static call that goes over the references still open among the living wrappers. The
    // instance's wrapper must exist by now, or there would be nothing for "#i" to point to. A null
    // result is accepted here as it is by the factories.
    TELMURWrapper_IdObject::resolveAllReferences(nullptr);
    EXPECT_EQ(occurrence->getInstances()[0].ptr(), instance.get());
    EXPECT_NE(jsonText(*occurrence).find(R"("Instances":["i"],"Markers")"), std::string::npos);
}

// An empty list leaves its key out instead of writing an empty object. The view shows the same for
// its occurrences, and none of the three writes a Name when the attribute is missing.
TEST(MechanismWrappersTest, WithoutMarkersWritesNoMarkersKey) {
    struct Row {
        const char* xml;
        // Each create() takes its own element type, so a row brings a small function that casts
        // and calls it. The cast is a static_cast and is not checked: the element named in xml
        // must be of the type that the function casts to.
        std::function<TELMURWrapper_IdObject*(telmur_api::Object&)> make;
        const char* json;
    };
    const Row rows[] = {
        {R"(<MechanismRevisionView id="v"/>)",
         [](telmur_api::Object& e) {
             return TELMURWrapper_MechanismRevisionView::create(
                 static_cast<telmur60::MechanismRevisionView&>(e), nullptr);
         },
         R"({"ClassType":"MechanismRevisionView"})"},
        {R"(<MechanismInstance id="i"/>)",
         [](telmur_api::Object& e) {
             return TELMURWrapper_MechanismInstance::create(
                 static_cast<telmur60::MechanismInstance&>(e), nullptr);
         },
         R"({"ClassType":"MechanismInstance"})"},
        {R"(<MechanismOccurrence id="o"/>)",
         [](telmur_api::Object& e) {
             return TELMURWrapper_MechanismOccurrence::create(
                 static_cast<telmur60::MechanismOccurrence&>(e), nullptr);
         },
         R"({"ClassType":"MechanismOccurrence"})"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.xml);
        const LoadedData loaded(row.xml);
        // The wrapper is held and deleted through the common base, so this relies on the base's
        // destructor being virtual.
        std::unique_ptr<TELMURWrapper_IdObject> wrapper(
            row.make(loaded.root<telmur_api::Object>()));
        EXPECT_EQ(jsonText(*wrapper), canonical(row.json));
    }
}

// The view owns a chain of wrappers several levels deep: an occurrence with its marker, and a
// marker with its transform. Deleting the view alone must release all of them, which is checked by
// the registered count, by a lookup and by the allocated blocks.
TEST(MechanismWrappersTest, DeletingARevisionViewReleasesEverythingItOwns) {
    const LoadedData loaded(R"(
        <MechanismRevisionView id="v" name="Arm">
          <MechanismOccurrence id="o1"><Marker id="mk-o1"/></MechanismOccurrence>
          <Marker id="mk-v" type="referenceFrame">
            <Transform id="t-v" type="rotate">0 -1 0 1 0 0 0 0 1</Transform>
          </Marker>
        </MechanismRevisionView>)");
    auto& element = loaded.root<telmur60::MechanismRevisionView>();
    // Both counts are compared with their values before the view is made, so wrappers or blocks
    // that already exist do not disturb the test.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    const unsigned registered = TELMURWrapper_IdObject::registeredCount();

    TELMURWrapper_MechanismRevisionView* view =
        TELMURWrapper_MechanismRevisionView::create(element, nullptr);
    ASSERT_EQ(view->getMarkers().size(), 1);
    // Five wrappers: the view, occurrence o1, its marker mk-o1, marker mk-v and transform t-v.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered + 5);
    // The nine rotation values fill the upper-left block of a 4x4 matrix: "0 -1 0" becomes the row
    // 0 -1 0 0, and the fourth row is 0 0 0 1. Marker mk-o1 has no type and still writes
    // MarkerType 0.
    EXPECT_EQ(jsonText(*view),
              canonical(R"({"ClassType":"MechanismRevisionView","Name":"Arm",)"
                        R"("Occurrences":{"o1":{"ClassType":"MechanismOccurrence",)"
                        R"("Markers":{"mk-o1":{"ClassType":"Marker","MarkerType":0}}}},)"
                        R"("Markers":{"mk-v":{"ClassType":"Marker","MarkerType":1,)"
                        R"("Transform":{"ClassType":"Transform","TransformType":2,"Transform":)"
                        R"([[0.0,-1.0,0.0,0.0],[1.0,0.0,0.0,0.0],[0.0,0.0,1.0,0.0],)"
                        R"([0.0,0.0,0.0,1.0]]}}}})"));
    // Taken while the view is alive, since the marker's wrapper goes with it. The element itself
    // belongs to the loaded data and outlives the view, so its address can still be looked up
    // afterwards.
    const telmur_api::Object* markerElement = &view->getMarkers()[0]->getTELMURMarker();
    delete view;

    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(
                  static_cast<const telmur60::IdObject*>(markerElement)),
              nullptr);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

// The factories of the bases hand mechanism elements, markers and transforms to these classes.
TEST(MechanismWrappersTest, FactoriesOfTheBasesMakeTheMechanismClasses) {
    const LoadedData loaded(document(R"(
        <Mechanism id="m"/>
        <MechanismRevision id="r"/>
        <MechanismRevisionView id="v"/>
        <MechanismInstance id="i"/>
        <MechanismOccurrence id="o"/>
        <Marker id="mk"><Transform id="t">2 0 0 0 0 2 0 0 0 0 2 0 0 0 0 1</Transform></Marker>)"));
    // Collected in the order of expected[]: first the structures, then the revisions, then the
    // attribute owners in file order, and the transform last. That makes 1 + 1 + 4 + 1 = 7
    // entries.
    std::vector<telmur_api::Object*> elements;
    for (telmur60::Structure* s : loaded.structures())
        elements.push_back(s);
    for (telmur60::StructureRevision* r : loaded.revisions())
        elements.push_back(r);
    for (telmur60::AttribOwner* a : loaded.attribOwners())
        elements.push_back(a);
    // The transform is not in any of the three lists and is fetched through its marker. The cast
    // assumes that the marker is the last attribute owner, so a new owner must go before it in the
    // fixture.
    elements.push_back(static_cast<telmur60::Marker*>(elements.back())->GetTransform());
    const char* expected[] = {"Mechanism",         "MechanismRevision",   "MechanismRevisionView",
                              "MechanismInstance", "MechanismOccurrence", "Marker",
                              "Transform"};
    ASSERT_EQ(elements.size(), std::size(expected));
    for (std::size_t i = 0; i < elements.size(); ++i) {
        SCOPED_TRACE(expected[i]);
        // The call goes to the outermost base and is given no hint of the type, so the factories
        // have to find the class from the element alone.
        std::unique_ptr<TELMURWrapper_Object> wrapper(
            TELMURWrapper_Object::create(*elements[i], nullptr));
        ASSERT_NE(wrapper, nullptr);
        // Two names are checked: the C++ class name with its prefix, and the bare type name that
        // also appears as ClassType in the JSON.
        EXPECT_STREQ(wrapper->getClassName(),
                     ("TELMURWrapper_" + std::string(expected[i])).c_str());
        EXPECT_STREQ(wrapper->getObjectTypeName().c_str(), expected[i]);
    }
}

// In a document, the mechanism classes come from the document's lists and their owners, and
// deleting the document takes every marker and transform out of the identity map.
TEST(MechanismWrappersTest, DocumentBuildsAndReleasesTheMechanismClasses) {
    const LoadedData loaded(document(R"(
        <Mechanism id="m"/>
        <MechanismRevision id="r" masterRef="#m"/>
        <MechanismRevisionView id="v" revisionRef="#r">
          <MechanismOccurrence id="o"><Marker id="mk-o"><Transform id="t" type="scale">1</Transform></Marker></MechanismOccurrence>
          <Marker id="mk-v" type="baseFrame"/>
        </MechanismRevisionView>)"));
    // The vector is a temporary, but the element it points to belongs to the loaded data, so the
    // pointer stays valid, even after the document is deleted.
    const telmur60::AttribOwner* viewElement = loaded.attribOwners()[0];
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    const unsigned registered = TELMURWrapper_IdObject::registeredCount();

    telmur_api::Result result;
    // Created with new because the counts at the end must be taken after the document is gone,
    // while the loaded data and the result are still there.
    auto* doc = new TELMUR_Document(loaded.data(), &result);
    EXPECT_STREQ(doc->getStructures()[0]->getClassName(), "TELMURWrapper_Mechanism");
    EXPECT_STREQ(doc->getStructureRevisions()[0]->getClassName(),
                 "TELMURWrapper_MechanismRevision");
    // The list hands out base pointers. The cast gives null if the document made some other class
    // for the view, which the next check reports.
    auto* view =
        dynamic_cast<const TELMURWrapper_MechanismRevisionView*>(doc->getAttribOwners()[0]);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(viewElement), view);
    // The test calls no resolve pass of its own. With a document, revisionRef leads to the wrapper
    // in the document's own list and not to a second one for the same element.
    EXPECT_EQ(view->getResolvedRevision(), doc->getStructureRevisions()[0]);
    ASSERT_EQ(view->getOccurrences().size(), 1);
    auto* occurrence =
        dynamic_cast<const TELMURWrapper_MechanismOccurrence*>(view->getOccurrences()[0]);
    ASSERT_NE(occurrence, nullptr);
    ASSERT_EQ(occurrence->getMarkers().size(), 1);
    // A scale of 1 is reduced to an identity, but the transform is still an object of its own and
    // counts in the total below.
    EXPECT_EQ(occurrence->getMarkers()[0]->getTransform()->getType(),
              TELMURWrapper_Transform::Identity);
    // Seven wrappers: mechanism, revision, view, occurrence, its marker, that marker's transform
    // and marker mk-v. The document itself adds nothing to this count.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered + 7);
    EXPECT_TRUE(errorsOf(result).empty());

    delete doc;
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), registered);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
