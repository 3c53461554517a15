// Mechanism components: parts from mechanism instances and Implementation references, markers
// of the occurrence and its parts, unique JT reference paths, names and JSON.
#include "Fixture.h"

using namespace parts_test;
using Component = TELMUR_MechanismComponent;

namespace {

// ia and i123 point to the view sub by partRef, so its marker sv1 reaches a component only through
// such an instance. xa and xa2 are two references with the same label, which gives equal paths
// made of distinct objects.
const char* const kMechanism = R"(
  <MechanismRevisionView id="sub" name="SubView"><Marker id="sv1"/></MechanismRevisionView>
  <MechanismInstance id="ia" name="Gripper" partRef="#sub"><Marker id="ia1"/></MechanismInstance>
  <MechanismInstance id="ib"><Marker id="ib1"/></MechanismInstance>
  <MechanismInstance id="i123" name="123" partRef="#sub"/>
  <MechanismInstance id="i456" name="456"/>
  <MechanismInstance id="icxd"><Marker id="qC"/><Marker id="qX"/><Marker id="qD"/></MechanismInstance>
  <MechanismInstance id="irc"><Marker id="rC"/></MechanismInstance>
  <Instance id="plain"/>
  <ExternalReference id="xa"><ApplicationRef application="JT_property" label="a.jt"/></ExternalReference>
  <ExternalReference id="xb"><ApplicationRef application="JT_property" label="b.jt"/></ExternalReference>
  <ExternalReference id="xa2"><ApplicationRef application="JT_property" label="a.jt"/></ExternalReference>
  <MechanismRevisionView id="view">
    <MechanismOccurrence id="o22" instanceRefs="#ia #ib">
      <Marker id="o22m"/>
      <GDEReference id="r1" type="implementation" pathRefs="#xa"/>
      <GDEReference id="r2" type="implementation" pathRefs="#xb #xa"/>
    </MechanismOccurrence>
    <MechanismOccurrence id="o10" instanceRefs="#ib"/>
    <MechanismOccurrence id="o21" instanceRefs="#ia #ib">
      <GDEReference id="r3" type="implementation" pathRefs="#xb"/>
    </MechanismOccurrence>
    <MechanismOccurrence id="o02">
      <GDEReference id="r4" type="implementation" pathRefs="#xa"/>
      <GDEReference id="r5" type="implementation" pathRefs="#xa2"/>
    </MechanismOccurrence>
    <MechanismOccurrence id="oskip" instanceRefs="#plain #ia">
      <GDEReference id="r6" type="implements" pathRefs="#xa"/>
      <GDEReference id="r7" type="implementation" pathRefs="#ia #xb"/>
    </MechanismOccurrence>
    <MechanismOccurrence id="onone"/>
    <MechanismOccurrence id="onamed" name="Wrist" instanceRefs="#ia"/>
    <MechanismOccurrence id="odots" name="..." instanceRefs="#ia"/>
    <MechanismOccurrence id="o123" instanceRefs="#i123"/>
    <MechanismOccurrence id="o456" instanceRefs="#i456"/>
    <MechanismOccurrence id="ogrip" instanceRefs="#ib #ia"/>
    <MechanismOccurrence id="oab" instanceRefs="#icxd"><Marker id="qA"/><Marker id="qB"/></MechanismOccurrence>
    <MechanismOccurrence id="oaxb" instanceRefs="#irc">
      <Marker id="rA"/><Marker id="rX"/><Marker id="rB"/>
    </MechanismOccurrence>
  </MechanismRevisionView>
)";

class ComponentTest : public ::testing::Test {
protected:
    ComponentTest() : model(kMechanism) {}

    // The caller owns the component, which refers to objects in model; model is a fixture member
    // and so outlives whatever a test body holds.
    std::unique_ptr<Component> component(const char* occurrence) const {
        return std::unique_ptr<Component>(
            Component::create(model.get<TELMURWrapper_MechanismOccurrence>(occurrence)));
    }
    const TELMURWrapper_Marker* marker(const char* id) const {
        return &model.get<TELMURWrapper_Marker>(id);
    }

    Model model;
};

// Each element as "instance:labels", "-" for no instance, joined by " | ".
std::string partsOf(const Component& c) {
    std::string parts;
    for (const TELMUR_MechanismPartDefinitionElement* e : c.getDefinitionElements()) {
        if (!parts.empty())
            parts += " | ";
        parts += e->getInstance() ? e->getInstance()->getID().c_str() : "-";
        // The colon is written even when no label follows, so "ib:" is an instance without a JT
        // path and "-:b.jt" a path without an instance.
        parts += ':';
        const TELMUR_ApplicationRefPath path(e);
        // Entries of the path can be null and show as "?" instead of being dereferenced.
        for (int i = 0; i < path.size(); ++i)
            parts += (i ? "," : "") + std::string(path[i] ? path[i]->getLabel().c_str() : "?");
    }
    return parts;
}

// The counts are compared after filtering. For oskip the plain instance and the Implements
// reference drop out, and the path "#ia #xb" keeps only xb, which leaves one of each, a pair. o21
// has two instances against one reference, so nothing is paired and three elements result.
TEST_F(ComponentTest, InstancesAndImplementationsPairUpOnlyWhenTheirCountsMatch) {
    const struct {
        const char* occurrence;
        const char* parts;
    } cases[] = {
        {"o22", "ia:a.jt | ib:b.jt,a.jt"}, // two and two: paired in order
        {"o10", "ib:"},                    // an instance alone
        {"o21", "ia: | ib: | -:b.jt"},     // instances first, then the implementation
        {"o02", "-:a.jt | -:a.jt"},        // implementations alone
        {"oskip", "ia:b.jt"},              // plain instance, Implements, non-external path out
        {"onone", ""},                     // nothing at all
    };
    for (const auto& c : cases) {
        const std::unique_ptr<Component> comp = component(c.occurrence);
        ASSERT_TRUE(comp);
        EXPECT_EQ(partsOf(*comp), c.parts) << c.occurrence;
        // The same address, so the component points at the model's occurrence instead of holding a
        // copy.
        EXPECT_EQ(comp->getOccurrence(),
                  &model.get<TELMURWrapper_MechanismOccurrence>(c.occurrence));
    }
}

TEST_F(ComponentTest, MarkersOfTheOccurrenceItsInstancesAndThePlacedViewsBelongToIt) {
    const std::unique_ptr<Component> c = component("o22");
    EXPECT_EQ(idsOf(c->getMarkers()), "o22m");
    for (const char* id : {"o22m", "ia1", "sv1", "ib1"})
        EXPECT_TRUE(c->hasMarker(marker(id))) << id;
    EXPECT_FALSE(c->hasMarker(marker("qA")));
    EXPECT_FALSE(c->hasMarker(nullptr));

    ACL_PointerVector<TELMURWrapper_Marker> all;
    c->forEachMarker([&](const TELMURWrapper_Marker* m) {
        all.push_back(const_cast<TELMURWrapper_Marker*>(m));
    });
    // Own markers come first, then for each element the instance's markers followed by those of
    // its view: ia gives ia1 and sv1, ib has no view and gives ib1. getMarkers above returns just
    // the first group.
    EXPECT_EQ(idsOf(all), "o22m ia1 sv1 ib1");
    EXPECT_EQ(c->getNumMarkers(), 4);
}

// The row oaxb shows why the groups matter. The own group is rA rX rB, and rB moves into the slot
// of rX before the element's rC is added. Taking rX out of the joined list in that way would move
// rC there instead and give "rA rC rB".
TEST_F(ComponentTest, AddAllMarkersExceptCleansEachGroupOnItsOwn) {
    const struct {
        const char* occurrence;
        const char* except;
        const char* expected;
    } cases[] = {
        {"oab", "qX", "qA qB qC qD"},      // left out of an element's group
        {"oaxb", "rX", "rA rB rC"},        // left out of the own group
        {"o22", "sv1", "o22m ia1 ib1"},    // a marker of a placed view
        {"o22", "qA", "o22m ia1 sv1 ib1"}, // not the component's: everything
    };
    for (const auto& c : cases) {
        ACL_PointerVector<TELMURWrapper_Marker> out;
        component(c.occurrence)->addAllMarkersExcept(marker(c.except), out);
        EXPECT_EQ(idsOf(out), c.expected) << c.occurrence << " without " << c.except;
    }
}

TEST_F(ComponentTest, JtReferencePathsKeepTheFirstOfEqualPathsAcrossCalls) {
    const std::unique_ptr<Component> both = component("o22");
    const std::unique_ptr<Component> twins = component("o02");
    TELMUR_ApplicationRefPathVector paths;

    twins->addJtReferencePaths(paths);
    ASSERT_EQ(paths.size(), 1) << "equal paths of distinct references count once";
    // Of the two equal paths the one from xa stays, as its reference comes first in the
    // occurrence. The check is by address, since the label of xa2 is the same.
    EXPECT_EQ(paths[0][0],
              &model.get<TELMURWrapper_ExternalReference>("xa").getApplicationRefs()[0]);
    twins->addJtReferencePaths(paths);
    EXPECT_EQ(paths.size(), 1) << "a second call adds nothing";

    both->addJtReferencePaths(paths); // its [a.jt] is held already; [b.jt, a.jt] is new
    // A shared label is not enough for a match: [b.jt, a.jt] holds a.jt too but is a path of its
    // own.
    ASSERT_EQ(paths.size(), 2);
    EXPECT_EQ(paths[1].size(), 2);
    EXPECT_STREQ(paths[1][0]->getLabel().c_str(), "b.jt");

    // The same through one collector.
    TELMUR_ApplicationRefPathVector collected;
    // The collector writes to collected, so that vector has to outlive it. One collector serves
    // several components and keeps duplicates out across them.
    TELMUR_ApplicationRefPathCollector collector(collected);
    twins->addJtReferencePaths(collector);
    both->addJtReferencePaths(collector);
    twins->addJtReferencePaths(collector);
    ASSERT_EQ(collected.size(), 2);
    EXPECT_TRUE(collected[0] == paths[0]);
    EXPECT_TRUE(collected[1] == paths[1]);

    // Parts without JT references add no path.
    TELMUR_ApplicationRefPathVector none;
    component("o10")->addJtReferencePaths(none);
    EXPECT_EQ(none.size(), 0);
}

TEST_F(ComponentTest, NameComesFromTheOccurrenceThenTheLastNamedPartThenTheIdentifier) {
    // Set before a name is asked for, so that the rows do not depend on a rule left by another
    // test.
    Halvoran::testing::resetNameRule(); // the host's rule: "...", "123" and "456" have no variant
    // For o21 the elements are ia, ib and one without an instance. The last two give no name, so
    // "Gripper" comes from the first.
    const struct {
        const char* occurrence;
        const char* name;
    } cases[] = {
        {"onamed", "Wrist"},  // the occurrence's own name
        {"odots", "Gripper"}, // no variant for the occurrence's name: on to the parts
        {"ogrip", "Gripper"}, // the last element with a given name
        {"o21", "Gripper"},   // elements without instance are passed over, unnamed ones too
        {"o10", "o10"},       // no part with a given name: the occurrence's identifier
        {"onone", "O"},       // no parts at all: "O", not the identifier
        {"o123", "SubView"},  // no variant for the instance's name: its definition name
        {"o456", "i456"},     // ... or, without a named definition, the instance's identifier
        {"o02", "o02"},       // parts without instances
    };
    for (const auto& c : cases)
        EXPECT_STREQ(component(c.occurrence)->getName().c_str(), c.name) << c.occurrence;
}

TEST_F(ComponentTest, JsonHoldsTheOccurrenceIdTheElementsAndOnlyTheOwnMarkers) {
    // Empty lists leave out their key. o10 has no Markers key although its instance carries ib1,
    // since only the occurrence's own markers are listed at this level; an instance's markers
    // belong to its element, as the second element of o22 shows below.
    const struct {
        const char* occurrence;
        const char* keys;
    } cases[] = {
        {"o22", "ClassType Occurrence DefinitionElements Markers"},
        {"o10", "ClassType Occurrence DefinitionElements"},
        {"onone", "ClassType Occurrence"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(keysOf(jsonOf(*component(c.occurrence))), c.keys) << c.occurrence;

    const rapidjson::Document json = jsonOf(*component("o22"));
    EXPECT_STREQ(json["ClassType"].GetString(), "MechanismComponent");
    EXPECT_STREQ(json["Occurrence"].GetString(), "o22");
    ASSERT_EQ(json["DefinitionElements"].Size(), 2u);
    EXPECT_EQ(keysOf(json["DefinitionElements"][1]), "ClassType Instance Markers JtReferences");
    // One entry, o22m, whereas forEachMarker visits four markers for the same component.
    EXPECT_EQ(json["Markers"].Size(), 1u);
}

TEST_F(ComponentTest, DeletingComponentsGivesBackEverythingTheyTook) {
    // The fixture has already built the model, so the difference covers only what is made below.
    // The inner scope has to end before the second count, as that is what deletes the components
    // and paths.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        std::vector<std::unique_ptr<Component>> all;
        // The cast to a reference throws std::bad_cast if the view ever lists an occurrence of
        // another class, so the test fails instead of passing over it.
        for (const TELMURWrapper_Occurrence* o :
             model.get<TELMURWrapper_MechanismRevisionView>("view").getOccurrences())
            all.emplace_back(
                Component::create(dynamic_cast<const TELMURWrapper_MechanismOccurrence&>(*o)));
        // One component for each occurrence in the view; an occurrence added to kMechanism changes
        // this number and possibly the path count below.
        EXPECT_EQ(all.size(), 13u);
        EXPECT_TRUE(all[0]->isKindOf(TELMUR_ObjectBase::Class()));
        EXPECT_STREQ(all[0]->getClassName(), "TELMUR_MechanismComponent");
        TELMUR_ApplicationRefPathVector paths;
        for (const auto& c : all)
            c->addJtReferencePaths(paths);
        // The distinct paths are [a.jt] and [b.jt, a.jt] from o22 and [b.jt] from o21; o02 and
        // oskip only repeat them.
        EXPECT_EQ(paths.size(), 3);
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
