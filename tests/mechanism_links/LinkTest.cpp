// Links: creation, the building of the joint trees (each case also by the contract's steps, the
// oracle), the walk of finished trees, transforms, JT reference paths and JSON.
#include "Fixture.h"
#include "ScanningOracle.h"

#include "mechanism/TreeBuilder.h"

#include "support/AllocatorBalance.h"
#include <optional>

using links_test::keysOf;
using links_test::Mechanism;
using links_test::OwnedLink;
using links_test::treeOf;
using Builder = TELMUR_MechanismLink::TreeBuilder;
// Who builds the trees: the library's builder, or the contract's steps in the tests' oracle.
enum class Way { Builder, Oracle };
using JointType = TELMURTypes::JointType;

namespace {

// One resolution of a root link over a working list holding all components in order.
struct Outcome {
    // Stays false when the build fails; the tree is still recorded then, so a test can also check
    // how far a failed build got.
    bool built = false;
    std::string tree;
    // Goes in as the starting count and comes out as the builder or the oracle left it. The root's
    // own component is not counted: the chain A(B(C)) ends at 2.
    int placed = 0;
    // The component names as they stand in the working list afterwards, which shows the reordering
    // that the count alone does not.
    std::string order;
};

// The root link: "A" for component A alone, "j0 A" for A held by constraint j0.
OwnedLink makeRoot(const Mechanism& mechanism, const std::string& root) {
    // One word makes a free root, which has no constraint. With two words the first names the
    // constraint and the second the component, so "j0 A" gives a link whose binding marker is its
    // marker in j0.
    const std::vector<std::string> parts = links_test::words(root);
    if (parts.size() == 1)
        return OwnedLink(TELMUR_MechanismLink::create(mechanism.component(parts[0])));
    return OwnedLink(TELMUR_MechanismLink::create(mechanism.constraint(parts[0]),
                                                  mechanism.component(parts[1])));
}

// Runs one way of building on a fresh working list in the mechanism's component order and records
// the result in a form that is the same for both ways. With Way::Builder the children are hung on
// root itself; with Way::Oracle they are found only in the outcome, so a test that reads root's
// children must not do so after an oracle run.
Outcome resolve(const Mechanism& mechanism, TELMUR_MechanismLink& root, Way way = Way::Builder,
                int placed = 0) {
    ACL_PointerVector<TELMUR_MechanismComponent> working;
    // The list holds non-const pointers while the mechanism hands out const ones, hence the cast.
    // The root's component is in the list too, which is why a joint can lead back to it.
    for (const TELMUR_MechanismComponent* component : mechanism.components())
        working.push_back(const_cast<TELMUR_MechanismComponent*>(component));
    Outcome outcome;
    outcome.placed = placed;
    if (way == Way::Builder) {
        // The builder keeps counting in outcome.placed, so the starting value must be set before
        // this line and the final one needs no copying back.
        Builder builder(mechanism.constraints(), working, outcome.placed);
        outcome.built = builder.build(root) == Builder::Outcome::Built;
        outcome.tree = treeOf(root);
    } else {
        // The oracle starts from the root as created, with its exit markers still open, so root
        // must not have been resolved before.
        std::unique_ptr<links_test::OracleLink> oracle = links_test::OracleLink::of(root);
        outcome.built = oracle->resolve(mechanism.constraints(), working, outcome.placed);
        outcome.tree = links_test::treeOf(*oracle);
    }
    // Read after the build on purpose: both ways reorder the list in place, and the order is kept
    // after a failure as well.
    outcome.order = links_test::orderOf(working);
    return outcome;
}

// Tests of this suite run once for the builder and once for the oracle against the same expected
// values. A wrong expectation therefore fails both ways, while a fault in one of them fails only
// that one.
class Resolution : public testing::TestWithParam<Way> {};

INSTANTIATE_TEST_SUITE_P(BuilderAndContract, Resolution, testing::Values(Way::Builder, Way::Oracle),
                         [](const testing::TestParamInfo<Way>& info) {
                             // GoogleTest takes only letters, digits and underscores in these
                             // names, and they must differ between the parameters.
                             return std::string(info.param == Way::Builder ? "Builder" : "Oracle");
                         });

// Table of small mechanisms with the exact tree, child order included, and the placed count. A
// failed case still has a tree, made of the links that existed when the build stopped, but its
// count is back at the starting value of 0.
TEST_P(Resolution, BuildsTreesAlongSupportedJoints) {
    struct Case {
        const char* name;
        const char* components;
        // Joints are numbered from j0 in the order written, which is how root can name one. A
        // joint may list no marker, one or several, to cover the unsupported shapes.
        const char* joints;
        const char* instances;
        const char* root;
        bool built;
        // Children stand in parentheses and exit markers not yet followed in square brackets.
        // "A(B[b2] C[c1])" has two children that were made but not resolved; a successful build
        // leaves no brackets.
        const char* tree;
        // Components placed by the build without the root's: A(B D C) gives 3.
        int placed;
    };
    // The closed loop shows that a link gets all its children before one of them is resolved: a1
    // gives B and a2 gives C, then b2 leads to C, which is already placed, and the build fails. In
    // the case of the shared exit marker that fails, c2 leads through i1 to B, the free holder;
    // C's own i1 then leads back over the same joint to c2 on C, which is placed, so i1 stays
    // open.
    const Case cases[] = {
        {"leaf", "A: a1", "fixed a1", "", "j0 A", true, "A", 0},
        {"chain", "A: a1; B: b1 b2; C: c1", "revolute a1 b1; translational b2 c1", "", "A", true,
         "A(B(C))", 2},
        {"fixed joint on an exit marker drops it", "A: a1; B: b1 b2; C: c1",
         "revolute a1 b1; fixed b2", "", "A", true, "A(B)", 1},
        {"fixed root", "A: a0 a1; B: b1", "fixed a0; revolute a1 b1", "", "j0 A", true, "A(B)", 1},
        {"closed loop fails", "A: a1 a2; B: b1 b2; C: c1 c2",
         "revolute a1 b1; revolute b2 c1; revolute c2 a2", "", "A", false, "A(B[b2] C[c1])", 0},
        {"second joint at a marker comes after all slot children", "A: a1 a2; B: b1; C: c1; D: d1",
         "revolute a1 b1; revolute a1 c1; revolute a2 d1", "", "A", true, "A(B D C)", 3},
        {"freed slots take the last element", "A: m1 m2 m3 m4; B: b1; C: c1; D: d1",
         "revolute m1 b1; revolute m3 c1; revolute m4 d1", "", "A", true, "A(B D C)", 3},
        {"fixed markers go before the others", "A: af ax ab ac; B: b1; C: c1",
         "fixed af; revolute ab b1; revolute ac c1", "", "A", true, "A(C B)", 2},
        // The same orders one level down, where the child's exit list is its component's
        // markers without the entrance marker, whose slot took the list's last marker: A's
        // exits are a2 a1 here, m4 m1 m2 m3 below.
        {"below the root: second joint at a marker", "Z: z1; A: a0 a1 a2; B: b1; C: c1; D: d1",
         "revolute z1 a0; revolute a1 b1; revolute a1 c1; revolute a2 d1", "", "Z", true,
         "Z(A(D B C))", 4},
        {"below the root: freed slots take the last element",
         "Z: z1; A: m0 m1 m2 m3 m4; B: b1; C: c1; D: d1",
         "revolute z1 m0; revolute m1 b1; revolute m3 c1; revolute m4 d1", "", "Z", true,
         "Z(A(D B C))", 4},
        {"below the root: the entrance marker's slot taken by the last",
         "Z: z1; A: m1 m0 m3 m4; B: b1; C: c1; D: d1",
         "revolute z1 m0; revolute m1 b1; revolute m3 c1; revolute m4 d1", "", "Z", true,
         "Z(A(B D C))", 4},
        {"below the root: fixed markers go before the others",
         "Z: z1; A: a0 af ax ab ac; B: b1; C: c1",
         "revolute z1 a0; fixed af; revolute ab b1; revolute ac c1", "", "Z", true, "Z(A(C B))", 3},
        {"below the root: markers of its part", "Z: z1; A: a0 | P; B: b1; C: c1; D: d1",
         "revolute z1 a0; revolute p1 b1; revolute p2 c1; revolute p2 d1", "P: p1 p2 p3", "Z", true,
         "Z(A(B C D))", 4},
        {"unsupported joints are passed over", "A: a1; B: b1",
         "revolute; revolute a1; revolute a1 b1 a1 b1 a1; spherical a1 b1; none a1 b1; revolute "
         "a1 b1",
         "", "A", true, "A(B)", 1},
        {"a joint whose markers are one places the root's own component", "A: a1; B: b1",
         "revolute a1 a1", "", "A", true, "A(A)", 1},
        {"below a root such a joint fails", "A: a1 x; B: b1", "revolute b1 x; revolute a1 a1", "",
         "B", false, "B(A[a1])", 0},
        {"a joint to a marker on no component is skipped at a root", "A: a1; B: b1",
         "revolute a1 i1", "I: i1", "A", true, "A", 0},
        {"and fails below it", "A: a1; B: b1 b2", "revolute a1 b1; revolute b2 i1", "I: i1", "A",
         false, "A(B[b2])", 0},
        {"a shared marker leads to its last free holder", "A: a1; B: b1 | I; C: c1 | I",
         "revolute a1 i1", "I: i1", "A", true, "A(C)", 1},
        {"a shared exit marker", "A: a1; B: b1 | I; C: c1 | I; D: d1",
         "revolute a1 b1; revolute i1 d1", "I: i1", "A", true, "A(B(D))", 2},
        {"a shared exit marker also held by a placed component fails",
         "A: a1; B: b1 | I; C: c1 c2 | I; D: d1", "revolute a1 c1; revolute c2 i1", "I: i1", "A",
         false, "A(C(B[b1])[i1])", 0},
        {"a marker held twice", "B: | I I; C: c1", "fixed i1; revolute i2 c1", "I: i1 i2", "B",
         true, "B(C)", 1},
        {"two fixed roots' joints", "A: a1 a2; B: b1", "fixed a1; fixed b1; revolute a2 b1", "",
         "j0 A", true, "A(B)", 1},
    };
    for (const Case& c : cases) {
        // Puts the case's name into the failure messages, as the checks below are the same lines
        // for the whole table.
        SCOPED_TRACE(c.name);
        Mechanism mechanism(c.components, c.joints, c.instances);
        OwnedLink root = makeRoot(mechanism, c.root);
        // A missing root ends the test, since it is dereferenced next; the checks after it only
        // record a failure, so the remaining cases still run.
        ASSERT_TRUE(root);
        const Outcome outcome = resolve(mechanism, *root, GetParam());
        EXPECT_EQ(outcome.built, c.built);
        EXPECT_EQ(outcome.tree, c.tree);
        EXPECT_EQ(outcome.placed, c.placed);
    }
}

// Checks the links themselves rather than the printed tree: parent, the two markers, constraint,
// joint type and name, for a joint listed in the parent's direction and for one listed the other
// way round.
TEST(MechanismLink, ChainRecordsHowEachLinkHangs) {
    Mechanism mechanism("A: a1; B: b1 b2; C: c1", "revolute a1 b1; translational c1 b2");
    OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
    EXPECT_EQ(treeOf(*root), "A[a1]");
    // Before resolution the open exit marker a1 is enough for the link not to be a leaf, although
    // it has no children yet.
    EXPECT_FALSE(root->isLeaf());
    const Outcome outcome = resolve(mechanism, *root);
    ASSERT_TRUE(outcome.built);
    // Placed components gather at the front in the order they were placed: B first, then C. The
    // root A is not placed by the build and ends up behind them.
    EXPECT_EQ(outcome.order, "B C A");

    ACL_PointerVector<const TELMUR_MechanismLink> children;
    root->getChildren(children);
    ASSERT_EQ(children.size(), 1);
    const TELMUR_MechanismLink& b = *children[0];
    EXPECT_EQ(b.getParent(), root.get());
    EXPECT_FALSE(b.isRoot());
    // The entrance marker belongs to the parent's component and the binding marker to the link's
    // own, so the pair a1 and b1 spans the joint j0.
    EXPECT_EQ(b.getEntranceMarker(), mechanism.marker("a1"));
    EXPECT_EQ(b.getBindingMarker(), mechanism.marker("b1"));
    EXPECT_EQ(b.getConstraint(), mechanism.constraint("j0"));
    EXPECT_EQ(b.getJointType(), JointType::Revolute);
    EXPECT_EQ(b.getComponent(), mechanism.component("B"));
    EXPECT_STREQ(b.getName().c_str(), "B");

    // getChildren appends without clearing.
    b.getChildren(children);
    ASSERT_EQ(children.size(), 2);
    const TELMUR_MechanismLink& c = *children[1];
    // The joint lists C's marker first: the entrance is still B's marker.
    EXPECT_EQ(c.getEntranceMarker(), mechanism.marker("b2"));
    // Had the markers been taken in the joint's order "c1 b2", these two would be swapped.
    EXPECT_EQ(c.getBindingMarker(), mechanism.marker("c1"));
    EXPECT_EQ(c.getJointType(), JointType::Translational);
    EXPECT_TRUE(c.isLeaf());
}

// The same closed loop as in the table, seen from the working list. B and C are moved to the front
// before b2 is found to lead to the placed C. The failure sets the count back to 0 but does not
// undo the moves, so callers may not rely on the old order after a failed build.
TEST_P(Resolution, WorkingListStaysReorderedAfterAFailure) {
    Mechanism mechanism("A: a1 a2; B: b1 b2; C: c1 c2",
                        "revolute a1 b1; revolute b2 c1; revolute c2 a2");
    OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
    const Outcome outcome = resolve(mechanism, *root, GetParam(), 0);
    EXPECT_FALSE(outcome.built);
    EXPECT_EQ(outcome.placed, 0);
    EXPECT_EQ(outcome.order, "B C A");
}

TEST_P(Resolution, PlacedCountOutsideTheWorkingListBuildsNothing) {
    Mechanism mechanism("A: a1; B: b1", "revolute a1 b1");
    // The list has two components, so -1 lies below the possible counts and 3 above them. The
    // build must refuse both before it touches anything: the count keeps its odd value and a1
    // stays an open exit marker.
    for (int placed : {-1, 3}) {
        OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
        const Outcome outcome = resolve(mechanism, *root, GetParam(), placed);
        EXPECT_FALSE(outcome.built) << placed;
        EXPECT_EQ(outcome.placed, placed);
        EXPECT_EQ(outcome.tree, "A[a1]");
    }
}

// A size test for marker lists and shared instances, far beyond the handful of markers in the
// table. The joints of a B and its L also check that the links one level down are resolved.
TEST_P(Resolution, ComponentsWithHundredsOfMarkers) {
    // A has 400 markers: every fourth joins a component B, the next is held by a fixed joint,
    // the others lead nowhere; every B carries the seven markers of a shared instance and is
    // joined to a leaf L of its own.
    std::string components = "A:";
    std::string joints;
    for (int i = 0; i < 400; ++i)
        components += " a" + std::to_string(i);
    // For i = 2 this joins a8 to b2, fixes a9 and joins x2 to y2; a10 and a11 are left without a
    // joint. The last round uses a396 and a397, so the indexes stay within the 400 markers.
    for (int i = 0; i < 100; ++i) {
        const std::string n = std::to_string(i);
        components += "; B" + n + ": b" + n + " x" + n + " | I; L" + n + ": y" + n;
        joints += "revolute a" + std::to_string(4 * i) + " b" + n + "; fixed a" +
                  std::to_string(4 * i + 1) + "; revolute x" + n + " y" + n + "; ";
    }
    Mechanism mechanism(components, joints, "I: i0 i1 i2 i3 i4 i5 i6");
    OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
    const Outcome outcome = resolve(mechanism, *root, GetParam());
    EXPECT_TRUE(outcome.built);
    // 100 components B and 100 leaves L; A is the root and not counted. The shared markers i0 to
    // i6 are in no joint and add nothing.
    EXPECT_EQ(outcome.placed, 200);
    // In the oracle's run root has no children to inspect, so its tree is compared with one the
    // builder makes from a second root, and the test ends here.
    if (GetParam() == Way::Oracle) {
        OwnedLink built(TELMUR_MechanismLink::create(mechanism.component("A")));
        EXPECT_EQ(outcome.tree, resolve(mechanism, *built).tree);
        return;
    }
    ACL_PointerVector<const TELMUR_MechanismLink> children;
    root->getChildren(children);
    ASSERT_EQ(children.size(), 100);
    // The freed slots take the last elements: the order of the children is the contract's (the
    // comparison with its steps on many mechanisms is in EquivalenceTest).
    EXPECT_EQ(links_test::nameOf(*children[0]), "B0");
    // Pairs a child with its leaf by number, whatever the child's position: for B17, dropping the
    // first letter leaves 17 and the tree must be "B17(L17)".
    for (const TELMUR_MechanismLink* child : children)
        EXPECT_EQ(treeOf(*child),
                  links_test::nameOf(*child) + "(L" + links_test::nameOf(*child).substr(1) + ")");
}

// Covers the order of the walk, the depth it passes, isLastChild, and a visitor that returns
// false. The order is depth first, a parent before its children. D comes before C because B's
// entrance marker b0 is taken out and b2 moves into its slot, ahead of b1.
TEST(MechanismLink, WalkVisitsInOutputOrderAndCanLeaveOutASubtree) {
    const Mechanism mechanism("A: a1 a2; B: b0 b1 b2; C: c0; D: d0; E: e0",
                              "revolute a1 b0; revolute b1 c0; revolute b2 d0; revolute a2 e0");
    OwnedLink root = makeRoot(mechanism, "A");
    ASSERT_TRUE(resolve(mechanism, *root).built);
    ASSERT_EQ(treeOf(*root), "A(B(D C) E)");
    // Each link as name, depth and "." when it is the last child of its parent.
    const auto walked = [&](const char* skip) {
        std::string text;
        // The walk returns true here even when the visitor has refused a subtree: false from the
        // visitor means only that this link's children are left out, not that the walk is stopped.
        // The link itself has been visited by then, so B1 is in the text when B is skipped, and E
        // still follows.
        EXPECT_TRUE(root->walk([&](const TELMUR_MechanismLink& link, int depth) {
            text += links_test::nameOf(link) + std::to_string(depth) +
                    (link.isLastChild() ? ". " : " ");
            return links_test::nameOf(link) != skip;
        }));
        return text;
    };
    // The root has no parent but counts as a last child, hence the dot after A0.
    EXPECT_EQ(walked(""), "A0. B1 D2 C2. E1. ");
    EXPECT_EQ(walked("B"), "A0. B1 E1. ");
    EXPECT_EQ(walked("A"), "A0. ");
    // A visitor that answers nothing walks everything.
    int count = 0;
    root->walk([&](const TELMUR_MechanismLink&, int) { ++count; });
    EXPECT_EQ(count, 5);
}

// Compares the ways of creating a link: from a component alone, from a constraint and a component,
// and as a child with parent and entrance marker. Nothing is resolved here, so the exit markers
// are those set at creation.
TEST(MechanismLink, CreationFillsExitMarkersAndBindingMarker) {
    Mechanism mechanism("A: a0 a1 a2; B: b1 b2",
                        "fixed a0; revolute a1 b1; revolute b2 a2; revolute; fixed");
    const TELMUR_MechanismComponent* a = mechanism.component("A");
    const TELMUR_MechanismComponent* b = mechanism.component("B");

    OwnedLink alone(TELMUR_MechanismLink::create(a));
    EXPECT_EQ(treeOf(*alone), "A[a0 a1 a2]");
    EXPECT_TRUE(alone->isRoot());
    EXPECT_EQ(alone->getConstraint(), nullptr);
    EXPECT_EQ(alone->getBindingMarker(), nullptr);
    // Without a constraint the joint type reads as Fixed, so the type alone does not tell a free
    // root from one held by a fixed joint; getConstraint does.
    EXPECT_EQ(alone->getJointType(), JointType::Fixed);
    EXPECT_EQ(alone->getJointLimits(), nullptr);
    EXPECT_EQ(alone->getDriverComponent(), nullptr);
    // Both pointers start as a non-null dummy that is never dereferenced, so the null checks prove
    // that the call wrote to them.
    TELMURWrapper_Transform* entrance = reinterpret_cast<TELMURWrapper_Transform*>(1);
    TELMURWrapper_Transform* binding = entrance;
    alone->getTransformations(entrance, binding);
    EXPECT_EQ(entrance, nullptr);
    EXPECT_EQ(binding, nullptr);

    OwnedLink held(TELMUR_MechanismLink::create(mechanism.constraint("j0"), a));
    // The binding marker's slot takes the last marker.
    EXPECT_EQ(treeOf(*held), "A[a2 a1]");
    EXPECT_EQ(held->getBindingMarker(), mechanism.marker("a0"));
    EXPECT_EQ(held->getJointType(), JointType::Fixed);

    // The binding marker is the constraint's other marker, whichever side the entrance is.
    OwnedLink first(TELMUR_MechanismLink::create(alone.get(), mechanism.marker("a1"),
                                                 mechanism.constraint("j1"), b));
    EXPECT_EQ(first->getBindingMarker(), mechanism.marker("b1"));
    EXPECT_EQ(treeOf(*first), "B[b2]");
    // j2 lists b2 first, so the entrance a2 is its second marker. Picking a fixed position in the
    // list would pass for one of j1 and j2 and fail for the other.
    OwnedLink second(TELMUR_MechanismLink::create(alone.get(), mechanism.marker("a2"),
                                                  mechanism.constraint("j2"), b));
    EXPECT_EQ(second->getBindingMarker(), mechanism.marker("b2"));

    // Constraints without markers give no binding marker rather than reading past the list.
    OwnedLink none(TELMUR_MechanismLink::create(mechanism.constraint("j3"), a));
    EXPECT_EQ(none->getBindingMarker(), nullptr);
    EXPECT_EQ(treeOf(*none), "A[a0 a1 a2]");
    OwnedLink child(
        TELMUR_MechanismLink::create(alone.get(), nullptr, mechanism.constraint("j4"), b));
    EXPECT_EQ(child->getBindingMarker(), nullptr);
    // Even without constraint and component a link is made; it has no exit markers and so is a
    // leaf.
    OwnedLink empty(TELMUR_MechanismLink::create(nullptr, nullptr));
    EXPECT_TRUE(empty->isLeaf());
    EXPECT_STREQ(empty->getName().c_str(), "O");
}

// Uses full XML because the short notation has no limits, driver or transforms. The joint type
// stands on the constraint "rev", while limits, driver and the two markers stand on its instance
// "j", so the link has to bring both together.
TEST(MechanismLink, LimitsDriverAndTransformsComeFromTheJointAndItsMarkers) {
    Mechanism mechanism(R"(
      <MechanismRevisionView id="view" gdeInstanceRefs="#j">
        <MechanismOccurrence id="A"><Marker id="a1"><Transform type="rotate">0 0 1 0</Transform></Marker></MechanismOccurrence>
        <MechanismOccurrence id="B"><Marker id="b1"><Transform type="translate">0 0 0.5</Transform></Marker></MechanismOccurrence>
      </MechanismRevisionView>
      <Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
      <ConstraintInstance id="j" instancedRef="#rev">
        <PropertyGroup id="g"><JointLimits id="lim" degreeOfFreedom="rz"/></PropertyGroup>
        <DriverData id="d"><DriverComponent id="drv" type="constant"/></DriverData>
        <ConstraintTargetRef id="t1" targetRef="#a1"/>
        <ConstraintTargetRef id="t2" targetRef="#b1"/>
      </ConstraintInstance>)");
    OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
    ASSERT_TRUE(resolve(mechanism, *root).built);
    ACL_PointerVector<const TELMUR_MechanismLink> children;
    root->getChildren(children);
    ASSERT_EQ(children.size(), 1);
    const TELMUR_MechanismLink& b = *children[0];
    EXPECT_STREQ(b.getJointLimits()->getID().c_str(), "lim");
    EXPECT_STREQ(b.getDriverComponent()->getID().c_str(), "drv");
    TELMURWrapper_Transform* entrance = nullptr;
    TELMURWrapper_Transform* binding = nullptr;
    b.getTransformations(entrance, binding);
    ASSERT_TRUE(entrance);
    ASSERT_TRUE(binding);
    // The entrance transform is that of the parent's marker and the binding transform that of the
    // child's. Comparing pointers shows that the markers' own objects are returned.
    EXPECT_EQ(entrance, mechanism.marker("a1")->getTransform());
    EXPECT_EQ(binding, mechanism.marker("b1")->getTransform());
    EXPECT_NE(entrance, binding);
}

// Checks which members are written in which state, order included. Exit markers appear only while
// they are open, children only once there are some, and the constraint and the markers of the
// joint only where the link has them.
TEST(MechanismLink, JsonOfUnresolvedResolvedAndLeafLinks) {
    Mechanism mechanism("A: a0 a1; B: b1 b2; C: c1", "fixed a0; revolute a1 b1");
    const TELMUR_MechanismComponent* a = mechanism.component("A");

    OwnedLink alone(TELMUR_MechanismLink::create(a));
    rapidjson::Document json = links_test::jsonOf(*alone);
    EXPECT_EQ(keysOf(json), "ClassType ExitMarkers JtReferences");
    EXPECT_STREQ(json["ClassType"].GetString(), "MechanismLink");
    ASSERT_EQ(json["ExitMarkers"].Size(), 2u);
    EXPECT_STREQ(json["ExitMarkers"][1].GetString(), "a1");
    // JtReferences is written even when it is empty, unlike the other lists.
    EXPECT_EQ(json["JtReferences"].Size(), 0u);

    OwnedLink held(TELMUR_MechanismLink::create(mechanism.constraint("j0"), a));
    // The fixed joint j0 holds the root by a0, so only a1 is followed and gives the single child
    // B.
    ASSERT_TRUE(resolve(mechanism, *held).built);
    json = links_test::jsonOf(*held);
    EXPECT_EQ(keysOf(json), "ClassType Constraint BindingMarker Children JtReferences");
    EXPECT_STREQ(json["Constraint"].GetString(), "j0");
    EXPECT_STREQ(json["BindingMarker"].GetString(), "a0");
    const rapidjson::Value& child = json["Children"][0];
    // B's exit marker b2 leads nowhere: B was resolved with its parent and is a leaf.
    EXPECT_EQ(keysOf(child), "ClassType EntranceMarker Constraint BindingMarker JtReferences");
    EXPECT_STREQ(child["EntranceMarker"].GetString(), "a1");
    EXPECT_STREQ(child["BindingMarker"].GetString(), "b1");

    OwnedLink leaf(TELMUR_MechanismLink::create(mechanism.component("C")));
    // C's marker c1 is in no joint, so resolving succeeds without children and drops it; without
    // this step the link would still write its ExitMarkers.
    ASSERT_TRUE(resolve(mechanism, *leaf).built);
    json = links_test::jsonOf(*leaf);
    EXPECT_EQ(keysOf(json), "ClassType JtReferences");
    EXPECT_TRUE(leaf->isLeaf());
}

} // namespace

namespace {

// Runs f with the next `count` allocations failing, and expects f to have met a failure.
template <class F> void withFailingAllocations(int count, F&& f) {
    // Limits the failures to this scope, so that the checks after the call can allocate again. The
    // check on fired() guards against a test that passes because f never allocated.
    telmur_test::FailingAllocations failing(count);
    f();
    EXPECT_GT(failing.fired(), 0) << "no allocation failed";
}

// Lets allocations fail at chosen points of building, creation and JSON output, and checks that
// the failure is reported, the count is kept and no memory stays behind.
TEST(MechanismLink, RunningOutOfMemoryNeverCrashesNorReportsSuccessWrongly) {
    Mechanism mechanism("A: a1 a2; B: b1 b2; C: c1; D: d1",
                        "revolute a1 b1; revolute b2 c1; fixed a2");
    // Taken after the mechanism is made and compared after the inner block has closed, so links,
    // builders, list and JSON document must all have given back their memory by then.
    const std::int64_t before = BaseDLL::testing::liveBlocks();
    {
        // Without memory for its indexes the builder builds nothing and says why.
        ACL_PointerVector<TELMUR_MechanismComponent> working;
        for (const TELMUR_MechanismComponent* component : mechanism.components())
            working.push_back(const_cast<TELMUR_MechanismComponent*>(component));
        int placed = 0;
        OwnedLink root(TELMUR_MechanismLink::create(mechanism.component("A")));
        // The optional lets the builder be constructed while allocations fail and still be used
        // after they work again: the lack of indexes has to be remembered until build is called.
        std::optional<Builder> starved;
        withFailingAllocations(1,
                               [&] { starved.emplace(mechanism.constraints(), working, placed); });
        EXPECT_EQ(starved->build(*root), Builder::Outcome::OutOfMemory);
        EXPECT_EQ(placed, 0);
        EXPECT_EQ(treeOf(*root), "A[a1 a2]");
        // The same root and list resolve normally afterwards, which shows that the failed attempt
        // left both usable. D is in no joint and so not in the tree.
        ASSERT_TRUE(root->resolveChildren(mechanism.constraints(), working, placed));
        EXPECT_EQ(treeOf(*root), "A(B(C))");

        // A link that cannot hold its exit markers is not made.
        withFailingAllocations(
            1, [&] { EXPECT_EQ(TELMUR_MechanismLink::create(mechanism.component("A")), nullptr); });

        // A build that runs out of memory says so and gives the placed count back: at its start,
        // and (once a first build has sized the builder's stack) when it lays out a list or
        // makes a child.
        for (int failing = 1; failing <= 4; ++failing) {
            OwnedLink again(TELMUR_MechanismLink::create(mechanism.component("A")));
            // D's marker leads nowhere, so building this link places nothing: it warms up the
            // builder while the count stays at 0 for the build that follows.
            OwnedLink warm(TELMUR_MechanismLink::create(mechanism.component("D")));
            int count = 0;
            Builder fresh(mechanism.constraints(), working, count);
            // Rounds 1 and 2 fail on an unused builder, at the start of the build. Rounds 3 and 4
            // first let one build succeed, so that the failing allocations are met later on.
            if (failing > 2) {
                ASSERT_EQ(fresh.build(*warm), Builder::Outcome::Built);
            }
            // Starts as Built, the wrong answer, so the check below cannot pass unless build
            // returned OutOfMemory.
            Builder::Outcome outcome = Builder::Outcome::Built;
            withFailingAllocations(failing, [&] { outcome = fresh.build(*again); });
            EXPECT_EQ(outcome, Builder::Outcome::OutOfMemory) << failing;
            EXPECT_EQ(count, 0) << failing;
        }

        // JSON without memory for the layout: the link's own members only.
        Halvoran::JsonDocument json;
        // This root is resolved, so with enough memory its children and JtReferences would be
        // written too. The document is turned into text only after allocations work again.
        withFailingAllocations(1, [&] { root->writeToJson(json.root()); });
        EXPECT_EQ(keysOf(links_test::parseJson(json.toString(false))), "ClassType");
    }
    EXPECT_EQ(BaseDLL::testing::liveBlocks(), before);
}

} // namespace
