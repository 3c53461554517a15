// The document: its five lists in order, the most specific wrapper classes, one resolution pass
// over everything it built, bad references, deletion and its JSON.
#include "Fixture.h"

#include <telmur/Wrappers.h>

#include <string>
#include <vector>

namespace {

using telmur_test::canonical;
using telmur_test::document;
using telmur_test::jsonText;
using telmur_test::LoadedData;
using telmur_test::messagesWithCode;

// The document's layout: each top-level member, and for a list its members as id:ClassType.
// (Members are walked by index: RapidJSON's member iterators compare ambiguously in C++20.)
std::string outline(const std::string& json) {
    rapidjson::Document parsed;
    parsed.Parse(json.c_str());
    // Text that does not parse, or whose root is not an object, comes back behind a marker, so a
    // failed comparison shows the raw JSON. The early return also keeps the member calls below off
    // a value that has no members.
    if (parsed.HasParseError() || !parsed.IsObject())
        return "<not an object> " + json;
    std::string out;
    for (rapidjson::SizeType i = 0; i < parsed.MemberCount(); ++i) {
        const auto& member = *(parsed.MemberBegin() + i);
        out += i ? " " : "";
        out += member.name.GetString();
        // A string member such as ClassType becomes name=value. Every other member has to be an
        // object of objects, as the inner loop reads it without checking.
        if (member.value.IsString()) {
            out += std::string("=") + member.value.GetString();
            continue;
        }
        out += "{";
        // Each element needs a string ClassType. For example,
        // "Structures":{"m":{"ClassType":"Mechanism"},"s":{"ClassType":"Structure"}} becomes
        // Structures{m:Mechanism,s:Structure}. Going by position keeps the order of the JSON and
        // shows a repeated id twice.
        for (rapidjson::SizeType j = 0; j < member.value.MemberCount(); ++j) {
            const auto& element = *(member.value.MemberBegin() + j);
            out += j ? "," : "";
            out += std::string(element.name.GetString()) + ":" +
                   element.value["ClassType"].GetString();
        }
        out += "}";
    }
    return out;
}

using DocumentTest = model_test::ModelTest;

// A list without members is left out of the JSON altogether instead of being written as an empty
// object, so only the class type remains.
TEST_F(DocumentTest, EmptyDocumentWritesOnlyItsClassType) {
    LoadedData fixture(document(""));
    telmur_api::Result result;
    TELMUR_Document document(fixture.data(), &result);
    EXPECT_EQ(jsonText(document), R"({"ClassType":"Document"})");
    EXPECT_TRUE(document.getHeaders().isEmpty());
    EXPECT_TRUE(document.getAttribOwners().isEmpty());
    EXPECT_EQ(result.NumberOfErrors(), 0);
}

TEST_F(DocumentTest, ListsKeepTheirOrderWithTheMostSpecificClasses) {
    // The file order mixes the lists; the JSON follows the document's list order.
    LoadedData fixture(document(R"(
<ViewControl id="vc"/>
<MechanismRevision id="mr" masterRef="#m"/>
<StructureRevision id="sr" masterRef="#s"/>
<Mechanism id="m"/>
<Structure id="s"/>
<StructureRevisionView id="v" revisionRef="#sr"/>
<ExternalReference id="x" location="parts/base.jt"/>
<DocumentHeader id="h" traverseRootRefs="#v"/>
<Attribute id="listed-nowhere"/>)"));
    telmur_api::Result result;
    auto* document = new TELMUR_Document(fixture.data(), &result);
    EXPECT_EQ(outline(jsonText(*document)),
              "ClassType=Document Headers{h:DocumentHeader} "
              "AttribOwners{v:StructureRevisionView,x:ExternalReference} "
              "Structures{m:Mechanism,s:Structure} "
              "StructureRevisions{mr:MechanismRevision,sr:StructureRevision} "
              "ViewControls{vc:ViewControl}");
    EXPECT_EQ(document->getStructures().size(), 2);
    // The pointers are compared, not the ids: the master of mr has to be the very wrapper that the
    // structures list holds for m. That wrapper is first in its list because Mechanism m precedes
    // Structure s in the file.
    EXPECT_EQ(document->getStructureRevisions()[0]->getResolvedMaster(),
              document->getStructures()[0]);
    // The count checked next is eight because h, v, x, m, s, mr, sr and vc each have one
    // registered wrapper. The Attribute adds none, and neither does the document object itself.
    EXPECT_EQ(result.NumberOfErrors(), 0);
    // An element no list takes has no wrapper.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 8u);
    delete document;
}

TEST_F(DocumentTest, OnePassResolvesAcrossListsAndViews) {
    // The header is wrapped before everything it names; each occurrence names one inside the
    // other view, so one of the two is always wrapped after the one naming it.
    LoadedData fixture(document(R"(
<DocumentHeader id="h" traverseRootRefs="#v2 #o1 #v2"/>
<StructureRevisionView id="v1">
  <Occurrence id="o1" partRef="#o2"/>
</StructureRevisionView>
<StructureRevisionView id="v2" revisionRef="#r">
  <Occurrence id="o2" partRef="#o1" instancedRef="#o2"/>
</StructureRevisionView>
<StructureRevision id="r"/>)"));
    telmur_api::Result result;
    TELMUR_Document document(fixture.data(), &result);
    // TraverseRoots keeps the order and the repetition of the attribute, v2 o1 v2, and may name an
    // occurrence inside a view as well as a view. An occurrence may also refer to itself, as o2
    // does through instancedRef.
    EXPECT_EQ(jsonText(document), canonical(R"({"ClassType":"Document",
      "Headers":{"h":{"ClassType":"DocumentHeader","TraverseRoots":["v2","o1","v2"]}},
      "AttribOwners":{
        "v1":{"ClassType":"StructureRevisionView",
              "Occurrences":{"o1":{"ClassType":"Occurrence","InstancedPart":"o2"}}},
        "v2":{"ClassType":"StructureRevisionView",
              "Occurrences":{"o2":{"ClassType":"Occurrence","InstancedPart":"o1",
                                   "InstancedRef":"o2"}},
              "RevisionRef":"r"}},
      "StructureRevisions":{"r":{"ClassType":"StructureRevision"}}})"));
    EXPECT_EQ(result.NumberOfErrors(), 0);
    // The JSON shows only the references that were written; this asks each view directly whether
    // anything is still pending.
    for (const auto* view : document.getAttribOwners())
        EXPECT_TRUE(view->areReferencesResolved());
}

TEST_F(DocumentTest, BadReferencesGiveACompleteModelAndDiagnostics) {
    LoadedData fixture(document(R"(
<Structure id="dup" name="first"/>
<Structure id="dup" name="second"/>
<Structure name="no id"/>
<StructureRevision id="r1" masterRef="#dup"/>
<StructureRevision id="r2" masterRef="#v"/>
<StructureRevision id="r3" masterRef="#nosuch"/>
<StructureRevision id="r4" masterRef="other.tlm#dup"/>
<StructureRevision id="r5" masterRef=""/>
<StructureRevisionView id="v" revisionRef="#v">
  <Occurrence id="self" partRef="#self" instancedRef="#r1"/>
</StructureRevisionView>)"));
    // The repeated id is reported once, while the data is loaded, so it appears in the load result
    // and not among the errors counted for the model below.
    EXPECT_EQ(messagesWithCode(fixture.loadResult(), 6).size(), 1u);
    telmur_api::Result result;
    auto* document = new TELMUR_Document(fixture.data(), &result);
    // Both structures called dup are kept as separate members, and the one without an id gets an
    // empty key. References that fail with a collector present are dropped from the JSON, so r2 to
    // r5 show no MasterRef, while self may name itself as its part.
    EXPECT_EQ(jsonText(*document), canonical(R"({"ClassType":"Document",
      "AttribOwners":{"v":{"ClassType":"StructureRevisionView",
        "Occurrences":{"self":{"ClassType":"Occurrence","InstancedPart":"self",
                               "InstancedRef":"r1"}}}},
      "Structures":{"dup":{"ClassType":"Structure","Name":"first"},
                    "dup":{"ClassType":"Structure","Name":"second"},
                    "":{"ClassType":"Structure","Name":"no id"}},
      "StructureRevisions":{"r1":{"ClassType":"StructureRevision","MasterRef":"dup"},
                            "r2":{"ClassType":"StructureRevision"},
                            "r3":{"ClassType":"StructureRevision"},
                            "r4":{"ClassType":"StructureRevision"},
                            "r5":{"ClassType":"StructureRevision"}}})"));
    // The revision whose master is a view, and the view whose revision is itself, do not fit.
    EXPECT_EQ(messagesWithCode(result, 517),
              std::vector<std::string>(2, "The type of the referenced object does not fit."));
    EXPECT_EQ(telmur_test::placesWithCode(result, 517), (std::vector<std::string>{"12 v", "8 r2"}));
    // This one belongs to r3, whose target does not exist; the next test gets the same code from
    // the same reference.
    EXPECT_EQ(messagesWithCode(result, 10).size(), 1u);
    EXPECT_EQ(messagesWithCode(result, 11).size(), 1u);
    // Two misfits, one error with code 10 and one with code 11 make four. Five references fail to
    // resolve, so one of them is dropped without an error.
    EXPECT_EQ(result.NumberOfErrors(), 4);
    delete document;
}

TEST_F(DocumentTest, WithoutACollectorFailedReferencesStayOpen) {
    LoadedData fixture(document(R"(<StructureRevision id="r" masterRef="#nosuch"/>)"));
    TELMUR_Document document(fixture.data(), nullptr);
    // The question mark stands for a reference that is still unresolved, which differs from the
    // dropped member seen once the failure has been reported.
    EXPECT_EQ(jsonText(document), canonical(R"({"ClassType":"Document","StructureRevisions":
        {"r":{"ClassType":"StructureRevision","MasterRef":"?"}}})"));

    // A later pass with a collector settles it and reports the SDK's error.
    telmur_api::Result result;
    // The call is static and takes no document: it reaches the open reference through the
    // registered wrappers, so the document must still be alive here.
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(messagesWithCode(result, 10).size(), 1u);
    EXPECT_EQ(jsonText(document), canonical(R"({"ClassType":"Document","StructureRevisions":
        {"r":{"ClassType":"StructureRevision"}}})"));
}

TEST_F(DocumentTest, DeletingTheDocumentEmptiesTheIdentityMap) {
    const std::string text = document(R"(
<Structure id="s"><Attribute id="a"/></Structure>
<StructureRevisionView id="v"><Occurrence id="o"/></StructureRevisionView>)");
    LoadedData fixture(text);
    auto* document = new TELMUR_Document(fixture.data(), nullptr);
    const auto structures = fixture.structures();
    ASSERT_EQ(structures.size(), 1u);
    // The map is keyed by the loaded SDK object and gives back the same wrapper that the
    // document's list holds.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(structures[0]),
              document->getStructures()[0]);
    // The four are s, a, v and o: attributes and occurrences nested in other elements are
    // registered too.
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 4u);
    delete document;
    // The SDK object still belongs to the fixture, so its pointer remains a valid key after the
    // model is gone; only the entry has disappeared.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(structures[0]), nullptr);

    // Two documents of two loads of one file share nothing: each resolves to its own wrappers.
    LoadedData again(text);
    // The fixture's data can be modelled again because its earlier model was deleted above. With
    // four wrappers for each load, the count becomes eight, although both loads use the same ids.
    auto* first = new TELMUR_Document(fixture.data(), nullptr);
    auto* second = new TELMUR_Document(again.data(), nullptr);
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 8u);
    delete first;
    // Deleting the first model must remove only its own entries, so the lookup for the second load
    // still succeeds.
    EXPECT_EQ(TELMURWrapper_IdObject::lookupTELMURIdObject(again.structures()[0]),
              second->getStructures()[0]);
    delete second;
}

// The identity map finds the wrapper registered first, so a second model of one loaded document
// would resolve its references to the first model's wrappers and dangle once the first is gone.
TEST_F(DocumentTest, ALoadedDocumentHasOneModelAtATime) {
    LoadedData fixture(document(R"(
<Structure id="s"/>
<StructureRevision id="r" masterRef="#s"/>)"));
    const std::string full = canonical(R"({"ClassType":"Document",
        "Structures":{"s":{"ClassType":"Structure"}},
        "StructureRevisions":{"r":{"ClassType":"StructureRevision","MasterRef":"s"}}})");
    auto* first = new TELMUR_Document(fixture.data(), nullptr);
#if !TELMUR_LIFETIME_CHECKS
    telmur_api::Result result;
    auto* second = new TELMUR_Document(fixture.data(), &result);
    // Refused: empty, with error 22 at the Document element (line 2).
    EXPECT_EQ(second->getTELMURDocument(), nullptr);
    // A fatal assertion, because the checks after it read error 0 and need it to exist.
    ASSERT_EQ(result.NumberOfErrors(), 1);
    EXPECT_EQ(result.GetError(0)->GetCode(), 22);
    EXPECT_EQ(result.GetError(0)->GetSeverity(), telmur_api::eError);
    EXPECT_EQ(result.GetError(0)->GetLine(), 2);
    EXPECT_NE(std::string(result.GetError(0)->GetMessage().c_str()).find("has a model already"),
              std::string::npos);
    EXPECT_EQ(TELMURWrapper_IdObject::registeredCount(), 2u);
    // The two registered wrappers, s and r, both belong to the first model. The refused one stays
    // empty even after the first is deleted: it does not pick up the data later.
    delete first;
    EXPECT_EQ(jsonText(*second), R"({"ClassType":"Document"})");
    delete second;
#else
    // The threadsafe style starts the test program afresh for the death test and runs it up to the
    // statement, instead of carrying on in a bare fork. The abort happens in that child, so the
    // first model here is untouched and still has to be deleted.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TELMUR_Document(fixture.data(), nullptr), "a second model of one loaded document");
    delete first;
#endif
    // Once the first is gone, a new model is whole.
    TELMUR_Document next(fixture.data(), nullptr);
    EXPECT_EQ(jsonText(next), full);
}

TEST_F(DocumentTest, NoRoomToRecordTheModelLeavesItEmptyWithError23) {
    LoadedData fixture(document(R"(<Structure id="s"/>)"));
    telmur_api::Result result;
    // Armed after the data and the result exist, so that the failure falls inside the document's
    // constructor and not in the loading.
    telmur_test::FailingAllocations failing(1);
    TELMUR_Document document(fixture.data(), &result);
    // Switched off before the checks, which may allocate memory themselves. The count of one then
    // shows that the constructor really met the failure.
    failing.stop();
    EXPECT_EQ(failing.fired(), 1);
    EXPECT_EQ(document.getTELMURDocument(), nullptr);
    // The loaded data does hold a structure, so an empty list means the model was given up as a
    // whole and not built in part.
    EXPECT_TRUE(document.getStructures().isEmpty());
    ASSERT_EQ(result.NumberOfErrors(), 1);
    EXPECT_EQ(result.GetError(0)->GetCode(), 23);
    // Running out of memory ranks as severe, whereas refusing a second model is an ordinary error.
    EXPECT_EQ(result.GetError(0)->GetSeverity(), telmur_api::eSevere);
}

TEST_F(DocumentTest, DataWithoutADocumentGivesAnEmptyModel) {
    // Two structures with no Document element around them: the data loads, but isDocument is
    // false, and the constructor below has to cope with that without a collector.
    const telmur_test::TempFile file("<Structure id=\"a\"/><Structure id=\"b\"/>");
    telmur_api::Result loadResult;
    auto* data = new TELMUR_Data(file.path().c_str(), &loadResult);
    ASSERT_FALSE(data->isDocument());
    auto* document = new TELMUR_Document(*data, nullptr);
    EXPECT_EQ(document->getTELMURDocument(), nullptr);
    EXPECT_EQ(jsonText(*document), R"({"ClassType":"Document"})");
    // The model is deleted before the data it was built from, the same order the other tests keep
    // by declaring their fixture first.
    delete document;
    delete data;
}

} // namespace
