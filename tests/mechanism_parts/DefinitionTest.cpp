// Part definition elements and JT reference paths: markers of an instance and the view it
// places, the sub-mechanism, the JT references of external references, names, JSON, and paths
// collected without duplicates.
#include "Fixture.h"
#include "support/AllocatorBalance.h"

#include <random>

using namespace parts_test;
using Element = TELMUR_MechanismPartDefinitionElement;

namespace {

// Each test relies on particular entries here. e1 has its JT_property second, e2 has no
// ApplicationRef, e3 has two candidates, e4 differs in letter case, and e5 repeats e1's label in a
// separate object. The order of the Marker elements is the order the expected id strings spell
// out, so moving one breaks several tests.
const char* const kParts = R"(
  <Mechanism id="subm" name="GripperMaster"/>
  <MechanismRevision id="subrev" name="GripperRevision" revision="A" masterRef="#subm"/>
  <MechanismRevisionView id="subview" name="GripperView" revisionRef="#subrev">
    <Marker id="v1" name="v1"/><Marker id="v2" name="v2"/><Marker id="v3" name="v3"/>
  </MechanismRevisionView>
  <StructureRevisionView id="plainview" name="Plain"/>
  <MechanismInstance id="inst" name="Hand" partRef="#subview">
    <Marker id="i1" name="i1"/><Marker id="i2" name="i2"/>
  </MechanismInstance>
  <MechanismInstance id="plaininst" partRef="#plainview"><Marker id="p1"/></MechanismInstance>
  <MechanismInstance id="abcx">
    <Marker id="mA"/><Marker id="mX"/><Marker id="mB"/><Marker id="mC"/>
  </MechanismInstance>
  <ExternalReference id="e1">
    <ApplicationRef application="X" label="x"/>
    <ApplicationRef application="JT_property" label="a.jt"/>
  </ExternalReference>
  <ExternalReference id="e2"/>
  <ExternalReference id="e3">
    <ApplicationRef application="JT_property" label="first.jt"/>
    <ApplicationRef application="JT_property" label="second.jt"/>
  </ExternalReference>
  <ExternalReference id="e4"><ApplicationRef application="jt_property" label="lower.jt"/></ExternalReference>
  <ExternalReference id="e5"><ApplicationRef application="JT_property" label="a.jt"/></ExternalReference>
)";

// Loads kParts anew for each test and builds elements from it by id. Elements and paths point at
// wrappers that the model owns, so they must not be used after the fixture is gone.
class DefinitionTest : public ::testing::Test {
protected:
    DefinitionTest() : model(kParts) {}

    const TELMURWrapper_MechanismInstance& instance(const char* id) const {
        return model.get<TELMURWrapper_MechanismInstance>(id);
    }
    // The external references with these ids, in order.
    Element::ExternalReferences references(std::initializer_list<const char*> ids) const {
        Element::ExternalReferences list;
        // The list takes non-const pointers while a const model hands out const wrappers, hence
        // the cast. The same id may be given twice.
        for (const char* id : ids)
            list.push_back(const_cast<TELMURWrapper_ExternalReference*>(
                &model.get<TELMURWrapper_ExternalReference>(id)));
        return list;
    }
    // Wraps the pointer from create so that the caller owns the element. The instance may be null,
    // which gives an element with external references alone.
    std::unique_ptr<Element> element(const TELMURWrapper_MechanismInstance* instance,
                                     std::initializer_list<const char*> ids) const {
        return std::unique_ptr<Element>(Element::create(instance, references(ids)));
    }

    // Declared before the model on purpose: members are built in order and destroyed in reverse,
    // so the accept-all rule is set before loading starts and is lifted after the model is gone.
    // With it, names come back as written, not as variants.
    ScopedNameRule rule{acceptAll};
    Model model;
};

// The labels of a path, "-" for an absent entry.
std::string labelsOf(const TELMUR_ApplicationRefPath& path) {
    std::string labels;
    for (const TELMURWrapper_ApplicationRef* reference : path) {
        // The separator depends on text being there already, which works because an absent entry
        // still writes "-". For e1, e2, e3 and e4 the result is "a.jt - first.jt -".
        if (!labels.empty())
            labels += ' ';
        labels += reference ? reference->getLabel().c_str() : "-";
    }
    return labels;
}

TEST_F(DefinitionTest, InstanceGivesItsMarkersThenThoseOfTheMechanismViewItPlaces) {
    const std::unique_ptr<Element> e(Element::create(instance("inst")));
    ASSERT_TRUE(e);
    EXPECT_EQ(idsOf(e->getMarkers()), "i1 i2 v1 v2 v3");
    EXPECT_EQ(e->getInstance(), &instance("inst"));
    // These three follow the reference chain of the XML: partRef leads from inst to subview,
    // revisionRef from there to subrev, and masterRef on to subm.
    EXPECT_EQ(e->getRevisionView(), &model.get<TELMURWrapper_MechanismRevisionView>("subview"));
    EXPECT_EQ(e->getRevision(), &model.get<TELMURWrapper_MechanismRevision>("subrev"));
    EXPECT_EQ(e->getMaster(), &model.get<TELMURWrapper_Mechanism>("subm"));
    EXPECT_FALSE(e->hasJtReferences());
    // A path can be made from an element without JT references; it is simply empty.
    EXPECT_TRUE(TELMUR_ApplicationRefPath(e.get()).isEmpty());
    EXPECT_TRUE(e->hasMarker(&model.get<TELMURWrapper_Marker>("v3")));
    // p1 exists in the same model but belongs to plaininst, so this shows that the lookup is
    // limited to the element's own markers.
    EXPECT_FALSE(e->hasMarker(&model.get<TELMURWrapper_Marker>("p1")));
    EXPECT_TRUE(e->isKindOf(TELMUR_MechanismDefinition::Class()));

    const rapidjson::Document json = jsonOf(*e);
    // The key string is compared whole, so it fixes the order of the members and also shows that
    // JtReferences is left out when there are none.
    EXPECT_EQ(keysOf(json), "ClassType Master Revision RevisionView Instance Markers");
    EXPECT_STREQ(json["ClassType"].GetString(), "MechanismDefinitionElement");
    EXPECT_STREQ(json["Master"]["ClassType"].GetString(), "Mechanism");
    EXPECT_STREQ(json["Revision"]["ClassType"].GetString(), "MechanismRevision");
    EXPECT_STREQ(json["RevisionView"]["ClassType"].GetString(), "MechanismRevisionView");
    EXPECT_STREQ(json["Instance"]["ClassType"].GetString(), "MechanismInstance");
    std::string names;
    for (const auto& marker : json["Markers"].GetArray())
        names += std::string(marker["Name"].GetString()) + " ";
    // The trailing space comes from the loop, which adds one after every name.
    EXPECT_EQ(names, "i1 i2 v1 v2 v3 ");
}

// plaininst places a StructureRevisionView, which is not a mechanism view. The element therefore
// has no definition: the view getter gives null and the Master, Revision and RevisionView keys
// disappear from the JSON.
TEST_F(DefinitionTest, PlainStructurePartGivesOnlyTheInstanceMarkers) {
    const std::unique_ptr<Element> e(Element::create(instance("plaininst")));
    EXPECT_EQ(idsOf(e->getMarkers()), "p1");
    EXPECT_EQ(e->getRevisionView(), nullptr);
    EXPECT_EQ(keysOf(jsonOf(*e)), "ClassType Instance Markers");
}

// One path entry is made for each external reference. In e1 the first ApplicationRef is passed
// over because its application is X, in e3 the earlier of two matches wins, and e2 and e4 yield
// null entries.
TEST_F(DefinitionTest, JtReferencesAreTheFirstExactJtPropertyOfEachExternalReference) {
    const std::unique_ptr<Element> e = element(nullptr, {"e1", "e2", "e3", "e4"});
    ASSERT_TRUE(e->hasJtReferences());
    const TELMUR_ApplicationRefPath path(e.get());
    EXPECT_EQ(labelsOf(path), "a.jt - first.jt -");
    // Compared by address: the entry is the second ApplicationRef held by e1 itself, not a copy
    // with the same label.
    EXPECT_EQ(path[0],
              model.get<TELMURWrapper_ExternalReference>("e1").getApplicationRefs().begin() + 1);

    // Without an instance: no name, no markers, no definition.
    EXPECT_FALSE(e->hasGivenName());
    EXPECT_STREQ(e->getName().c_str(), "");
    const rapidjson::Document json = jsonOf(*e);
    EXPECT_EQ(keysOf(json), "ClassType JtReferences");
    const auto& refs = json["JtReferences"];
    ASSERT_EQ(refs.Size(), 4u) << "absent entries keep their places";
    EXPECT_STREQ(refs[0]["Label"].GetString(), "a.jt");
    // An absent entry is written as a value without keys, so index 1 still stands for e2 and index
    // 2 for e3.
    EXPECT_EQ(keysOf(refs[1]), "");
    EXPECT_STREQ(refs[2]["Label"].GetString(), "first.jt");
    EXPECT_EQ(keysOf(refs[3]), "");

    // getJtReferencePath appends without clearing.
    TELMUR_ApplicationRefPath longer(e.get());
    // The path already holds four entries from its constructor, so this call brings it to eight. A
    // caller that wants a fresh path has to pass an empty one.
    e->getJtReferencePath(longer);
    EXPECT_EQ(labelsOf(longer), "a.jt - first.jt - a.jt - first.jt -");
}

TEST_F(DefinitionTest, PathsCompareEntryByEntryAndHashAlikeWhenEqual) {
    struct Case {
        // The arrays behind these lists live as long as cases because the aggregate is initialised
        // in place. A list assigned to a Case later would be left pointing at a dead array.
        std::initializer_list<const char*> a, b;
        bool equal;
    };
    const Case cases[] = {
        {{"e1"}, {"e1"}, true},              // the same objects
        {{"e1"}, {"e5"}, true},              // distinct objects, equal application and label
        {{"e1", "e2"}, {"e5", "e2"}, true},  // absent entries equal each other
        {{"e2"}, {"e4"}, true},              // both absent
        {{"e2"}, {"e1"}, false},             // absent against present
        {{"e1"}, {"e3"}, false},             // different labels
        {{"e1"}, {"e1", "e2"}, false},       // different lengths
        {{"e1", "e3"}, {"e3", "e1"}, false}, // order matters
    };
    for (const Case& c : cases) {
        // The temporary element is destroyed at the end of this statement. The path stays usable
        // because its entries point at ApplicationRefs of the model, not at anything in the
        // element.
        const TELMUR_ApplicationRefPath a(element(nullptr, c.a).get());
        const TELMUR_ApplicationRefPath b(element(nullptr, c.b).get());
        SCOPED_TRACE(labelsOf(a) + " / " + labelsOf(b));
        EXPECT_EQ(a == b, c.equal);
        EXPECT_EQ(a != b, !c.equal);
        EXPECT_EQ(b == a, c.equal);
        // Hashes are compared for equal paths alone, since unequal paths may share a hash by
        // chance.
        if (c.equal) {
            EXPECT_EQ(a.hash(), b.hash());
        }
    }
    // A null element is accepted and gives the same empty path as the default constructor.
    EXPECT_TRUE(TELMUR_ApplicationRefPath() == TELMUR_ApplicationRefPath(nullptr));
}

// The markers are appended first, then the excluded one is removed by moving the last entry into
// its slot, so order is not kept. For abcx the list goes from p1 mA mX mB mC to p1 mA mC mB; for
// inst without i2, v3 lands between i1 and v1.
TEST_F(DefinitionTest, AddAllMarkersExceptCleansOnlyTheAppendedPartFromItsEnd) {
    const std::unique_ptr<Element> abcx(Element::create(instance("abcx")));
    const std::unique_ptr<Element> hand(Element::create(instance("inst")));
    const TELMURWrapper_Marker* x = &model.get<TELMURWrapper_Marker>("mX");
    const TELMURWrapper_Marker* i2 = &model.get<TELMURWrapper_Marker>("i2");
    struct Case {
        const Element* element;
        const TELMURWrapper_Marker* except;
        const char* expected;
    };
    const Case cases[] = {
        {abcx.get(), x, "p1 mA mC mB"},             // the last element takes the freed slot
        {hand.get(), i2, "p1 i1 v3 v1 v2"},         //
        {hand.get(), x, "p1 i1 i2 v1 v2 v3"},       // a marker the element does not hold
        {hand.get(), nullptr, "p1 i1 i2 v1 v2 v3"}, // null leaves nothing out
    };
    for (const Case& c : cases) {
        ACL_PointerVector<TELMURWrapper_Marker> out;
        // p1 stands for what a caller has already gathered, and must stay in front in each case.
        out.push_back(const_cast<TELMURWrapper_Marker*>(&model.get<TELMURWrapper_Marker>("p1")));
        c.element->addAllMarkersExcept(c.except, out);
        EXPECT_EQ(idsOf(out), c.expected);
    }
    // The earlier entries of the list are never touched, even when they hold the marker.
    ACL_PointerVector<TELMURWrapper_Marker> out;
    // mX is now in the list twice after the append: once here at index 0 and once from abcx at
    // index 2. The second is the one removed, giving mX mA mC mB.
    out.push_back(const_cast<TELMURWrapper_Marker*>(x));
    abcx->addAllMarkersExcept(x, out);
    EXPECT_EQ(idsOf(out), "mX mA mC mB");
}

TEST_F(DefinitionTest, CopiesShareTheMarkerListsAndPointToTheSameWrappers) {
    // Taken once the fixture has loaded its model, so the model's blocks are in both counts and a
    // difference comes from the elements made below.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        const std::unique_ptr<Element> e = element(&instance("inst"), {"e1", "e3"});
        Element copy(*e);
        EXPECT_EQ(idsOf(copy.getMarkers()), "i1 i2 v1 v2 v3");
        // Compares the addresses of the lists: copying an element shares its marker list and does
        // not duplicate it.
        EXPECT_EQ(copy.getMarkers().instanceList(), e->getMarkers().instanceList());
        EXPECT_EQ(copy.getMaster(), e->getMaster());
        EXPECT_TRUE(TELMUR_ApplicationRefPath(&copy) == TELMUR_ApplicationRefPath(e.get()));
        // Takes over from copy, which is not looked at again afterwards.
        Element moved(std::move(copy));
        EXPECT_EQ(idsOf(moved.getMarkers()), "i1 i2 v1 v2 v3");
    }
    // The element, its copy and the moved one are all destroyed by now, so a shared list released
    // too rarely would show up here as extra live blocks.
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

// A definition part named in several ways: the element's own name and its definition name.
struct NameCase {
    const char* what;
    // Must begin with id=" because the test cuts the identifier out from offset 4 to build the
    // instance's partRef.
    const char* view;     // attributes of the placed view
    // The text up to the first space is the element's class and the rest its attributes; id and
    // masterRef are added by the test and must not be given here.
    const char* revision; // the element placed as the view's revision, with attributes
    const char* master;   // the element placed as the revision's master, with attributes
    const char* instance; // attributes of the instance
    // Expected from the first usable name of view, revision and master, and after those from the
    // view's identifier: "9-v" loses its digit and becomes "_v".
    const char* definitionName;
    // Tells whether a name attribute was found, not whether its text was usable: name="" gives the
    // identifier "vw" and still true.
    bool definitionGiven;
    // The instance's own name comes first, then a given definition name, then the instance's
    // identifier. That is why "123" leads to "View", while a part with no name at all gives "in"
    // and not "vw".
    const char* elementName;
    bool elementGiven;
};

// Uses no fixture, because DefinitionTest would install the accept-all rule and names without a
// variant could not be tried.
TEST(DefinitionNameTest, NamesAreTriedInOrderUntilOneIsAcceptable) {
    Halvoran::testing::resetNameRule(); // the host's own rule: "..." and "123" have no variant
    const NameCase cases[] = {
        {"view first", R"(id="vw" name="View")", R"(MechanismRevision name="Rev")",
         R"(Mechanism name="Mas")", R"(id="in")", "View", true, "View", true},
        {"view name without variant: the revision", R"(id="vw" name="...")",
         R"(MechanismRevision name="Rev")", R"(Mechanism name="Mas")", R"(id="in")", "Rev", true,
         "Rev", true},
        {"then the master", R"(id="vw")", R"(MechanismRevision)", R"(Mechanism name="Mas")",
         R"(id="in")", "Mas", true, "Mas", true},
        {"a plain revision and master are not used", R"(id="vw")",
         R"(StructureRevision name="Rev")", R"(Mechanism name="Mas")", R"(id="in")", "vw", false,
         "in", false},
        {"a plain master is not used", R"(id="vw")", R"(MechanismRevision)",
         R"(Structure name="Mas")", R"(id="in")", "vw", false, "in", false},
        {"an empty name counts as given", R"(id="vw" name="")", R"(MechanismRevision)",
         R"(Mechanism)", R"(id="in")", "vw", true, "vw", true},
        {"the instance's name first", R"(id="vw" name="View")", R"(MechanismRevision)",
         R"(Mechanism)", R"(id="in" name="Hand")", "View", true, "Hand", true},
        {"instance name without variant", R"(id="vw" name="View")", R"(MechanismRevision)",
         R"(Mechanism)", R"(id="in" name="123")", "View", true, "View", true},
        {"nothing named, identifiers without variant", R"(id="1")", R"(MechanismRevision)",
         R"(Mechanism)", R"(id="2" name="...")", "O", false, "O", true},
        {"identifier with a variant", R"(id="9-v")", R"(MechanismRevision)", R"(Mechanism)",
         R"(id="in-1")", "_v", false, "in_1", false},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::string revisionClass = c.revision, masterClass = c.master;
        // Without a space, find returns npos and substr keeps the whole text, so a bare
        // "MechanismRevision" works too.
        revisionClass = revisionClass.substr(0, revisionClass.find(' '));
        masterClass = masterClass.substr(0, masterClass.find(' '));
        // Starts right after the class name and so keeps the leading space: for a revision named
        // Rev it is the space followed by name="Rev". It is empty when there are no attributes.
        const std::string revisionAttributes = std::string(c.revision).substr(revisionClass.size());
        const std::string masterAttributes = std::string(c.master).substr(masterClass.size());
        // Joins master, revision, view and instance, linked by their references. The partRef is
        // the text between offset 4 and the next quote: in id="vw" that quote is at 6, which
        // leaves the two characters vw. The instance has to stay at the end, since it is looked up
        // as the last element.
        const Model model("<" + masterClass + " id=\"ma\"" + masterAttributes + "/>\n<" +
                          revisionClass + " id=\"re\" masterRef=\"#ma\"" + revisionAttributes +
                          "/>\n<MechanismRevisionView " + c.view +
                          " revisionRef=\"#re\"/>\n<MechanismInstance partRef=\"#" +
                          std::string(c.view).substr(4, std::string(c.view).find('"', 4) - 4) +
                          "\" " + c.instance + "/>");
        // The cast to a reference throws if the last owner is not a mechanism instance, so a
        // change in the element order above fails at once.
        const auto& instance = dynamic_cast<const TELMURWrapper_MechanismInstance&>(
            *model.document().getAttribOwners().last());
        const std::unique_ptr<Element> e(Element::create(instance));
        EXPECT_STREQ(e->getDefinitionName().c_str(), c.definitionName);
        EXPECT_EQ(e->hasDefinitionGivenName(), c.definitionGiven);
        EXPECT_STREQ(e->getName().c_str(), c.elementName);
        EXPECT_EQ(e->hasGivenName(), c.elementGiven);
    }
}

// The collector keeps what comparing every new path with all earlier ones keeps.
TEST_F(DefinitionTest, CollectorKeepsTheFirstOfEveryEqualSetLikeTheFullComparison) {
    const char* const ids[] = {"e1", "e2", "e3", "e4", "e5"};
    // The fixed seed makes every run use the same sequence, so a failure can be repeated.
    std::mt19937 random(7);
    TELMUR_ApplicationRefPathVector expected, collected;
    // Both start with paths held already, duplicates among them.
    for (const char* first : {"e1", "e1", "e3"}) {
        expected.push_back(TELMUR_ApplicationRefPath(element(nullptr, {first}).get()));
        collected.push_back(expected.last());
    }
    // Created after the list is filled, so the paths already there count as earlier ones. The two
    // equal e1 paths at the start both stay: duplicates are refused on adding, not cleaned up
    // afterwards.
    TELMUR_ApplicationRefPathCollector collector(collected);
    for (int n = 0; n < 3000; ++n) {
        Element::ExternalReferences refs;
        const int length = 1 + int(random() % 3);
        for (int i = 0; i < length; ++i)
            refs.push_back(const_cast<TELMURWrapper_ExternalReference*>(
                &model.get<TELMURWrapper_ExternalReference>(ids[random() % 5])));
        const std::unique_ptr<Element> e(Element::create(nullptr, refs));
        // The full comparison: append, compare with every earlier path, remove on a match.
        expected.push_back(TELMUR_ApplicationRefPath(e.get()));
        // Starts at size - 2 to leave out the path just appended, which would match itself. The
        // index is signed so that the loop can end at -1.
        for (int i = expected.size() - 2; i >= 0; --i)
            if (expected[std::size_t(i)] == expected.last()) {
                expected.removeLast();
                // Needed for correctness, not just speed: after the removal, last() is a different
                // path and further comparisons would be wrong.
                break;
            }
        collector.add(*e);
    }
    ASSERT_EQ(collected.size(), expected.size());
    for (int i = 0; i < expected.size(); ++i) {
        const auto& a = collected[std::size_t(i)];
        const auto& b = expected[std::size_t(i)];
        ASSERT_EQ(a.size(), b.size()) << i;
        // Entries are compared as pointers because path equality cannot tell e1 from e5. A
        // collector that replaced a held path by a later equal one would pass a comparison with ==
        // but fail here.
        for (int j = 0; j < a.size(); ++j)
            EXPECT_EQ(a[j], b[j]) << i << " " << j << " (the very first objects are kept)";
    }
    // An element without JT references adds nothing.
    EXPECT_FALSE(collector.add(*std::unique_ptr<Element>(Element::create(instance("inst")))));
}

TEST_F(DefinitionTest, CollectorFallsBackToComparingAllPathsWhenMemoryRunsOut) {
    TELMUR_ApplicationRefPathVector paths;
    paths.reserve(4); // so that the failing allocation is the index's
    TELMUR_ApplicationRefPathCollector collector(paths);
    const std::unique_ptr<Element> a = element(nullptr, {"e1"});
    const std::unique_ptr<Element> b = element(nullptr, {"e5"}); // equal to a's path
    const std::unique_ptr<Element> c = element(nullptr, {"e3"});
    // Built before the failing scope, so that their own allocations are not the ones that fail.
    TELMUR_ApplicationRefPath pa(a.get()), pb(b.get()), pc(c.get());
    { // the index's first buffer
        telmur_test::FailingAllocations failing(1);
        // The path is moved in, so that no copy has to be allocated. The addition must succeed
        // although the index gets no memory.
        EXPECT_TRUE(collector.add(std::move(pa)));
        // Proves that an allocation really failed; without this the test could pass while never
        // reaching the fallback.
        EXPECT_EQ(failing.fired(), 1);
    }
    // pb equals pa, which was added while the index had no buffer, so the duplicate has to be
    // found all the same.
    EXPECT_FALSE(collector.add(pb));
    EXPECT_TRUE(collector.add(pc));
    EXPECT_FALSE(collector.add(pc));
    // The paths of e1 and e3 remain; the two refused additions left nothing behind.
    EXPECT_EQ(paths.size(), 2);
}

} // namespace
