// The resolution step and pass for single references and reference lists, and the JSON forms
// of references and lists of identified wrappers.
#include "Fixture.h"

#include <string>
#include <vector>

namespace {

using telmur_test::canonical;
using telmur_test::document;
using telmur_test::jsonText;
using telmur_test::kTypeMismatch;
using telmur_test::LoadedData;
using telmur_test::messagesWithCode;
using telmur_test::placesWithCode;

// A wrapper with nothing to resolve, standing for the target of a reference.
class Target : public TELMURWrapper_IdObject {
public:
    explicit Target(telmur60::IdObject& object) : TELMURWrapper_IdObject(object) {}
};
// A target of a narrower wrapper class than Target.
class NarrowTarget : public Target {
public:
    using Target::Target;
};

// A revision's master reference, tried through the SDK's ResolveMasterURI, expecting a
// Structure element and a wrapper of class T.
template <class T> class MasterProbe : public TELMURWrapper_IdObject {
public:
    MasterProbe(telmur60::StructureRevision& revision, telmur_api::Result* result)
        : TELMURWrapper_IdObject(revision),
          master(CrossReference<T>::initial(revision.HasMasterURI() != 0)) {
        if (!resolveReferences_internal(result))
            clearReferencesResolved();
    }
    CrossReference<T> master;

    void writeToJson(JsonObj& obj) const override {
        TELMURWrapper_IdObject::writeToJson(obj);
        writeCrossReferenceToJson(obj, ACL_String("MasterRef"), master);
    }

protected:
    bool resolveReferences_internal(telmur_api::Result* result) override {
        auto& revision = static_cast<telmur60::StructureRevision&>(getTELMURIdObject());
        return resolveReference(
            master, telmur60::telmurClassStructure, result,
            [&](telmur_api::Handle& handle) { return revision.ResolveMasterURI(handle, nullptr); });
    }
};

// A revision view's two lists: the design-element instances through ResolveGdeInstanceURI
// (a result and a handle) and the required instances through ResolveInstanceRef (the target
// itself).
class ViewProbe : public TELMURWrapper_IdObject {
public:
    ViewProbe(telmur60::StructureRevisionView& view, telmur_api::Result* result)
        : TELMURWrapper_IdObject(view) {
        gdeInstances.sizeTo(unsigned(view.NumberOfGdeInstanceURIs()));
        instances.sizeTo(unsigned(view.NumberOfInstanceRefs()));
        if (!resolveReferences_internal(result))
            clearReferencesResolved();
    }
    CrossReferenceVector<TELMURWrapper_IdObject> gdeInstances;
    CrossReferenceVector<Target> instances;

    void writeToJson(JsonObj& obj) const override {
        TELMURWrapper_IdObject::writeToJson(obj);
        writeCrossReferenceVectorToJson(obj, ACL_String("GDEInstances"), gdeInstances);
        writeCrossReferenceVectorToJson(obj, ACL_String("RequiredInstances"), instances);
    }

protected:
    bool resolveReferences_internal(telmur_api::Result* result) override {
        auto& view = static_cast<telmur60::StructureRevisionView&>(getTELMURIdObject());
        const bool a =
            resolveReferenceList(gdeInstances, telmur60::telmurClassGDEInstance, result,
                                 [&](int i, telmur_api::Handle& handle) {
                                     return view.ResolveGdeInstanceURI(i, handle, nullptr);
                                 });
        const bool b =
            resolveReferenceTargetList(instances, telmur60::telmurClassInstance, result,
                                       [&](int i) { return view.ResolveInstanceRef(i, nullptr); });
        return a && b;
    }
};

// Exposes the protected list writers.
struct Writers : TELMURWrapper_IdObject {
    using TELMURWrapper_IdObject::writeCrossReferenceVectorToJson;
    using TELMURWrapper_IdObject::writeIdObjectsToJson;
};

using ResolutionTest = model_test::ModelTest;

struct SingleCase {
    const char* name;
    const char* masterRef; // the attribute as written, or null for none
    bool wrapTarget;       // the structure "s" has a wrapper before the revision's
    bool withResult;
    const char* json; // the revision probe's JSON after construction
    int code;         // the code reported into the result, or 0
};

const SingleCase kSingleCases[] = {
    {"NoUri", nullptr, true, true, R"({"ClassType":"IdObject"})", 0},
    {"EmptyUri", "", true, true, R"({"ClassType":"IdObject"})", 0},
    {"Found", "#s", true, true, R"({"ClassType":"IdObject","MasterRef":"s"})", 0},
    {"NotWrappedYet", "#s", false, true, R"({"ClassType":"IdObject","MasterRef":"?"})", 0},
    {"WrongClass", "#v", true, true, R"({"ClassType":"IdObject"})", 517},
    {"NoSuchId", "#nosuch", true, true, R"({"ClassType":"IdObject"})", 10},
    {"OtherFile", "other.xml#s", true, true, R"({"ClassType":"IdObject"})", 11},
    {"NoSuchIdWithoutResult", "#nosuch", true, false, R"({"ClassType":"IdObject","MasterRef":"?"})",
     0},
};

class SingleReferenceTest : public ResolutionTest,
                            public ::testing::WithParamInterface<SingleCase> {};

TEST_P(SingleReferenceTest, ConstructorAttempt) {
    const SingleCase& c = GetParam();
    std::string revision = "<StructureRevision id=\"r\"";
    if (c.masterRef)
        revision += std::string(" masterRef=\"") + c.masterRef + "\"";
    revision += "/>";
    LoadedData fixture(
        document("<Structure id=\"s\"/>\n" + revision + "\n<StructureRevisionView id=\"v\"/>"));
    ASSERT_TRUE(fixture.data().isDocument());

    Target* target = c.wrapTarget ? new Target(*fixture.structures()[0]) : nullptr;
    telmur_api::Result result;
    auto* probe = new MasterProbe<TELMURWrapper_IdObject>(*fixture.revisions()[0],
                                                          c.withResult ? &result : nullptr);
    EXPECT_EQ(jsonText(*probe), c.json);
    EXPECT_EQ(probe->areReferencesResolved(), probe->master.isResolved());
    if (c.code) {
        ASSERT_EQ(result.NumberOfErrors(), 1);
        EXPECT_EQ(result.GetError(0)->GetCode(), c.code);
    } else {
        EXPECT_EQ(result.NumberOfErrors(), 0);
    }
    if (c.code == 517) {
        // Reported for the revision whose reference does not fit.
        EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});
        EXPECT_EQ(placesWithCode(result, 517), std::vector<std::string>{"4 r"});
    }

    // A pass changes nothing that is settled, and a target that has no wrapper anywhere stays
    // unresolved; only the failure that had no collector to go to is settled now.
    telmur_api::Result passResult;
    TELMURWrapper_IdObject::resolveAllReferences(&passResult);
    const bool settledByPass = !c.withResult;
    EXPECT_EQ(jsonText(*probe), settledByPass ? R"({"ClassType":"IdObject"})" : c.json);
    EXPECT_EQ(passResult.NumberOfErrors(), settledByPass ? 1 : 0);
    delete probe;
    delete target;
}

INSTANTIATE_TEST_SUITE_P(Cases, SingleReferenceTest, ::testing::ValuesIn(kSingleCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResolutionTest, LaterPassSettlesWhatTheConstructorLeftOpen) {
    LoadedData fixture(document("<StructureRevision id=\"r\" masterRef=\"#s\"/>\n"
                                "<StructureRevision id=\"bad\" masterRef=\"#nosuch\"/>\n"
                                "<Structure id=\"s\"/>"));
    const auto revisions = fixture.revisions();
    // Without a collector, an SDK failure leaves the entry open; the target of the other one
    // is wrapped only afterwards.
    auto* r = new MasterProbe<TELMURWrapper_IdObject>(*revisions[0], nullptr);
    auto* bad = new MasterProbe<TELMURWrapper_IdObject>(*revisions[1], nullptr);
    EXPECT_FALSE(r->areReferencesResolved());
    EXPECT_FALSE(bad->areReferencesResolved());
    auto* s = new Target(*fixture.structures()[0]);

    telmur_api::Result result;
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(r->master.target(), s);
    EXPECT_TRUE(bad->master.isAbsent());
    EXPECT_TRUE(r->areReferencesResolved());
    EXPECT_TRUE(bad->areReferencesResolved());
    ASSERT_EQ(result.NumberOfErrors(), 1);
    EXPECT_EQ(result.GetError(0)->GetCode(), 10);

    // A settled reference stays as it is, even after its target is gone.
    delete s;
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(result.NumberOfErrors(), 1);
    delete r;
    delete bad;
}

TEST_F(ResolutionTest, TargetWrapperOfAnotherClassDoesNotFit) {
    LoadedData fixture(
        document("<Structure id=\"s\"/>\n<StructureRevision id=\"r\" masterRef=\"#s\"/>\n"
                 "<StructureRevision id=\"r2\" masterRef=\"#s\"/>"));
    const auto revisions = fixture.revisions();
    auto* s = new Target(*fixture.structures()[0]); // a Target, not a NarrowTarget
    telmur_api::Result result;
    auto* wide = new MasterProbe<Target>(*revisions[0], &result);
    auto* narrow = new MasterProbe<NarrowTarget>(*revisions[1], &result);
    EXPECT_EQ(wide->master.target(), s);
    EXPECT_TRUE(narrow->master.isAbsent());
    EXPECT_EQ(messagesWithCode(result, 517), std::vector<std::string>{kTypeMismatch});
    EXPECT_EQ(placesWithCode(result, 517), std::vector<std::string>{"5 r2"});
    delete narrow;
    delete wide;
    delete s;
}

// The same check for the library's wrapper classes, told apart by their class records: a
// structure wrapper fits a reference to structures or to managed elements, a wrapper of a class
// outside that family does not.
TEST_F(ResolutionTest, LibraryWrapperClassesFitByTheirRecords) {
    LoadedData fixture(document("<Structure id=\"s\"/>\n<Structure id=\"t\"/>\n"
                                "<StructureRevision id=\"r\" masterRef=\"#s\"/>\n"
                                "<StructureRevision id=\"r2\" masterRef=\"#s\"/>\n"
                                "<StructureRevision id=\"r3\" masterRef=\"#t\"/>"));
    const auto structures = fixture.structures();
    const auto revisions = fixture.revisions();
    auto* s = TELMURWrapper_Structure::create(*structures[0], nullptr);
    auto* t = new Target(*structures[1]); // of no library class below the identified wrapper
    telmur_api::Result result;
    auto* exact = new MasterProbe<TELMURWrapper_Structure>(*revisions[0], &result);
    auto* base = new MasterProbe<TELMURWrapper_Managed>(*revisions[1], &result);
    auto* outside = new MasterProbe<TELMURWrapper_Structure>(*revisions[2], &result);
    EXPECT_EQ(exact->master.target(), s);
    EXPECT_EQ(base->master.target(), s);
    EXPECT_TRUE(outside->master.isAbsent());
    EXPECT_EQ(placesWithCode(result, 517), std::vector<std::string>{"7 r3"});
    delete outside;
    delete base;
    delete exact;
    delete t;
    delete s;
}

TEST_F(ResolutionTest, ListsSettleEachEntryOnItsOwn) {
    LoadedData fixture(document(R"(
<GDEInstance id="g1"/>
<Structure id="s"/>
<GDEInstance id="g2"/>
<Instance id="i1"/>
<StructureRevisionView id="v" gdeInstanceRefs="#g1 #s #g2 #n1 #n2"
                        instanceRefs="#i1 #nosuch #s #i2"/>
<Instance id="i2"/>)"));
    const auto owners = fixture.attribOwners();
    ASSERT_EQ(owners.size(), 5u);
    // g1 and i1 have wrappers before the view, g2 and i2 only after it.
    auto* g1 = new Target(*owners[0]);
    auto* i1 = new Target(*owners[2]);
    telmur_api::Result result;
    auto* view = new ViewProbe(static_cast<telmur60::StructureRevisionView&>(*owners[3]), &result);
    EXPECT_EQ(jsonText(*view), canonical(R"({"ClassType":"IdObject",
        "GDEInstances":["g1","-","?","-","-"],
        "RequiredInstances":["i1","-","-","?"]})"));
    EXPECT_FALSE(view->areReferencesResolved());
    // Entries are tried from the last to the first: n2 is reported before n1; the structure is
    // of the wrong class in both lists.
    ASSERT_EQ(result.NumberOfErrors(), 4);
    EXPECT_NE(std::string(result.GetError(0)->GetMessage()).find("n2"), std::string::npos);
    EXPECT_NE(std::string(result.GetError(1)->GetMessage()).find("n1"), std::string::npos);
    EXPECT_EQ(placesWithCode(result, 517), std::vector<std::string>(2, "8 v"));

    auto* g2 = new Target(*owners[1]);
    auto* i2 = new Target(*owners[4]);
    TELMURWrapper_IdObject::resolveAllReferences(&result);
    EXPECT_EQ(jsonText(*view), canonical(R"({"ClassType":"IdObject",
        "GDEInstances":["g1","-","g2","-","-"],
        "RequiredInstances":["i1","-","-","i2"]})"));
    EXPECT_TRUE(view->areReferencesResolved());
    EXPECT_EQ(result.NumberOfErrors(), 4);
    for (TELMURWrapper_IdObject* w : std::vector<TELMURWrapper_IdObject*>{view, g1, g2, i1, i2})
        delete w;
}

TEST_F(ResolutionTest, ListWritersLeaveOutEmptyLists) {
    LoadedData fixture(document("<Structure id=\"a\"/><Structure id=\"b\"/>"));
    const auto elements = fixture.structures();
    auto* a = new Target(*elements[0]);
    auto* b = new Target(*elements[1]);

    Halvoran::JsonDocument json;
    ACL_PointerVector<Target> none;
    ACL_PointerVector<Target> two;
    two.push_back(b);
    two.push_back(a);
    CrossReferenceVector<Target> noRefs;
    Writers::writeIdObjectsToJson(json.root(), ACL_String("None"), none);
    Writers::writeCrossReferenceVectorToJson(json.root(), ACL_String("NoRefs"), noRefs);
    Writers::writeIdObjectsToJson(json.root(), ACL_String("Two"), two);
    EXPECT_EQ(canonical(json.toString(false)),
              R"({"Two":{"b":{"ClassType":"IdObject"},"a":{"ClassType":"IdObject"}}})");
    delete a;
    delete b;
}

TEST(CrossReferenceTest, States) {
    const CrossReference<TELMURWrapper_IdObject> unresolved;
    EXPECT_FALSE(unresolved.isResolved());
    EXPECT_TRUE(static_cast<bool>(unresolved));
    EXPECT_EQ(unresolved.target(), nullptr);

    const auto absent = CrossReference<TELMURWrapper_IdObject>::absent();
    EXPECT_TRUE(absent.isResolved());
    EXPECT_FALSE(static_cast<bool>(absent));
    EXPECT_EQ(absent.ptr(), nullptr);
    EXPECT_TRUE(CrossReference<TELMURWrapper_IdObject>::initial(false).isAbsent());
    EXPECT_TRUE(CrossReference<TELMURWrapper_IdObject>::initial(true).isUnresolved());

    // Sizing a list sets exactly the capacity asked for, with every entry unresolved.
    CrossReferenceVector<TELMURWrapper_IdObject> list;
    list.sizeTo(3);
    EXPECT_EQ(list.size(), 3);
    EXPECT_EQ(list.capacity(), 3u);
    EXPECT_FALSE(list.isResolved());
    for (auto& entry : list)
        entry.setAbsent();
    EXPECT_TRUE(list.isResolved());
}

} // namespace
