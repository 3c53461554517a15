// The loop view in telmur-import's outputs: the "Mobility" paragraph of --tree, the dashed cut
// joints of --dot, the --mobility file, the warnings on standard error, and the JSON output
// left exactly as it was.
#include "Linkages.h"

#include "host/HostRun.h"

#include <gtest/gtest.h>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runTool;
using telmur_test::TempDir;
using telmur_test::TempFile;

// The run uses the closed-loop example, whose last joint, j-close, has to be cut, then the robot
// arm for the case without a loop, then the welding cell, for which no paragraph may appear.
TEST(LoopOutputs, TheTreeSaysHowTheFourBarMoves) {
    const Ran ran = runTool("--tree " + examplePath("closed-loop.xml"));
    ASSERT_EQ(ran.status, 0) << ran.err;
    // The leading newline ties the heading to the start of a line and stays in the substring, so
    // the expected text begins with it too. The comparison then runs to the end of the output: the
    // paragraph has to be the last thing --tree prints.
    const std::size_t at = ran.out.find("\nMobility of ");
    ASSERT_NE(at, std::string::npos) << ran.out;
    // The numbers hang together. The fixed joint takes 6 constraints and the four revolutes 5
    // each, 26 in all, so 6 · 4 − 26 = -2. Cutting j-close leaves 3 coordinates, and its 5
    // constraints have rank 2, which gives 3 − 2 = 1 degree of freedom and 5 − 2 = 3 redundant
    // constraints, just what separates 1 from -2.
    EXPECT_EQ(ran.out.substr(at),
              "\nMobility of Four_bar_linkage:\n"
              "  Loop view: 1 tree, 1 loop closed by cut joints\n"
              "  Tree 1, built for the loops:\n"
              "    Ground (occ-ground): fixed fix-ground, binding mk-ground-fix\n"
              "    └─ Crank (occ-crank): revolute j-crank, entrance mk-ground-a, binding "
              "mk-crank-a, origin 0 0 0 rpy 0 0 1.0471975511965976, axis 0 0 1\n"
              "       └─ Coupler (occ-coupler): revolute j-coupler, entrance mk-crank-b, binding "
              "mk-coupler-b, origin 0.1 0 0 rpy 0 0 -0.41848242355105714, axis 0 0 1\n"
              "          └─ Rocker (occ-rocker): revolute j-rocker, entrance mk-coupler-c, "
              "binding mk-rocker-c, origin 0.35 0 0 rpy 0 0 -1.974532807839125, axis 0 0 1\n"
              "  Cut joints:\n"
              "    j-close: revolute (rz) between Rocker (occ-rocker) at mk-rocker-d and Ground "
              "(occ-ground) at mk-ground-d, closes\n"
              "  Grübler–Kutzbach: 6 · (5 − 1) − 26 = -2 (5 bodies with the world, 1 held in "
              "place, 26 constraints of 5 joints)\n"
              "  Degrees of freedom: 1 (3 joint coordinates less the rank 2 of the 5 constraints "
              "of the cut joints at the document's pose)\n"
              "  Redundant constraints: 3: j-close (z, rx, ry)\n"
              "  Independent inputs: j-crank\n"
              "  Passive joints: j-coupler, j-rocker, j-close (cut)\n");
    // The loop closes: no warning of the loop view (the analysis's own diagnostics remain).
    EXPECT_EQ(ran.err.find("loop closed by"), std::string::npos) << ran.err;

    // Without loops, one line says so and every joint is an input.
    const Ran arm = runTool("--tree " + examplePath("robot-arm.xml"));
    // Here nothing is redundant, so both counts agree: 6 · 7 − 36 = 6, one for each of j1 to j6.
    EXPECT_NE(arm.out.find("  No loop: the hierarchies are the loop view.\n"
                           "  Grübler–Kutzbach: 6 · (8 − 1) − 36 = 6 (8 bodies with the world, "
                           "1 held in place, 36 constraints of 7 joints)\n"
                           "  Degrees of freedom: 6 (no loop: one per joint coordinate)\n"
                           "  Redundant constraints: none\n"
                           "  Independent inputs: j1, j2, j3, j4, j5, j6\n"
                           "  Passive joints: none\n"),
              std::string::npos)
        << arm.out;
    // A document with several views has no mechanism and no paragraph.
    EXPECT_EQ(runTool("--tree " + examplePath("welding-cell.xml")).out.find("Mobility"),
              std::string::npos);
}

TEST(LoopOutputs, TheMobilityFile) {
    const TempDir dir;
    // The division binds tighter than the plus, so each literal after dir holds a file name
    // together with the option text that follows it. The trailing spaces are what separate the
    // arguments.
    const Ran ran = runTool("-o " + dir / "out.json --mobility " + dir / "m.json " +
                            examplePath("competing-roots.xml"));
    // A loop that stays open is a warning and not a failure: the tool still exits with 0 and
    // writes both files.
    ASSERT_EQ(ran.status, 0) << ran.err;
    // The two stands' floor markers both claim the world's origin, 6 m apart.
    EXPECT_NE(ran.err.find(": warning: the loop closed by the joint \"Left stand to floor\" does "
                           "not close at the document's pose: its marker \"mk-left-floor\" lies "
                           "6 m and 0 rad from where the world is\n"),
              std::string::npos)
        << ran.err;
    const rapidjson::Document json = telmur_test::parseJson(readFile(dir / "m.json"));
    // The keys are compared as one string, so a key added, dropped or renamed in the file has to
    // be changed here as well.
    EXPECT_EQ(telmur_test::keysOf(json),
              "File Mechanism View Bodies HeldInPlace Joints Constraints GrueblerKutzbach "
              "Coordinates Loops LoopConstraints Rank DegreesOfFreedom RedundantConstraints "
              "Inputs Passive Trees CutJoints NotCounted Warnings");
    EXPECT_EQ(json["GrueblerKutzbach"].GetInt(), -4);
    EXPECT_EQ(json["DegreesOfFreedom"].GetInt(), 0);
    // The same balance as for the four-bar: 0 − (-4) = 4 redundant constraints. These three
    // expectations change together.
    EXPECT_EQ(json["RedundantConstraints"].Size(), 4u);
    ASSERT_EQ(json["Trees"].Size(), 1u);
    EXPECT_EQ(telmur_test::str(json["Trees"][0]["Root"]), "RightStand");
    EXPECT_EQ(json["Trees"][0]["Hierarchy"].GetInt(), 1);
    EXPECT_EQ(json["Trees"][0]["Links"].Size(), 3u);
    const rapidjson::Value& cut = json["CutJoints"][0];
    EXPECT_EQ(telmur_test::keysOf(cut), "Joint Name Type Ends Closure Distance Angle");
    EXPECT_EQ(telmur_test::str(cut["Closure"]), "open");
    EXPECT_EQ(cut["Distance"].GetDouble(), 6.0);
    // The world's end has no marker, so its entry holds the body alone, while the stand's end
    // names its marker too.
    EXPECT_EQ(telmur_test::keysOf(cut["Ends"][0]), "Body");
    EXPECT_EQ(telmur_test::str(cut["Ends"][0]["Body"]), "world");
    EXPECT_EQ(telmur_test::str(cut["Ends"][1]["Marker"]), "mk-left-floor");
    // This list mixes two kinds of entry, joints left out of the count and components left out of
    // it, each under its own key. The indices rely on the joint coming first.
    EXPECT_EQ(telmur_test::str(json["NotCounted"][0]["Joint"]), "j-hoist");
    EXPECT_EQ(telmur_test::str(json["NotCounted"][1]["Component"]), "Hoist");
    // The JSON output is the library's, as without --mobility.
    EXPECT_EQ(readFile(dir / "out.json"),
              runTool("-o - " + examplePath("competing-roots.xml")).out);

    // --prefer roots the loop view where it roots the analysis.
    ASSERT_EQ(runTool("-q -o /dev/null --prefer LeftStand --compact --mobility " + dir / "p.json " +
                      examplePath("competing-roots.xml"))
                  .status,
              0);
    const rapidjson::Document preferred = telmur_test::parseJson(readFile(dir / "p.json"));
    EXPECT_EQ(telmur_test::str(preferred["Trees"][0]["Root"]), "LeftStand");
    // The preference swaps the roles: by default RightStand is the root and the left stand's floor
    // joint is cut, here LeftStand holds the tree and the right stand's fixed joint closes the
    // loop.
    EXPECT_EQ(telmur_test::str(preferred["CutJoints"][0]["Joint"]), "fix-right");

    // Without a mechanism to analyse, the file says why.
    ASSERT_EQ(
        runTool("-o /dev/null --mobility " + dir / "n.json " + examplePath("welding-cell.xml"))
            .status,
        0);
    const rapidjson::Document none = telmur_test::parseJson(readFile(dir / "n.json"));
    EXPECT_EQ(telmur_test::keysOf(none), "File NoMechanism");

    // With two inputs, -o names a directory, and the single --mobility file is what gets refused.
    const Ran several = runTool("-o " + dir.path() + " --mobility " + dir / "x.json " +
                                examplePath("robot-arm.xml") + " " + examplePath("free-chain.xml"));
    EXPECT_EQ(several.status, 2);
    EXPECT_NE(several.err.find("--mobility takes one file"), std::string::npos);
}

TEST(LoopOutputs, TheGraphDrawsCutJointsDashed) {
    const TempDir dir;
    ASSERT_EQ(
        runTool("-o /dev/null --dot " + dir / "g.dot " + examplePath("closed-loop.xml")).status, 0);
    const std::string dot = readFile(dir / "g.dot");
    EXPECT_NE(dot.find("label=\"Loop view tree: Ground\""), std::string::npos) << dot;
    // The nodes follow the tree's order from n0, Ground, to n3, Rocker. The doubled backslashes
    // stand for DOT's own line break escape inside a label, not for a newline in the file.
    EXPECT_NE(
        dot.find("    n2 -> n3 [label=\"revolute j-rocker\\nmk-coupler-c -> mk-rocker-c\\norigin "
                 "0.35 0 0 rpy 0 0 -1.974532807839125\\naxis 0 0 1\"];"),
        std::string::npos)
        << dot;
    // In Graphviz, constraint=false keeps this edge out of the ranking, so closing the loop back
    // to the root does not disturb the tree's layout.
    EXPECT_NE(dot.find("  n3 -> n0 [style=dashed, dir=none, constraint=false, color=\"#b03030\", "
                       "label=\"cut revolute j-close\\nmk-rocker-d -- mk-ground-d\"];"),
              std::string::npos)
        << dot;
    // Graphviz parses the whole file, which catches syntax errors that the substring checks above
    // pass over. The test needs dot on the path.
    const Ran rendered = telmur_test::runShell("dot -Tsvg -o " + dir / "g.svg " + dir / "g.dot");
    EXPECT_EQ(rendered.status, 0) << rendered.err;
}

TEST(LoopOutputs, WarningsAreCutShortOnStandardError) {
    // 50 loops of which none closes: 40 warnings, then a count; the file lists them all.
    telmur_test::Linkage l("Open chain");
    int previous = l.body("B0", telmur_test::Frame{});
    l.fixed("fix", previous);
    for (int i = 1; i <= 50; ++i) {
        const int next = l.body("B" + std::to_string(i), telmur_test::at(i, 0, 0));
        l.revolute("a" + std::to_string(i), previous, next, telmur_test::at(i, 0, 0));
        // Joints a and b join the same two bodies at the same place, so each pair makes a loop of
        // its own. The 0.01 along y is what keeps it open; without it the loops would close and
        // there would be nothing to warn about.
        l.revolute("b" + std::to_string(i), previous, next, telmur_test::at(i, 0, 0),
                   telmur_test::named("", {0, 0.01, 0}));
        previous = next;
    }
    const TempFile file(l.document());
    const TempDir dir;
    const Ran ran = runTool("-o /dev/null --mobility " + dir / "m.json " + file.path());
    ASSERT_EQ(ran.status, 0);
    std::size_t lines = 0;
    // The step past each hit keeps find from returning the same warning forever.
    for (std::size_t at = 0;
         (at = ran.err.find(": warning: the loop closed by", at)) != std::string::npos; ++at)
        ++lines;
    EXPECT_EQ(lines, 40u) << ran.err;
    // 50 warnings less the 40 printed leave 10.
    EXPECT_NE(ran.err.find("10 more loop warnings like these (--mobility FILE lists them all)"),
              std::string::npos);
    EXPECT_EQ(telmur_test::parseJson(readFile(dir / "m.json"))["Warnings"].Size(), 50u);
    // With -q even the closing count is dropped: standard error has to be empty.
    EXPECT_EQ(runTool("-q -o /dev/null --mobility " + dir / "q.json " + file.path()).err, "");
}

} // namespace
