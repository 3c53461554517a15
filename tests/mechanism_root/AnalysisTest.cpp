// The mechanism analysis: why there is no root, the views looked at, each candidate's outcome,
// the analysis of a chosen view, and the names of the enumerations.
#include "Fixture.h"

#include "support/AllocatorBalance.h"

#include <stdexcept>

using namespace root_test;
using Root = TELMUR_MechanismRoot;
using Analysis = TELMUR_MechanismAnalysis;
using Status = Analysis::Status;

namespace {

// Joins the ids with single spaces in list order and keeps repeats, so a view listed twice reads
// "xview xview" and an empty list reads "".
std::string idsOf(const Analysis::Views& views) {
    std::string text;
    for (const TELMURWrapper_MechanismRevisionView* view : views)
        text += (text.empty() ? "" : " ") + std::string(view->getID().c_str());
    return text;
}

// Each candidate as "occurrence:outcome", in the order found.
std::string outcomesOf(const Root* root) {
    // "null" keeps a missing root apart from a root without candidates, which gives "". The table
    // below needs both: "no view" expects "null", "no candidate" expects "".
    if (!root)
        return "null";
    std::string text;
    for (const Root::Candidate& candidate : root->getCandidates())
        text += (text.empty() ? "" : " ") +
                std::string(candidate.component->getOccurrence()->getID().c_str()) + ":" +
                TELMUR_nameOf(candidate.outcome);
    return text;
}

// One document and what its analysis must answer. The char pointers are compared with std::string
// results, so the comparison is by content.
struct StatusCase {
    const char* what;
    std::string body;
    Status status;
    const char* views;    // ids of the views looked at
    const char* names;    // potential hierarchy roots
    const char* outcomes; // as outcomesOf writes them
    // "null" for every status but Built, because analysedTrees passes over a root that was not
    // built. The same text must come from create.
    const char* trees;    // of the built root
};

TEST(Analysis, SaysWhyThereIsNoRootAndWhatBecameOfEachCandidate) {
    // A std::string rather than a literal, so that it can be added to kDefinitions, which is a
    // plain char pointer.
    const std::string header = "<DocumentHeader id=\"h\" traverseRootRefs=\"#xview #yview\"/>";
    // Hierarchies are resolved from the last candidate to the first. With competing roots, C goes
    // first and takes B and A, so A finds its own component placed and is dropped. In the slot
    // case C takes D and A, B stands alone, and A then fails: the last hierarchy, C, moves into
    // A's slot, which gives "C(D(A)) | B". The outcomes keep the order in which the candidates
    // were found, so they still read A, B, C.
    const StatusCase cases[] = {
        {"no view", kDefinitions, Status::NoMechanismView, "", "", "null", "null"},
        {"only a view without occurrences", kDefinitions + viewXml("x", true),
         Status::NoMechanismView, "", "", "null", "null"},
        {"two views", kDefinitions + header + viewXml("x") + viewXml("y"),
         Status::SeveralMechanismViews, "xview yview", "", "null", "null"},
        {"one view listed twice",
         kDefinitions +
             std::string("<DocumentHeader id=\"h\" traverseRootRefs=\"#xview "
                         "#xview\"/>") +
             viewXml("x"),
         Status::SeveralMechanismViews, "xview xview", "", "null", "null"},
        {"no candidate", mechanismXml("A: a; B: b", "revolute a b"), Status::NoCandidate, "view",
         "", "", "null"},
        {"a loop",
         mechanismXml("G: g0 g1 g2; A: a0 a1; B: b0 b1",
                      "fixed g0; revolute g1 a0; revolute a1 b0; revolute b1 g2"),
         Status::NoHierarchy, "view", "G", "G:dropped", "null"},
        {"competing roots",
         mechanismXml("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0"),
         Status::Built, "view", "A C", "A:dropped C:built", "C(B(A))"},
        {"a dropped hierarchy's slot taken by the last",
         mechanismXml("A: a0 a1; B: b0; C: c0 c1; D: d0 d1",
                      "fixed a0; fixed b0; fixed c0; revolute c1 d0; revolute d1 a1"),
         Status::Built, "view", "A B C", "A:dropped B:built C:built", "C(D(A)) | B"},
        {"joint ends", mechanismXml("A: a1; B: b0 b1; C: c0", "revolute a1 b0; revolute b1 c0"),
         Status::Built, "view", "A C", "A:dropped C:built", "C(B(A))"},
    };
    for (const StatusCase& c : cases) {
        SCOPED_TRACE(c.what);
        const Model model(c.body);
        const Analysis analysis(model.document());
        // The streamed name makes a failure readable, as the enumeration has no other text here.
        EXPECT_EQ(analysis.getStatus(), c.status) << TELMUR_nameOf(analysis.getStatus());
        EXPECT_EQ(idsOf(analysis.getViews()), c.views);
        EXPECT_EQ(joined(analysis.getNamesOfPotentialHierarchyRoots()), c.names);
        EXPECT_EQ(outcomesOf(analysis.getRoot()), c.outcomes);
        // Goes through the status, unlike outcomesOf above: with NoCandidate and NoHierarchy there
        // is a root to ask for outcomes, but its trees count as "null".
        EXPECT_EQ(analysedTrees(analysis), c.trees);
        // create answers the same root, or none.
        EXPECT_EQ(createdTrees(model.document()), c.trees);
    }
}

TEST(Analysis, TheRootWithoutHierarchiesStillHoldsTheMechanism) {
    // G leads by g1 to A, A by a1 to B, and B by b1 back to g2 on G, which is already placed. The
    // only candidate therefore fails, while the three components and four joints remain to be
    // counted.
    const Model loop("G: g0 g1 g2; A: a0 a1; B: b0 b1",
                     "fixed g0; revolute g1 a0; revolute a1 b0; revolute b1 g2");
    const Analysis analysis(loop.document());
    ASSERT_EQ(analysis.getStatus(), Status::NoHierarchy);
    const Root* root = analysis.getRoot();
    // Has to be an ASSERT, since the lines below dereference the root.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->getComponents().size(), 3);
    EXPECT_EQ(root->getConstraints().size(), 4);
    EXPECT_TRUE(root->getHierarchies().isEmpty());
    const Root::Candidate& ground = root->getCandidates()[0];
    // Compares identity, not content: a candidate refers to the very component and constraint that
    // the root lists.
    EXPECT_EQ(ground.component, root->getComponents()[0]);
    EXPECT_EQ(ground.constraint, root->getConstraints()[0]); // held by the fixed joint
}

TEST(Analysis, OutcomesFollowTheCallbacksReordering) {
    // A and C are both held by fixed joints and compete for B. Left alone, C would win as the last
    // one found; the callback turns this round.
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    int calls = 0;
    // The callback runs inside the constructor, so the captured counter is final once the analysis
    // exists.
    const Analysis analysis(model.document(), [&](Root& root) {
        ++calls;
        // The names were asked before the callback: they are there already.
        EXPECT_EQ(root.getCandidates().size(), 2);
        // Before resolution no candidate has a result yet, and both stand in the order found.
        EXPECT_EQ(outcomesOf(&root), "A:unresolved C:unresolved");
        // Changes A with the last hierarchy, so A C becomes C A. A is then resolved first and
        // takes B and C.
        root.preferHierarchy(ACL_String("A"));
    });
    EXPECT_EQ(calls, 1);
    // The names keep the order found, although the hierarchies were exchanged in the callback.
    EXPECT_EQ(joined(analysis.getNamesOfPotentialHierarchyRoots()), "A C");
    EXPECT_EQ(analysedTrees(analysis), "A(B(C))");
    EXPECT_EQ(outcomesOf(analysis.getRoot()), "A:built C:dropped");

    // Four components with a fixed joint each and no joint between them: nothing competes, so all
    // are built and the order alone is under test.
    const Model four("X: x; Y: y; Z: z; W: w", "fixed x; fixed y; fixed z; fixed w");
    const Analysis reversed(four.document(), [](Root& root) {
        // X Y Z W becomes W Z Y X. Deferring X then exchanges it with the first, W, which gives X
        // Z Y W.
        root.reverseOrderOfHierarchies();
        root.deferHierarchy(ACL_String("X"));
    });
    // Outcomes stay in the order found, while rootsOf below shows the reordered hierarchies.
    EXPECT_EQ(outcomesOf(reversed.getRoot()), "X:built Y:built Z:built W:built");
    EXPECT_EQ(rootsOf(*reversed.getRoot()), "X Z Y W");
}

// Adds nothing to the base; it gives these tests a suite name of their own along with the
// allocator helpers such as blocksTaken().
class ChosenView : public telmur_test::AllocatorBalance {};

TEST_F(ChosenView, AnyViewOfTheDocumentCanBeAnalysed) {
    // The header lists both views: create answers null, the chosen view gives its root.
    const Model model(kDefinitions +
                      std::string("<DocumentHeader id=\"h\" traverseRootRefs=\"#xview #yview\"/>") +
                      viewXml("x") + viewXml("y") + viewXml("z", true));
    EXPECT_EQ(createdTrees(model.document()), "null");
    Analysis::Views views;
    // Collects the views whether or not a header lists them or they hold occurrences: zview is in
    // no header and is empty, yet it is found.
    Analysis::getMechanismViews(model.document(), views);
    EXPECT_EQ(idsOf(views), "xview yview zview");

    const auto* y = Analysis::findMechanismView(model.document(), ACL_String("yview"));
    ASSERT_TRUE(y);
    EXPECT_STREQ(y->getID().c_str(), "yview");
    // The id exists but belongs to a constraint instance, so it must not be answered as a view.
    // The next line asks for an id that the document does not have.
    EXPECT_FALSE(Analysis::findMechanismView(model.document(), ACL_String("xfix")));
    EXPECT_FALSE(Analysis::findMechanismView(model.document(), ACL_String("nowhere")));

    // Starting from a view skips the choice among the header's entries, so the second view that
    // stopped create does not matter here, and getViews holds the chosen one alone.
    const Analysis analysis(*y);
    EXPECT_EQ(analysis.getStatus(), Status::Built);
    EXPECT_EQ(idsOf(analysis.getViews()), "yview");
    EXPECT_EQ(joined(analysis.getNamesOfPotentialHierarchyRoots()), "O"); // no names
    EXPECT_EQ(analysedTrees(analysis), "yA(yB)");
    // The caller owns what createForView returns; OwnedRoot deletes it at the end of the test.
    const OwnedRoot root(Root::createForView(*y));
    EXPECT_EQ(treesOf(root.get()), "yA(yB)");
    EXPECT_EQ(root->getRevisionView(), y);

    // A view without occurrences has no candidate.
    const auto* z = Analysis::findMechanismView(model.document(), ACL_String("zview"));
    EXPECT_EQ(Analysis(*z).getStatus(), Status::NoCandidate);
    // Null is expected. Wrapping the result means that an unexpected root would still be deleted.
    EXPECT_FALSE(OwnedRoot(Root::createForView(*z)));
}

TEST_F(ChosenView, TheAnalysisOwnsItsRootUntilReleased) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    // Taken after the model is loaded, so the difference at the end covers the analyses and their
    // roots alone.
    const std::int64_t before = blocksTaken();
    // Declared outside the block so that the released root outlives the analysis that made it.
    OwnedRoot released;
    {
        Analysis analysis(model.document());
        // Ownership passes to the caller. The analysis then answers null to getRoot and to a
        // second releaseRoot, so the root cannot be deleted twice.
        released.reset(analysis.releaseRoot());
        EXPECT_FALSE(analysis.getRoot());
        EXPECT_FALSE(analysis.releaseRoot());
    }
    EXPECT_EQ(treesOf(released.get()), "C(B(A))");
    // The root must go before the final count, or its blocks would show up as left behind.
    released.reset();
    // A callback that throws leaves nothing behind.
    EXPECT_THROW(Analysis(model.document(), [](Root&) { throw std::runtime_error("stop"); }),
                 std::runtime_error);
    // The two candidates matter: with fewer the callback is not called, and an empty function
    // would go unnoticed.
    EXPECT_THROW(Analysis(model.document(), Root::Callback()), std::bad_function_call);
    EXPECT_EQ(blocksTaken(), before);
}

TEST_F(ChosenView, MemoryRunningOutIsAnOutcome) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    // A first analysis fills the process-wide name cache, which keeps its entries.
    EXPECT_EQ(analysedTrees(Analysis(model.document())), "C(B(A))");
    const std::int64_t before = blocksTaken();
    // Each allocation of the analysis fails in turn: it ends built (where a failure only costs
    // an index) or out of memory, and nothing is left behind. The walk ends at the first count
    // that the analysis gets through without a failure.
    int outOfMemory = 0;
    // Declared outside the loop because its final value is checked afterwards.
    std::int64_t skip = 0;
    for (;; ++skip) {
        SCOPED_TRACE(skip);
        ASSERT_LT(skip, 2000) << "the analysis never got through";
        // Lets skip allocations pass and fails the next one: with skip 0 the first fails, with
        // skip 3 the fourth.
        telmur_test::FailingAllocations failing(1, skip);
        {
            // The inner block destroys the analysis before blocksTaken() is compared below.
            const Analysis analysis(model.document());
            // Must come before the checks, whose own strings and messages allocate and could
            // otherwise take the failure.
            failing.stop();
            EXPECT_TRUE(analysis.getStatus() == Status::Built ||
                        analysis.getStatus() == Status::OutOfMemory)
                << TELMUR_nameOf(analysis.getStatus());
            if (analysis.getStatus() == Status::Built) {
                EXPECT_EQ(analysedTrees(analysis), "C(B(A))");
            } else {
                ++outOfMemory;
            }
            // No failure fired, so the analysis needed no more than skip allocations and every one
            // of them has had its turn. The break skips the comparison in the loop, which is why
            // it is repeated after it.
            if (failing.fired() == 0) {
                EXPECT_EQ(analysis.getStatus(), Status::Built);
                break;
            }
        }
        EXPECT_EQ(blocksTaken(), before);
    }
    EXPECT_EQ(blocksTaken(), before);
    // The loop ends at the number of allocations of an undisturbed run, so this guards against a
    // walk that tested next to nothing.
    EXPECT_GT(skip, 5) << "the analysis allocates";
    EXPECT_GT(outOfMemory, 0) << "no failure reached the analysis' result";
}

// Lists that get their room at once fall back on growing as they go: two failures in a row
// reach the growth behind a failed reservation. A list that lost an element must never pass
// for the document's.
TEST_F(ChosenView, TwoFailuresInARowAreAnOutcome) {
    const Model model("A: a0 a1; B: b0 b1; C: c0 c1",
                      "fixed a0; revolute a1 b0; revolute b1 c1; fixed c0");
    EXPECT_EQ(analysedTrees(Analysis(model.document())), "C(B(A))");
    const std::int64_t before = blocksTaken();
    for (std::int64_t skip = 0;; ++skip) {
        SCOPED_TRACE(skip);
        ASSERT_LT(skip, 2000) << "the analysis never got through";
        // Two consecutive failures after skip successes, so that the fallback taken after the
        // first failure fails as well.
        telmur_test::FailingAllocations failing(2, skip);
        const Analysis analysis(model.document());
        failing.stop();
        if (analysis.getStatus() == Status::Built)
            EXPECT_EQ(analysedTrees(analysis), "C(B(A))");
        else
            EXPECT_EQ(analysis.getStatus(), Status::OutOfMemory);
        if (failing.fired() == 0)
            break;
    }
    // Compared once for all rounds: blocks left by any one of them would still be counted here.
    EXPECT_EQ(blocksTaken(), before);
}

TEST(Lifetimes, DeletingWhatALiveObjectPointsIntoStopsCheckedBuilds) {
#if !TELMUR_LIFETIME_CHECKS
    GTEST_SKIP() << "Release builds do not check lifetimes";
#else
    // The threadsafe style starts the test program afresh for each death test instead of
    // continuing from a plain fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::string xml = mechanismXml("A: a0 a1; B: b0", "fixed a0; revolute a1 b0");
    // The document before a root made from it, by create or from a chosen view.
    EXPECT_DEATH(
        {
            auto* model = new Model(xml);
            std::unique_ptr<Root> root(Root::create(model->document()));
            delete model;
        },
        "delete the root first");
    // The analysis still holds its root when the model is deleted. The statement runs in the child
    // process, so the model and root of the test itself are untouched.
    EXPECT_DEATH(
        {
            auto* model = new Model(xml);
            Analysis analysis(*Analysis::findMechanismView(model->document(), ACL_String("view")));
            delete model;
        },
        "delete the root first");
    // The data before its document.
    EXPECT_DEATH(
        {
            telmur_test::LoadedData* data = new telmur_test::LoadedData(telmur_test::document(xml));
            TELMUR_Document document(data->data(), nullptr);
            delete data;
        },
        "delete the document first");
    // In the right order nothing is said; a released root is checked like any other.
    auto model = std::make_unique<Model>(xml);
    // The temporary analysis is gone at the end of this statement, while the released root lives
    // on and still points into the model.
    std::unique_ptr<Root> released(Analysis(model->document()).releaseRoot());
    // The root goes before the model; the other way round is what the first death test above stops
    // at.
    released.reset();
    model.reset();
#endif
}

TEST(EnumNames, EveryValueHasItsName) {
    // The names at both ends of each enumeration, and "unknown" past its end.
    using JT = TELMURTypes::JointType;
    using DoF = TELMURTypes::DegreeOfFreedom;
    EXPECT_STREQ(TELMUR_nameOf(JT::Unset), "unset");
    EXPECT_STREQ(TELMUR_nameOf(JT::ConstantVelocity), "constant velocity");
    EXPECT_STREQ(TELMUR_nameOf(JT::Planar), "planar");
    EXPECT_STREQ(TELMUR_nameOf(static_cast<JT>(16)), "unknown");
    // A value below the first enumerator gets the same answer as one past the last.
    EXPECT_STREQ(TELMUR_nameOf(static_cast<JT>(-1)), "unknown");
    EXPECT_STREQ(TELMUR_nameOf(DoF::Rz), "rz");
    EXPECT_STREQ(TELMUR_nameOf(static_cast<DoF>(7)), "unknown");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_Constraint::Joint), "joint");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_Constraint::EqualDirection), "equal direction");
    EXPECT_STREQ(TELMUR_nameOf(static_cast<TELMURWrapper_Constraint::ConstraintType>(39)),
                 "unknown");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_DriverComponent::Harmonic), "harmonic");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_GDEReference::Implementation), "implementation");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_GDEReference::Linked), "linked");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_Marker::BaseFrame), "base frame");
    EXPECT_STREQ(TELMUR_nameOf(TELMURWrapper_Transform::Translation), "translation");
    EXPECT_STREQ(TELMUR_nameOf(TELMUR_MechanismConstraint::JointSupport::WrongNumberOfMarkers),
                 "wrong number of markers");
    // Two enumerations have an OutOfMemory of their own; the argument's type selects the function,
    // and both give the same text.
    EXPECT_STREQ(TELMUR_nameOf(Root::CandidateOutcome::OutOfMemory), "out of memory");
    EXPECT_STREQ(TELMUR_nameOf(Status::OutOfMemory), "out of memory");
    EXPECT_STREQ(TELMUR_nameOf(static_cast<Status>(6)), "unknown");
}

} // namespace
