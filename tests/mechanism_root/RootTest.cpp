// The mechanism root: the view it describes, its candidate roots, their reordering by the
// callback, the resolution of the hierarchies, the names, JT paths, JSON and memory.
#include "Fixture.h"
#include "support/AllocatorBalance.h"

#include <functional>
#include <stdexcept>

using namespace root_test;
using Root = TELMUR_MechanismRoot;

namespace {

// One document of the view selection. The test puts kDefinitions in front of the body, so the body
// holds just headers and views.
struct ViewCase {
    const char* what;
    std::string body;
    const char* trees; // as treesOf writes them
};

TEST(RootViews, TheOneMechanismViewWithOccurrencesIsTheMechanism) {
    // Once there is a header, its list alone decides: a header that lists only #xfix gives null,
    // although the document has a usable view. Listed views without occurrences and entries of
    // other kinds are not counted, so "#yview #xview" with an empty yview still leaves one.
    // Entries are counted and not distinct views, so two headers naming the same view give two and
    // hence null. The attribute owners are looked at where no header exists.
    const ViewCase cases[] = {
        {"a header lists one view",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#xview\"/>" + viewXml("x"), "xA(xB)"},
        {"a header lists two views with occurrences",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#xview #yview\"/>" + viewXml("x") +
             viewXml("y"),
         "null"},
        {"two headers list the same view",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#xview\"/>"
         "<DocumentHeader id=\"h2\" traverseRootRefs=\"#xview\"/>" +
             viewXml("x"),
         "null"},
        {"the second view has no occurrences",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#yview #xview\"/>" + viewXml("x") +
             viewXml("y", true),
         "xA(xB)"},
        {"entries that are no mechanism view are passed over",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#xA #nowhere #plain #xview\"/>"
         "<StructureRevisionView id=\"plain\"><Occurrence id=\"po\"/></StructureRevisionView>" +
             viewXml("x"),
         "xA(xB)"},
        {"the headers list no view, though an attribute owner is one",
         "<DocumentHeader id=\"h\" traverseRootRefs=\"#xfix\"/>" + viewXml("x"), "null"},
        {"without headers the attribute owners count", viewXml("x"), "xA(xB)"},
        {"without headers, two views", viewXml("x") + viewXml("y"), "null"},
        {"no view at all", "", "null"},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The constraint instances in viewXml refer to the definitions by id; without them the
        // joints would have no type and no tree would come out.
        const Model model(kDefinitions + c.body);
        EXPECT_EQ(createdTrees(model.document()), c.trees);
        // The comparison needs a std::string, as two char pointers would compare addresses. Where
        // no single view is chosen there must be no names either, even if each view by itself has
        // a candidate.
        if (std::string(c.trees) == "null") {
            EXPECT_EQ(candidateNames(model.document()), "");
        }
    }
}

// One mechanism in the notation of mechanismXml: "A: a0 a1" is a component with two markers, and
// "| I" makes it refer to instance I, whose markers then belong to every component that refers to
// it.
struct CandidateCase {
    const char* what;
    const char* components;
    const char* joints;
    const char* instances;
    // In the order the candidates are found, whereas the trees below follow the order of the
    // hierarchies after resolution.
    const char* names; // getNamesOfPotentialHierarchyRoots
    const char* trees; // after create
};

TEST(RootHierarchies, CandidatesAndTheTreesBuiltFromThem) {
    // Where a valid fixed joint exists, the components it holds are the candidates. Otherwise they
    // are one-marker components joined to one with more markers: in the chain A-B-C both A and C
    // qualify, while two one-marker components joined to each other give none. A joint with an end
    // on no component, or from a marker to itself, stops the search: after "revolute b1 zz" the
    // end D of the third joint is no longer found, and after "revolute c0 c0" C is not. Where
    // several components hold a marker, the last one counts: p0 is on P and Q, so Q is the root.
    const CandidateCase cases[] = {
        {"a fixed root with a child", "A: a0 a1; B: b0", "fixed a0; revolute a1 b0", "", "A",
         "A(B)"},
        {"two fixed roots compete: the last found is built first and takes the other",
         "A: a0 a1; B: b0 b1; C: c0 c1", "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0", "",
         "A C", "C(B(A))"},
        {"a chain without fixed joint: both ends are candidates", "A: a1; B: b0 b1; C: c0",
         "revolute a1 b0; translational b1 c0", "", "A C", "C(B(A))"},
        {"two components joined only by their one markers make no candidate", "A: a; B: b",
         "revolute a b", "", "", "null"},
        {"with fixed joints only they make candidates", "A: a0 a1; B: b0",
         "revolute a1 b0; fixed a0", "", "A", "A(B)"},
        {"a fixed marker shared by two components makes two candidates",
         "A: a1 | I; B: b1 | I; C: c0", "fixed s; revolute a1 c0", "I: s", "A B", "A(C) | B"},
        {"a failed hierarchy's slot takes the last one", "A: a0 a1; B: b0; C: c0 c1; D: d0 d1",
         "fixed a0; fixed b0; fixed c0; revolute c1 d0; revolute d1 a1", "", "A B C",
         "C(D(A)) | B"},
        {"a joint whose other end is on no component ends the search",
         "A: a1; B: b0 b1; C: c0 c1; D: d0", "revolute a1 b0; revolute b1 zz; revolute c1 d0",
         "I: zz", "A", "null"},
        {"a joint from a marker to itself ends the search", "A: a1; B: b0 b1; C: c0",
         "revolute a1 b0; revolute c0 c0; revolute b1 c0", "", "A", "A(B(C))"},
        {"a joint to a missing marker is no valid joint", "A: a1; B: b0 b1; C: c0",
         "revolute a1 b0; revolute b1 nowhere; revolute b1 c0", "", "A C", "C(B(A))"},
        {"unsupported joints take no part", "A: a0 a1; B: b0; C: c0",
         "fixed a0; spherical a1 c0; revolute a1 b0; cylindrical a1 c0", "", "A", "A(B)"},
        {"the walk takes the last holder of m0 before both ends are set",
         "P: x | I; Q: | I; R: r | J; S: | J", "revolute p0 q1", "I: p0; J: q1", "Q", "Q(S)"},
        {"joints with zero, one, three and five markers take no part", "A: a0 a1; B: b0 b1; C: c0",
         "revolute; revolute a1; fixed a0; translational a1 b0 b1; revolute a1 b0 b1 c0 a0; "
         "revolute b1 c0; revolute a1 b0",
         "", "A", "A(B(C))"},
        {"no valid joint: no candidate", "A: a; B: b", "spherical a b; revolute a", "", "", "null"},
        {"a closed loop below a fixed root fails", "G: g0 g1 g2; A: a0 a1; B: b0 b1",
         "fixed g0; revolute g1 a0; revolute a1 b0; revolute b1 g2", "", "G", "null"},
    };
    for (const CandidateCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Model model(c.components, c.joints, c.instances);
        // Names, create and the analysis are asked separately on the same model, so a difference
        // between these ways in shows up in the case that causes it.
        EXPECT_EQ(candidateNames(model.document()), c.names);
        EXPECT_EQ(createdTrees(model.document()), c.trees);
        // The analysis finds and builds the same.
        const TELMUR_MechanismAnalysis analysis(model.document());
        EXPECT_EQ(joined(analysis.getNamesOfPotentialHierarchyRoots()), c.names);
        EXPECT_EQ(analysedTrees(analysis), c.trees);
    }
}

// Three candidate roots, each a leaf held by its own fixed joint, named X, Y and Z; the second
// and fourth occurrence share the name Y.
const char* const kFour = "X: x; Y: y; Z: z; Y2: w";
// One fixed joint for each component and none between them: every hierarchy resolves, so the order
// after create comes from the reordering alone.
const char* const kFourJoints = "fixed x; fixed y; fixed z; fixed w";

// Changes the name attribute and leaves the id "Y2" alone, so that two components answer to the
// name Y while rootsOf can still tell them apart. The attribute must occur in the text: if find
// missed it, replace would throw std::out_of_range.
std::string fourNamed() {
    std::string xml = mechanismXml(kFour, kFourJoints);
    const std::string from = "name=\"Y2\"";
    xml.replace(xml.find(from), from.size(), "name=\"Y\"");
    return xml;
}

struct ReorderCase {
    // Steps are separated by spaces and carried out from left to right; each p or d must be
    // followed by a name.
    const char* steps; // p NAME, d NAME, r
    const char* order; // occurrence ids of the hierarchies after create
};

TEST(RootReordering, PreferDeferAndReverseInTheCallback) {
    const Model model(fourNamed());
    EXPECT_EQ(candidateNames(model.document()), "X Y Z Y");
    // Both calls exchange two hierarchies and leave the rest in place, rather than shifting them.
    // Thus "p Z" turns X Y Z Y2 into X Y Y2 Z. In "d Z p Z", Z first changes places with X, giving
    // Z Y X Y2, and then with the last, giving Y2 Y X Z. In "p X r" the exchange gives Y2 Y Z X,
    // and the reversal X Z Y Y2. A name that nobody has changes nothing.
    const ReorderCase cases[] = {
        {"", "X Y Z Y2"},        {"p X", "Y2 Y Z X"}, // the first X changes places with the last
        {"p Y", "X Y Z Y2"},                          // the last already has the name
        {"p Z", "X Y Y2 Z"},     {"p x", "X Y Z Y2"}, // names compare case-sensitively
        {"p Q", "X Y Z Y2"},                          // no such name
        {"d Y", "Y2 Y Z X"}, // from the last down: Y2 changes places with the first
        {"d X", "X Y Z Y2"}, // the first already has the name
        {"d Z", "Z Y X Y2"},     {"r", "Y2 Z Y X"},
        {"p X r", "X Z Y Y2"},   {"r d Y r", "X Y Z Y2"}, // Y2 is first after the reversal
        {"d Z p Z", "Y2 Y X Z"},
    };
    for (const ReorderCase& c : cases) {
        SCOPED_TRACE(c.steps);
        const std::vector<std::string> steps = links_test::words(c.steps);
        int calls = 0;
        const Root::Callback callback = [&](Root& root) {
            ++calls;
            // The index also moves on inside the body, past the name that belongs to a p or d
            // step.
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (steps[i] == "r")
                    root.reverseOrderOfHierarchies();
                else if (steps[i] == "p")
                    root.preferHierarchy(ACL_String(steps[++i].c_str()));
                else if (steps[i] == "d")
                    root.deferHierarchy(ACL_String(steps[++i].c_str()));
            }
        };
        const OwnedRoot root(Root::create(model.document(), callback));
        ASSERT_TRUE(root);
        // All steps of a case happen in one call; four candidates do not mean four calls.
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(rootsOf(*root), c.order);
    }
}

TEST(RootReordering, TheOrderDecidesWhichOfTwoCompetingRootsWins) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    // Returns text instead of the root, so each root is deleted before the next one is built from
    // the same model.
    const auto build = [&](const std::function<void(Root&)>& reorder) {
        const OwnedRoot root(Root::create(model.document(), reorder));
        return treesOf(root.get());
    };
    EXPECT_EQ(build([](Root&) {}), "C(B(A))");
    // With two candidates, preferring A, deferring C and reversing all turn A C into C A. A is
    // then last, is resolved first and takes B and C, so the three expectations agree.
    EXPECT_EQ(build([](Root& r) { r.preferHierarchy(ACL_String("A")); }), "A(B(C))");
    EXPECT_EQ(build([](Root& r) { r.deferHierarchy(ACL_String("C")); }), "A(B(C))");
    EXPECT_EQ(build([](Root& r) { r.reverseOrderOfHierarchies(); }), "A(B(C))");

    // A chain without fixed joint likewise.
    const Model chain("A: a1; B: b0 b1; C: c0", "revolute a1 b0; revolute b1 c0");
    // Here the candidates are the one-marker ends A and C. Reversing them makes A the last and
    // therefore the root of the whole chain.
    const OwnedRoot reversed(
        Root::create(chain.document(), [](Root& r) { r.reverseOrderOfHierarchies(); }));
    EXPECT_EQ(treesOf(reversed.get()), "A(B(C))");
}

TEST(RootCallback, SeesTheUnresolvedCandidatesOnlyWhenThereAreTwoOrMore) {
    const Model two("A: a0 a1; B: b0 b1; C: c0 c1",
                    "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    int calls = 0;
    std::string seen;
    // Collects what the callback can see, because resolution changes the links as soon as it
    // returns.
    const OwnedRoot root(Root::create(two.document(), [&](Root& r) {
        ++calls;
        // Unresolved: the root links still list their exit markers.
        for (const TELMUR_MechanismLink* link : r.getHierarchies())
            seen += links_test::treeOf(*link) + " ";
    }));
    EXPECT_EQ(calls, 1);
    // The brackets hold the exit markers still to be followed. a0 and c0 are used by the fixed
    // joints, so a1 and c1 remain. The space at the end comes from the loop.
    EXPECT_EQ(seen, "A[a1] C[c1] ");
    ASSERT_TRUE(root);

    const Model one("A: a0 a1; B: b0", "fixed a0; revolute a1 b0");
    // The counter is shared with the first half of the test and has to start again from zero.
    calls = 0;
    const OwnedRoot single(Root::create(one.document(), [&](Root&) { ++calls; }));
    EXPECT_TRUE(single);
    // A single candidate leaves nothing to reorder, so the root is built without asking.
    EXPECT_EQ(calls, 0);
}

TEST(RootCallback, AnEmptyFunctionRaisesBadFunctionCallAndLeaksNothing) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    const Root::Callback empty;
    // With two candidates create has a root in hand when it calls the function. The exception goes
    // through to the caller, and the unfinished root must be freed on the way, as the block count
    // below confirms.
    EXPECT_THROW(Root::create(model.document(), empty), std::bad_function_call);
    // A callback that throws likewise leaves nothing behind.
    EXPECT_THROW(Root::create(model.document(), [](Root&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);

    // With a single candidate the empty function is never called.
    const Model one("A: a0 a1; B: b0", "fixed a0; revolute a1 b0");
    const OwnedRoot root(Root::create(one.document(), empty));
    EXPECT_TRUE(root);
}

TEST(RootNames, CandidateNamesComeFromTheHostsNameCheck) {
    // The host reserves "Base": the component is named "Base_", and that is the name the
    // reordering compares with.
    std::string xml = mechanismXml("Base: a0 a1; B: b0 b1; C: c0 c1",
                                   "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    const Model model(xml);
    // The checked name, not the one in the document, is what a user of the list gets and has to
    // hand back to the reordering calls.
    EXPECT_EQ(candidateNames(model.document()), "Base_ C");
    const OwnedRoot plain(
        Root::create(model.document(), [](Root& r) { r.preferHierarchy(ACL_String("Base")); }));
    // "Base" matches no candidate name, so the order stays and C wins. The tree shows Base without
    // the underscore because treesOf writes occurrence ids, not names.
    EXPECT_EQ(treesOf(plain.get()), "C(B(Base))");
    const OwnedRoot variant(
        Root::create(model.document(), [](Root& r) { r.preferHierarchy(ACL_String("Base_")); }));
    // The checked name matches: Base changes places with C, is resolved first and takes B and C.
    EXPECT_EQ(treesOf(variant.get()), "Base(B(C))");
}

TEST(RootNames, TheListIsReplacedAndComesOutTheSameEachTime) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    ACL_StringVector names;
    // An entry from before, to show that the call empties the list instead of adding to it.
    names.push_back(ACL_String("stale"));
    Root::getNamesOfPotentialHierarchyRoots(model.document(), names);
    ASSERT_EQ(names.size(), 2);
    EXPECT_STREQ(names[0].c_str(), "A");
    EXPECT_STREQ(names[1].c_str(), "C");
    // Called again on the filled list: it must hold two names afterwards, not four.
    Root::getNamesOfPotentialHierarchyRoots(model.document(), names);
    ASSERT_EQ(names.size(), 2);
    EXPECT_STREQ(names[1].c_str(), "C");

    // A document without a mechanism empties the list.
    const Model none("");
    // The list still holds A and C here, so it has to be emptied even when there is no view to
    // search.
    Root::getNamesOfPotentialHierarchyRoots(none.document(), names);
    EXPECT_TRUE(names.isEmpty());
}

TEST(RootJson, DefinitionThenComponentsConstraintsAndHierarchies) {
    // Written out in full because it needs a master, a revision and a header. Two members take no
    // part in the tree and must still be listed: component C, which has no markers, and the
    // constraint instance "odd", which refers to no definition.
    const Model model(
        "<DocumentHeader id=\"h\" traverseRootRefs=\"#view\"/>"
        "<Mechanism id=\"m\" name=\"Cell\"/>"
        "<MechanismRevision id=\"rev\" name=\"Cell\" masterRef=\"#m\"/>"
        "<MechanismRevisionView id=\"view\" name=\"Cell\" revisionRef=\"#rev\" "
        "gdeInstanceRefs=\"#fix #odd #rev-j\">"
        "<MechanismOccurrence id=\"A\"><Marker id=\"a0\"/><Marker id=\"a1\"/></MechanismOccurrence>"
        "<MechanismOccurrence id=\"B\"><Marker id=\"b0\"/></MechanismOccurrence>"
        "<MechanismOccurrence id=\"C\"/>"
        "</MechanismRevisionView>"
        "<ConstraintInstance id=\"fix\" instancedRef=\"#fixed\">"
        "<ConstraintTargetRef id=\"t0\" targetRef=\"#a0\"/></ConstraintInstance>"
        "<ConstraintInstance id=\"odd\"/>"
        "<ConstraintInstance id=\"rev-j\" instancedRef=\"#revolute\">"
        "<ConstraintTargetRef id=\"t1\" targetRef=\"#a1\"/>"
        "<ConstraintTargetRef id=\"t2\" targetRef=\"#b0\"/></ConstraintInstance>" +
        std::string(kDefinitions));
    const OwnedRoot root(Root::create(model.document()));
    ASSERT_TRUE(root);
    EXPECT_STREQ(root->getObjectTypeName().c_str(), "MechanismRoot");
    EXPECT_STREQ(root->getName().c_str(), "Cell");
    const rapidjson::Document json = links_test::jsonOf(*root);
    // keysOf lists the members in the order written, so this fixes their order as well as their
    // presence.
    EXPECT_EQ(keysOf(json),
              "ClassType Master Revision RevisionView Components Constraints Hierarchies");
    EXPECT_STREQ(json["ClassType"].GetString(), "MechanismRoot");
    EXPECT_STREQ(json["Master"]["ClassType"].GetString(), "Mechanism");
    ASSERT_EQ(json["Components"].Size(), 3u);
    EXPECT_STREQ(json["Components"][2]["Occurrence"].GetString(), "C");
    ASSERT_EQ(json["Constraints"].Size(), 3u); // the unsupported one included
    // With no definition behind it, the entry shows its class and instance and nothing about a
    // joint.
    EXPECT_EQ(keysOf(json["Constraints"][1]), "ClassType Instance");
    // The fixed joint makes A the one candidate; B hangs below it, and C is reached by no joint.
    ASSERT_EQ(json["Hierarchies"].Size(), 1u);
    const rapidjson::Value& tree = json["Hierarchies"][0];
    EXPECT_EQ(keysOf(tree), "ClassType Constraint BindingMarker Children JtReferences");
    EXPECT_STREQ(tree["Constraint"].GetString(), "fix");
    // The entrance marker is the one on the parent's side of the joint: a1 on A, not B's own b0.
    EXPECT_STREQ(tree["Children"][0]["EntranceMarker"].GetString(), "a1");

    // Without revision the definition writes only its view.
    const Model bare("A: a0 a1; B: b0", "fixed a0; revolute a1 b0");
    const OwnedRoot plain(Root::create(bare.document()));
    ASSERT_TRUE(plain);
    EXPECT_EQ(keysOf(links_test::jsonOf(*plain)),
              "ClassType RevisionView Components Constraints Hierarchies");
    EXPECT_FALSE(plain->hasGivenName());
    EXPECT_STREQ(plain->getName().c_str(), "view"); // the view's identifier
}

TEST(RootJtPaths, UniquePathsOfAllTreesTreeByTree) {
    // Two hierarchies (A's and B's), parts p, q and p again: the second p is left out, also
    // when the vector held it before.
    const Model model("A: a0 a1 @p; C: c0 @q; B: b0 @p,r; D: d0 @p",
                      "fixed a0; fixed b0; revolute a1 c0");
    const OwnedRoot root(Root::create(model.document()));
    ASSERT_TRUE(root);
    EXPECT_EQ(treesOf(root.get()), "A(C) | B");
    // Paths are separated by spaces and the parts within a path by commas, so "p q p,r" is three
    // paths, the last with two parts.
    const auto labels = [](const TELMUR_ApplicationRefPathVector& paths) {
        std::string text;
        for (const TELMUR_ApplicationRefPath& path : paths) {
            text += text.empty() ? "" : " ";
            for (int i = 0; i < path.size(); ++i)
                text += (i ? "," : "") + std::string(path[i]->getLabel().c_str());
        }
        return text;
    };
    TELMUR_ApplicationRefPathVector paths;
    root->addJtReferencePaths(paths);
    // A's tree comes first with p and then C's q, followed by B's p,r, which is a path of its own
    // although it begins with p. D has no joint and stands in no tree.
    EXPECT_EQ(labels(paths), "p q p,r");
    // The vector now holds all three paths already, so a second call must add nothing.
    root->addJtReferencePaths(paths);
    EXPECT_EQ(labels(paths), "p q p,r");

    ACL_PointerVector<const TELMUR_MechanismLink> children;
    // A marker entry to show that getChildren appends, unlike getNamesOfPotentialHierarchyRoots,
    // which replaces its list. The size of 3 is this entry and the two hierarchies, and the first
    // hierarchy stands at index 1.
    children.push_back(nullptr);
    root->getChildren(children);
    ASSERT_EQ(children.size(), 3);
    EXPECT_EQ(children[1], root->getHierarchies()[0]);
}

TEST(RootMemory, CreatingAndDeletingGivesBackEverything) {
    // Chosen to reach several paths at once: a JT part, a shared instance, and two fixed roots of
    // which one is dropped and has to be freed during create.
    const Model model("A: a0 a1 @p; B: b0 b1 | I; C: c0 c1; D: d0",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0; revolute i0 d0",
                      "I: i0");
    // Names are looked up once first: a name the host refuses stays in the name cache.
    candidateNames(model.document());
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    // The root, paths and JSON document of a round end with it, so two rounds also show anything
    // that grows with repeated use.
    for (int i = 0; i < 2; ++i) {
        candidateNames(model.document());
        OwnedRoot root(Root::create(model.document()));
        ASSERT_TRUE(root);
        TELMUR_ApplicationRefPathVector paths;
        root->addJtReferencePaths(paths);
        Halvoran::JsonDocument json;
        root->writeToJson(json.root());
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);

    // A root that fails to resolve is destroyed inside create.
    const Model loop("G: g0 g1 g2; A: a0 a1; B: b0 b1",
                     "fixed g0; revolute g1 a0; revolute a1 b0; revolute b1 g2");
    // Counted afresh, since loading the second model has added blocks of its own.
    const std::int64_t loopBefore = BaseDLL::testing::liveBlocks();
    EXPECT_FALSE(OwnedRoot(Root::create(loop.document())));
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), loopBefore);
}

TEST(RootMemory, ARootThatCannotBeAllocatedIsNull) {
    const Model model("A: a0 a1; B: b0", "fixed a0; revolute a1 b0");
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    // Each allocation of create fails in turn, the first one being the root's own: whatever
    // fails, the answer is null or a whole root, and nothing is left behind. The walk ends at
    // the first count that create gets through without a failure.
    int built = 0;
    // The number of allocations let through before the failure. It is kept outside the loop
    // because the checks at the end use its last value.
    std::int64_t skip = 0;
    for (;; ++skip) {
        SCOPED_TRACE(skip);
        ASSERT_LT(skip, 1000) << "create never got through";
        telmur_test::FailingAllocations failing(1, skip);
        OwnedRoot root(Root::create(model.document()));
        // Ends the failures before the expectations run, since treesOf and the messages allocate
        // too.
        failing.stop();
        // Nothing failed, so this run was undisturbed and must give the whole tree.
        if (failing.fired() == 0) {
            ASSERT_TRUE(root);
            EXPECT_EQ(treesOf(root.get()), "A(B)");
            break;
        }
        // The first allocation is the root itself, so there is nothing to return but null. Later
        // failures may give either answer.
        if (skip == 0) {
            EXPECT_FALSE(root) << "a root that could not be allocated";
        }
        // A root that survives a failure has to be complete: a tree without B would pass for a
        // valid answer.
        if (root) {
            ++built;
            EXPECT_EQ(treesOf(root.get()), "A(B)");
        }
        // Deletes the root now, so that the comparison sees just what create itself left behind.
        root.reset();
        EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
    }
    EXPECT_GT(skip, 3) << "create allocates more than the root";
    // built counts the failing rounds that still gave a root, and skip counts all failing rounds.
    // If the walk ends at skip 7, rounds 0 to 6 each had a failure, and built must be at most 6,
    // so at least one of them gave null.
    EXPECT_LT(built, skip) << "some failures must give null";
}

} // namespace
