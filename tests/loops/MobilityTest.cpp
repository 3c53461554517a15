// The loop view and the mobility of the classic linkages, each with its known answers: the cut
// joints, the Grübler-Kutzbach count, the true degrees of freedom, the redundant constraints by
// joint and direction, the inputs; then how the spanning tree is rooted and cut, the closure
// solution against a four-bar's own geometry, and bad input.
#include "Linkages.h"

#include "Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using telmur_test::Linkage;
using telmur_test::LoadedLinkage;

struct Classic {
    const char* name;
    std::function<Linkage()> build;
    const char* cuts;
    int grueblerKutzbach;
    int degreesOfFreedom;
    const char* redundant; // joint:direction in row order
    const char* inputs;
};

const Classic kClassics[] = {
    // Planar in space: three of the cut joint's five constraints repeat what the plane holds.
    {"FourBar", [] { return telmur_test::fourBar(); }, "close", -2, 1, "close:z close:rx close:ry",
     "crank"},
    // The slide's frame has its z axis along the world's x and its y along the world's z.
    {"SliderCrank", telmur_test::sliderCrank, "slide", -2, 1, "slide:y slide:rx slide:rz", "crank"},
    // The middle bar adds nothing: its cut joint holds one in-plane constraint more than the
    // others leave it.
    {"Parallelogram", [] { return telmur_test::parallelogram(); }, "right-top middle-top", -6, 1,
     "right-top:z right-top:rx right-top:ry middle-top:y middle-top:z middle-top:rx middle-top:ry",
     "left-foot"},
    // Six driven legs; the five platform joints of legs 2 to 6 close the loops.
    {"StewartGough", telmur_test::stewartGough, "s2c s3c s4c s5c s6c", 6, 6, "",
     "leg1 leg2 leg3 leg4 leg5 leg6"},
    // One rod drives both fingers.
    {"Gripper", telmur_test::gripper, "left-pivot right-pivot", -5, 1,
     "left-pivot:z left-pivot:rx left-pivot:ry right-pivot:z right-pivot:rx right-pivot:ry",
     "push"},
    {"SerialArm", [] { return telmur_test::serialArm(6); }, "", 6, 6, "", "j1 j2 j3 j4 j5 j6"},
};

class ClassicLinkages : public ::testing::TestWithParam<Classic> {};

TEST_P(ClassicLinkages, KnownAnswers) {
    const Classic& c = GetParam();
    const LoadedLinkage l(c.build().document());
    std::vector<int> cuts = l.view.cuts;
    EXPECT_EQ(l.ids(cuts), c.cuts);
    for (const telmur_export::ClosureGap& gap : l.view.gaps)
        EXPECT_TRUE(gap.closed()) << l.view.joints[gap.joint].id << " " << gap.distance << " m "
                                  << gap.angle << " rad";
    EXPECT_EQ(l.mobility.grueblerKutzbach, c.grueblerKutzbach);
    ASSERT_TRUE(l.mobility.degreesOfFreedom);
    EXPECT_EQ(*l.mobility.degreesOfFreedom, c.degreesOfFreedom);
    EXPECT_EQ(l.redundant(), c.redundant);
    // The true count exceeds Grübler's by the redundant constraints.
    EXPECT_EQ(*l.mobility.degreesOfFreedom - l.mobility.grueblerKutzbach,
              static_cast<int>(l.mobility.redundant.size()));
    EXPECT_EQ(l.ids(l.mobility.inputs), c.inputs);
    EXPECT_EQ(static_cast<int>(l.mobility.inputs.size()), c.degreesOfFreedom);
    EXPECT_TRUE(l.view.warnings.empty()) << l.view.warnings.front();
    EXPECT_EQ(l.view.hasLoops(), *c.cuts != '\0');
}

INSTANTIATE_TEST_SUITE_P(Loops, ClassicLinkages, ::testing::ValuesIn(kClassics),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LoopView, KeepsTheHierarchiesOfAMechanismWithoutLoops) {
    const LoadedLinkage l(telmur_test::serialArm(3).document());
    ASSERT_EQ(l.analysis().getStatus(), TELMUR_MechanismAnalysis::Status::Built);
    ASSERT_EQ(l.view.trees.size(), 1u);
    EXPECT_EQ(l.view.trees[0].hierarchy, 0);
    EXPECT_EQ(l.view.trees[0].bodies.size(), 4u);
    EXPECT_FALSE(l.view.hasLoops());
    EXPECT_EQ(l.ids(l.mobility.passive), "");
}

TEST(LoopView, RootsWhereTheAnalysisWouldAndCutsTheLastJointOfEachLoop) {
    // A four-bar whose ground is two components, each held by a fixed joint: the loop through
    // the world is closed by the fixed joint of the candidate resolved last.
    using telmur_test::at;
    Linkage l("Split ground");
    const int left = l.body("LeftGround", at(0, 0, 0));
    const int right = l.body("RightGround", at(0.4, 0, 0));
    const int crank = l.body("Crank", at(0, 0, 0));
    const int coupler = l.body("Coupler", at(0, 0.1, 0));
    const int rocker = l.body("Rocker", at(0.4, 0.3, 0));
    l.fixed("fix-left", left);
    l.revolute("crank", left, crank, at(0, 0, 0));
    l.revolute("coupler", crank, coupler, at(0, 0.1, 0));
    l.revolute("rocker", coupler, rocker, at(0.4, 0.3, 0));
    l.revolute("close", rocker, right, at(0.4, 0, 0));
    l.fixed("fix-right", right);
    const std::string xml = l.document();

    // The analysis resolves the last candidate, RightGround, first: the four joints follow in
    // document order from the right ground, and the left ground's fixed joint closes the loop.
    const LoadedLinkage plain(xml);
    ASSERT_EQ(plain.view.trees.size(), 1u);
    EXPECT_EQ(plain.view.bodies[plain.view.trees[0].root].name, "RightGround");
    EXPECT_EQ(plain.ids(plain.view.cuts), "fix-left");
    // Preferred, LeftGround holds the tree and RightGround's fixed joint closes the loop.
    const LoadedLinkage preferred(xml, "LeftGround");
    ASSERT_EQ(preferred.view.trees.size(), 1u);
    EXPECT_EQ(preferred.view.bodies[preferred.view.trees[0].root].name, "LeftGround");
    EXPECT_EQ(preferred.ids(preferred.view.cuts), "fix-right");
    for (const LoadedLinkage* loaded : {&plain, &preferred}) {
        EXPECT_TRUE(loaded->view.gaps[0].closed());
        EXPECT_EQ(*loaded->mobility.degreesOfFreedom, 1);
        EXPECT_EQ(loaded->mobility.grueblerKutzbach, -2);
    }
    EXPECT_EQ(plain.ids(plain.mobility.inputs), "crank");
}

TEST(LoopView, KeepsTheHierarchyBuiltAndBuildsTheLoopBeside) {
    // An arm that the analysis builds, and beside it a four-bar that it cannot: the arm's tree
    // is kept as hierarchy 1, the four-bar hangs on the world in a tree of its own.
    using telmur_test::at;
    Linkage l("Cell");
    const int stand = l.body("Stand", at(2, 0, 0));
    const int arm = l.body("Arm", at(2, 0, 1));
    const int ground = l.body("Ground", at(0, 0, 0));
    const int crank = l.body("Crank", at(0, 0, 0));
    const int coupler = l.body("Coupler", at(0, 0.1, 0));
    const int rocker = l.body("Rocker", at(0.4, 0.3, 0));
    l.fixed("fix-stand", stand);
    l.revolute("shoulder", stand, arm, at(2, 0, 1));
    l.fixed("fix-ground", ground);
    l.revolute("crank", ground, crank, at(0, 0, 0));
    l.revolute("coupler", crank, coupler, at(0, 0.1, 0));
    l.revolute("rocker", coupler, rocker, at(0.4, 0.3, 0));
    l.revolute("close", rocker, ground, at(0.4, 0, 0));
    const LoadedLinkage loaded(l.document());
    ASSERT_EQ(loaded.analysis().getStatus(), TELMUR_MechanismAnalysis::Status::Built);
    EXPECT_EQ(loaded.ids(loaded.view.cuts), "close");
    ASSERT_EQ(loaded.view.trees.size(), 2u);
    EXPECT_EQ(loaded.view.trees[0].hierarchy, 0);
    EXPECT_EQ(loaded.view.trees[1].hierarchy, -1);
    std::string order;
    for (const telmur_export::LoopTree& tree : loaded.view.trees)
        for (int b : tree.bodies)
            order += loaded.view.bodies[b].name + " ";
    EXPECT_EQ(order, "Stand Arm Ground Crank Coupler Rocker ");
    EXPECT_TRUE(loaded.view.joints[loaded.joint("shoulder")].fromAnalysis);
    EXPECT_FALSE(loaded.view.joints[loaded.joint("crank")].fromAnalysis);
    // The shoulder and the four-bar's turn; the arm's joint lies on no loop.
    EXPECT_EQ(*loaded.mobility.degreesOfFreedom, 2);
    EXPECT_EQ(loaded.ids(loaded.mobility.inputs), "shoulder crank");
    EXPECT_EQ(loaded.view.joints[loaded.joint("shoulder")].block, -1);
}

TEST(LoopView, ClosesTheFourBarAsItsGeometrySays) {
    // A joint's value turns its second marker's body against its first's, whichever the tree
    // reaches first: the reversed coupler joint turns the other way.
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "reversed" : "as built");
        const LoadedLinkage l(
            telmur_test::fourBar(std::numbers::pi / 3, {0, 0, 0}, reversed).document());
        const int crank = l.joint("crank"), coupler = l.joint("coupler"),
                  rocker = l.joint("rocker");
        const double sign = reversed ? -1 : 1;
        std::vector<double> q(l.view.joints.size(), 0.0);
        for (int step = 1; step <= 20; ++step) {
            // From 60 degrees to 150 (a crank-rocker: the crank turns all the way).
            const double start = std::numbers::pi / 3,
                         angle = start + step * 4.5 * std::numbers::pi / 180;
            q[crank] = angle - start;
            const telmur_export::LoopSolution s = telmur_export::closeLoops(l.view, l.mobility, q);
            ASSERT_TRUE(s.converged) << step << ": " << s.residual;
            q = s.q;
            // The same linkage assembled at that crank angle gives the coupler's and rocker's
            // angles.
            const LoadedLinkage moved(telmur_test::fourBar(angle).document());
            auto angleOf = [](const telmur_export::LoopBody& body) {
                return std::atan2(body.pose.r[1][0], body.pose.r[0][0]);
            };
            const double couplerTurn = angleOf(moved.view.bodies[3]) - angleOf(l.view.bodies[3]);
            const double rockerTurn = angleOf(moved.view.bodies[4]) - angleOf(l.view.bodies[4]);
            // The coupler turns against the crank, the rocker against the coupler.
            EXPECT_NEAR(q[coupler], sign * (couplerTurn - (angle - start)), 1e-9) << step;
            EXPECT_NEAR(q[rocker], rockerTurn - couplerTurn, 1e-9) << step;
        }
    }
}

TEST(LoopView, ClosesTheParallelogramAsItsGeometrySays) {
    // Both cut joints have joints on both sides of their loops. However far the left bar turns,
    // the coupler only moves along: the other bars turn as much, the coupler's joint back.
    const LoadedLinkage l(telmur_test::parallelogram().document());
    std::vector<double> q(l.view.joints.size(), 0.0);
    for (int step = 1; step <= 20; ++step) {
        const double turn = step * 0.05;
        q[l.joint("left-foot")] = turn;
        const telmur_export::LoopSolution s = telmur_export::closeLoops(l.view, l.mobility, q);
        ASSERT_TRUE(s.converged) << step << ": " << s.residual;
        q = s.q;
        EXPECT_NEAR(q[l.joint("left-top")], -turn, 1e-9);
        EXPECT_NEAR(q[l.joint("right-foot")], turn, 1e-9);
        EXPECT_NEAR(q[l.joint("middle-foot")], turn, 1e-9);
    }
}

TEST(LoopView, ConstraintsWithinTheClosureToleranceCountAsRedundant) {
    // The middle bar's foot a nanometre off: the loop closes within 1e-6 m, and the bar is
    // still redundant. A micrometre off it is not: the parallelogram locks.
    const LoadedLinkage nearly(telmur_test::parallelogram(1e-9).document());
    EXPECT_TRUE(nearly.view.gaps[1].closed());
    EXPECT_EQ(*nearly.mobility.degreesOfFreedom, 1);
    const LoadedLinkage off(telmur_test::parallelogram(1e-3).document());
    EXPECT_FALSE(off.view.gaps[1].closed());
    EXPECT_EQ(*off.mobility.degreesOfFreedom, 0);
}

TEST(LoopView, SaysWhatCannotClose) {
    // The ground's pin 5 mm away from where the rocker ends.
    const LoadedLinkage open(
        telmur_test::fourBar(std::numbers::pi / 3, {0.003, -0.004, 0}).document());
    ASSERT_EQ(open.view.gaps.size(), 1u);
    EXPECT_FALSE(open.view.gaps[0].closed());
    EXPECT_NEAR(open.view.gaps[0].distance, 0.005, 1e-12);
    EXPECT_NEAR(open.view.gaps[0].angle, 0, 1e-12);
    ASSERT_EQ(open.view.warnings.size(), 1u);
    EXPECT_EQ(open.view.warnings[0],
              "the loop closed by the joint \"Ground pin\" does not close at the document's "
              "pose: its markers \"mk-Rocker-2\" and \"mk-Ground-3\" lie " +
                  telmur_export::number(open.view.gaps[0].distance) + " m and " +
                  telmur_export::number(open.view.gaps[0].angle) + " rad apart");
    // The rank is still taken at the document's pose.
    EXPECT_EQ(*open.mobility.degreesOfFreedom, 1);

    // A joint from a component to itself is left out: the analysis fails on it as on a loop,
    // and the view builds the arm without it.
    Linkage arm = telmur_test::serialArm(3);
    arm.selfJoint("twist", 2, telmur_test::at(0, 0, 0.6));
    const LoadedLinkage self(arm.document());
    EXPECT_EQ(self.analysis().getStatus(), TELMUR_MechanismAnalysis::Status::NoHierarchy);
    ASSERT_EQ(self.view.warnings.size(), 1u);
    EXPECT_EQ(self.view.warnings[0],
              "the joint \"twist\" is left out: it joins the component \"Link2\" to itself");
    EXPECT_TRUE(self.view.hasLoops());
    ASSERT_EQ(self.view.trees.size(), 1u);
    EXPECT_EQ(self.view.trees[0].bodies.size(), 4u);
    EXPECT_EQ(*self.mobility.degreesOfFreedom, 3);
}

TEST(LoopView, TenThousandIndependentLoops) {
    const LoadedLinkage l(telmur_test::lockedChain(10000).document());
    EXPECT_EQ(l.view.cuts.size(), 10000u);
    EXPECT_EQ(l.view.blocks, 10000);
    EXPECT_EQ(l.mobility.grueblerKutzbach, 6 * 10001 - 6 - 20000 * 5);
    ASSERT_TRUE(l.mobility.degreesOfFreedom);
    EXPECT_EQ(*l.mobility.degreesOfFreedom, 0);
    EXPECT_EQ(l.mobility.redundant.size(), 40000u);
    for (const telmur_export::ClosureGap& gap : l.view.gaps)
        ASSERT_TRUE(gap.closed() && std::isfinite(gap.distance) && std::isfinite(gap.angle));
    EXPECT_TRUE(l.view.warnings.empty());
    EXPECT_TRUE(l.mobility.warnings.empty());
}

TEST(LoopView, ABlockTooLargeToRankIsSaid) {
    const LoadedLinkage l(telmur_test::ladder(300).document());
    EXPECT_EQ(l.view.cuts.size(), 300u); // the first rung closes the ground's loop too
    EXPECT_EQ(l.view.blocks, 1);
    EXPECT_FALSE(l.mobility.degreesOfFreedom);
    EXPECT_EQ(l.mobility.grueblerKutzbach, 6 * 601 - 6 - 900 * 5);
    ASSERT_EQ(l.mobility.warnings.size(), 1u);
    EXPECT_NE(l.mobility.warnings[0].find("the 300 loops that share joints with the loop closed "
                                          "by \"rung1\" are too many to rank together (1500 "
                                          "constraints on 600 joint coordinates)"),
              std::string::npos)
        << l.mobility.warnings[0];
    const LoadedLinkage small(telmur_test::ladder(4).document());
    ASSERT_TRUE(small.mobility.degreesOfFreedom);
}

} // namespace
