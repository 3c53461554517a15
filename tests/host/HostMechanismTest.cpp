// telmur-import on the mechanism examples: the members "PotentialHierarchyRoots",
// "MechanismRoot", "JtReferencePaths" and "Kinematics", the reordering options in command-line
// order, --no-mechanism, the --tree text, the --dot graph rendered by Graphviz, and a chain of
// 100 000 links on a small stack.
#include "support/Chains.h"
#include "support/Commands.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

using telmur_test::CommandOutput;
using telmur_test::examplePath;
using telmur_test::keysOf;
using telmur_test::runCommand;
using telmur_test::runImport;
using telmur_test::str;
using telmur_test::TempFile;

// Runs the tool and returns its standard output as parsed JSON, so the options must not send the
// output elsewhere with -o. Diagnostics go to standard error and stay out of the parsed text
// unless the caller appends a redirection to the file argument.
rapidjson::Document importJson(const std::string& options, const std::string& file) {
    const CommandOutput run = runImport(options, file);
    // EXPECT rather than ASSERT, because GoogleTest's ASSERT macros need a function returning
    // void. After a failed status the parse still runs, on whatever the tool printed.
    EXPECT_EQ(run.status, 0) << run.out;
    return telmur_test::parseJson(run.out);
}

// The names of a chain of links, following the first child: "A B C".
std::string chainOf(const rapidjson::Value& link) {
    // Siblings after the first child are ignored, so a branching mechanism shows one of its
    // branches here. A link that has "Children" must have at least one entry in it, because
    // element 0 is read without a size check.
    std::string names;
    // The loop has no condition of its own: it ends at the first link without a "Children" member.
    // Walking with a pointer avoids copying, which RapidJSON values do not allow by plain
    // assignment.
    for (const rapidjson::Value* node = &link;;) {
        names += (names.empty() ? "" : " ") + str((*node)["Name"]);
        if (!node->HasMember("Children"))
            return names;
        node = &(*node)["Children"][0];
    }
}

// An array of arrays of strings as "a,b c".
std::string pathsOf(const rapidjson::Value& paths) {
    // A space separates the paths and a comma the files within one path, so [["a"], ["b", "c"]]
    // becomes "a b,c". Order and duplicates are kept, and the comparisons below therefore check
    // both.
    std::string text;
    for (const rapidjson::Value& path : paths.GetArray()) {
        text += text.empty() ? "" : " ";
        for (rapidjson::SizeType i = 0; i < path.Size(); ++i)
            text += (i ? "," : "") + str(path[i]);
    }
    return text;
}

// Reads in binary so that the bytes compare exactly with captured output. A file that cannot be
// opened yields an empty string, and it is then the caller's search or count that fails.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Counts occurrences that do not overlap: the search resumes behind each match, so "aa" is found
// twice in "aaaa". The searched text must not be empty, or the position would never advance.
std::size_t count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = 0; (at = text.find(what, at)) != std::string::npos; at += what.size())
        ++n;
    return n;
}

// Takes one complete mechanism through all the analysis members. keysOf yields the member names in
// the order written, so these checks fix the order of the members as well as their presence.
TEST(HostMechanism, GripperArmWritesTheAnalysisAfterTheDocument) {
    const rapidjson::Document full = importJson("--compact", examplePath("gripper-arm.xml"));
    EXPECT_EQ(keysOf(full),
              "File Document PotentialHierarchyRoots MechanismRoot JtReferencePaths Kinematics");

    // Leaving out the document removes "Document" and nothing else: the analysis is still made and
    // the other members keep their order.
    const rapidjson::Document json = importJson("--no-document", examplePath("gripper-arm.xml"));
    EXPECT_EQ(keysOf(json),
              "File PotentialHierarchyRoots MechanismRoot JtReferencePaths Kinematics");
    ASSERT_EQ(json["PotentialHierarchyRoots"].Size(), 1u);
    EXPECT_EQ(str(json["PotentialHierarchyRoots"][0]), "Pedestal");
    // The gripper's one part: its instance and its Implementation reference's two JT files.
    EXPECT_EQ(pathsOf(json["JtReferencePaths"]),
              "arm/pedestal.jt arm/column.jt arm/boom.jt arm/wrist.jt "
              "gripper/body.jt,gripper/fingers.jt");
    // Index 4 is the gripper because the components come in the order Pedestal, Column, Boom,
    // Wrist, Gripper, the same order the paths above show.
    const rapidjson::Value& gripper = json["MechanismRoot"]["Components"][4];
    ASSERT_EQ(gripper["DefinitionElements"].Size(), 1u);
    const rapidjson::Value& part = gripper["DefinitionElements"][0];
    EXPECT_EQ(keysOf(part), "ClassType Master Revision RevisionView Instance Markers JtReferences");
    EXPECT_EQ(part["Markers"].Size(), 2u); // the instance's flange, then the view's tool point

    ASSERT_EQ(json["Kinematics"].Size(), 1u);
    const rapidjson::Value& pedestal = json["Kinematics"][0];
    EXPECT_EQ(chainOf(pedestal), "Pedestal Column Boom Wrist Gripper");
    // The root hangs on no parent, so it has no "EntranceTransform". It has no limits or driver
    // either, and such members are left out rather than written as null.
    EXPECT_EQ(keysOf(pedestal), "Name Occurrence JointType Children");
    EXPECT_EQ(pedestal["JointType"].GetInt(), 6);
    const rapidjson::Value& column = pedestal["Children"][0];
    // The column's joint has limits and a driver with an acceleration, so this link shows the
    // optional members in their full order, between "JointType" and "Children".
    EXPECT_EQ(keysOf(column), "Name Occurrence JointType Limits Driver EntranceTransform Children");
    EXPECT_EQ(keysOf(column["Limits"]), "DegreeOfFreedom LowerLimit UpperLimit Unit");
    EXPECT_STREQ(column["Limits"]["Unit"].GetString(), "rad");
    // Joint types, degrees of freedom and driver types are written as integers, each with its own
    // numbering, while the unit stays text. The 6 here is unrelated to the 6 of the pedestal's
    // "JointType".
    EXPECT_EQ(column["Limits"]["DegreeOfFreedom"].GetInt(), 6); // rz
    EXPECT_DOUBLE_EQ(column["Limits"]["LowerLimit"].GetDouble(), -3.1416);
    EXPECT_EQ(keysOf(column["Driver"]), "DriverType DegreeOfFreedom Velocity Acceleration");
    EXPECT_EQ(column["Driver"]["DriverType"].GetInt(), 2); // constant
    // The pedestal's exit marker is 0.4 above its origin: the translation is in the last row.
    EXPECT_DOUBLE_EQ(column["EntranceTransform"][3][2].GetDouble(), 0.4);
    // The two stacked markers differ by a shift along z and not by a turn about it, so the first
    // diagonal element stays 1.
    EXPECT_DOUBLE_EQ(column["EntranceTransform"][0][0].GetDouble(), 1.0);
    const rapidjson::Value& boom = column["Children"][0];
    EXPECT_EQ(boom["JointType"].GetInt(), 13);
    // The boom's driver gives a velocity but no acceleration, and the missing value drops its key
    // instead of appearing as 0.
    EXPECT_EQ(keysOf(boom["Driver"]), "DriverType DegreeOfFreedom Velocity");
    const rapidjson::Value& gripperLink = boom["Children"][0]["Children"][0];
    // The last link of the chain has no "Children" member at all, which is what ends the walk in
    // chainOf. Its joint has no limits or driver.
    EXPECT_EQ(keysOf(gripperLink), "Name Occurrence JointType EntranceTransform");
    EXPECT_EQ(str(gripperLink["Occurrence"]), "occ-gripper");
    // The --tree test below prints this same joint as a roll of -1.5707963267948966. With
    // translations in the last row, rotations are transposed too, so row 1, column 2 of a turn
    // about x holds sin(-90°) = -1. The column-vector layout would have +1 there, so the sign
    // tells the two conventions apart.
    EXPECT_DOUBLE_EQ(gripperLink["EntranceTransform"][1][2].GetDouble(), -1.0);
}

TEST(HostMechanism, LimitsCarryTheirUnitOnlyWhereTheDocumentGivesOne) {
    // A fixed base and two revolute joints, one range with a unit and one without.
    const TempFile file(telmur_test::document(R"(
        <DocumentHeader id="h" traverseRootRefs="#view"/>
        <MechanismRevisionView id="view" gdeInstanceRefs="#fix #j1 #j2">
          <MechanismOccurrence id="A" name="A"><Marker id="a0"/><Marker id="a1"/></MechanismOccurrence>
          <MechanismOccurrence id="B" name="B"><Marker id="b0"/><Marker id="b1"/></MechanismOccurrence>
          <MechanismOccurrence id="C" name="C"><Marker id="c0"/></MechanismOccurrence>
        </MechanismRevisionView>
        <Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
        <Constraint id="fixed" type="joint"><JointData type="fixed"/></Constraint>
        <ConstraintInstance id="fix" instancedRef="#fixed"><ConstraintTargetRef targetRef="#a0"/></ConstraintInstance>
        <ConstraintInstance id="j1" instancedRef="#rev">
          <PropertyGroup id="p1"><JointLimits id="l1" degreeOfFreedom="rz">
            <RangeWithUnit lowerLimit="-90" upperLimit="90" unit="deg"/></JointLimits></PropertyGroup>
          <ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/>
        </ConstraintInstance>
        <ConstraintInstance id="j2" instancedRef="#rev">
          <PropertyGroup id="p2"><JointLimits id="l2" degreeOfFreedom="rz">
            <RangeWithUnit lowerLimit="-1" upperLimit="1"/></JointLimits></PropertyGroup>
          <ConstraintTargetRef targetRef="#b1"/><ConstraintTargetRef targetRef="#c0"/>
        </ConstraintInstance>)"));
    // Joint fix holds A, which makes it the root. B hangs on A by j1 and C on B by j2, and a link
    // carries the limits of the joint that leads to it, so B shows the range in degrees and C the
    // one without a unit.
    const rapidjson::Document json = importJson("--compact", file.path());
    const rapidjson::Value& b = json["Kinematics"][0]["Children"][0];
    EXPECT_EQ(keysOf(b["Limits"]), "DegreeOfFreedom LowerLimit UpperLimit Unit");
    EXPECT_EQ(str(b["Limits"]["Unit"]), "deg");
    EXPECT_EQ(keysOf(b["Children"][0]["Limits"]), "DegreeOfFreedom LowerLimit UpperLimit");
    // The same two ranges are checked again in the document part, where the joints are found by
    // their own ids and the limits by theirs. A missing unit must be a missing key in both places,
    // not an empty string in one of them.
    const rapidjson::Value& ranges = json["Document"]["AttribOwners"];
    EXPECT_EQ(keysOf(ranges["j1"]["PropertyGroup"]["Properties"]["l1"]["RangeWithUnit"]),
              "ClassType LowerLimit UpperLimit Unit");
    EXPECT_EQ(keysOf(ranges["j2"]["PropertyGroup"]["Properties"]["l2"]["RangeWithUnit"]),
              "ClassType LowerLimit UpperLimit");
}

struct Order {
    const char* options;
    const char* winner; // the root of the one hierarchy left
};

// The rows can be followed with a list in which the last candidate wins: --prefer moves a name to
// the end, --defer to the front, and --reverse turns the list round. From Rail, Tool, "--prefer
// Rail --reverse" gives Tool, Rail and then Rail, Tool, so Tool wins. The other order of the two
// options gives Tool, Rail twice, so Rail wins.
TEST(HostMechanism, ReorderingOptionsApplyInCommandLineOrder) {
    // Free chain: candidates Rail, Tool; competing roots: LeftStand, RightStand.
    const struct {
        const char* file;
        Order order;
    } cases[] = {
        {"free-chain.xml", {"", "Tool"}},
        {"free-chain.xml", {"--reverse", "Rail"}},
        {"free-chain.xml", {"--prefer Rail", "Rail"}},
        {"free-chain.xml", {"--prefer Rail --reverse", "Tool"}},
        {"free-chain.xml", {"--reverse --prefer Rail", "Rail"}},
        {"free-chain.xml", {"--reverse --reverse", "Tool"}},
        {"free-chain.xml", {"--prefer rail", "Tool"}}, // names are case-sensitive
        {"competing-roots.xml", {"", "RightStand"}},
        {"competing-roots.xml", {"--prefer LeftStand", "LeftStand"}},
        {"competing-roots.xml", {"--defer RightStand", "LeftStand"}},
        {"competing-roots.xml", {"--defer LeftStand", "RightStand"}},
        {"competing-roots.xml", {"--prefer LeftStand --defer LeftStand", "RightStand"}},
    };
    for (const auto& c : cases) {
        // All rows run through the same lines, so the trace is what tells which file and options a
        // failure belongs to.
        SCOPED_TRACE(std::string(c.file) + " " + c.order.options);
        const rapidjson::Document json = importJson(
            std::string("--no-document --compact ") + c.order.options, examplePath(c.file));
        // Asserted before the indexing below, because RapidJSON's operator[] on an absent member
        // is itself a failed assertion rather than an empty value.
        ASSERT_TRUE(json.HasMember("Kinematics"));
        // The two candidates are ends of one connected mechanism, so the hierarchy that is built
        // takes the links the other one would need. "Kinematics" and the library's "Hierarchies"
        // must agree on that count.
        ASSERT_EQ(json["Kinematics"].Size(), 1u);
        EXPECT_EQ(str(json["Kinematics"][0]["Name"]), c.order.winner);
        EXPECT_EQ(json["MechanismRoot"]["Hierarchies"].Size(), 1u);
    }
    // The candidates are listed as found, whatever the options.
    const rapidjson::Document json =
        importJson("--no-document --prefer LeftStand", examplePath("competing-roots.xml"));
    EXPECT_EQ(str(json["PotentialHierarchyRoots"][0]), "LeftStand");
    EXPECT_EQ(str(json["PotentialHierarchyRoots"][1]), "RightStand");
}

TEST(HostMechanism, CompetingRootsShareOnePathPerPartAndKeepUnsupportedJoints) {
    const rapidjson::Document json =
        importJson("--no-document", examplePath("competing-roots.xml"));
    // Both stands are one part: its path is listed once.
    EXPECT_EQ(pathsOf(json["JtReferencePaths"]), "crane/stand.jt crane/bridge.jt");
    // With RightStand as root, LeftStand is reached across the bridge and becomes the end of the
    // chain, although it is a candidate root itself.
    EXPECT_EQ(chainOf(json["Kinematics"][0]), "RightStand Bridge LeftStand");
    const rapidjson::Value& root = json["MechanismRoot"];
    // Components are listed whether or not a hierarchy placed them: the two stands, the bridge,
    // and the hoist, which its unsupported joint leaves unplaced.
    EXPECT_EQ(root["Components"].Size(), 4u);
    EXPECT_EQ(root["Constraints"].Size(), 5u); // the spherical joint too
    // The library's own link JSON repeats the subtree's paths at every level.
    const rapidjson::Value& top = root["Hierarchies"][0];
    // A link's own path comes before those of the links below it, and duplicates are dropped. At
    // the top, RightStand's stand.jt comes first and LeftStand's equal path adds nothing. One
    // level down, Bridge's own path leads and stand.jt follows, this time from LeftStand.
    EXPECT_EQ(pathsOf(top["JtReferences"]), "crane/stand.jt crane/bridge.jt");
    EXPECT_EQ(pathsOf(top["Children"][0]["JtReferences"]), "crane/bridge.jt crane/stand.jt");
}

TEST(HostMechanism, NoRootForALoopOrForTwoViews) {
    // The loop: a candidate, but its hierarchy fails.
    // What is left out is in "Diagnostics" (the host's tests look at the entries).
    const rapidjson::Document loop = importJson("--no-document", examplePath("closed-loop.xml"));
    // Finding a candidate and building its hierarchy are separate steps: the candidate list stays
    // although "MechanismRoot", "JtReferencePaths" and "Kinematics" are missing.
    EXPECT_EQ(keysOf(loop), "File Diagnostics PotentialHierarchyRoots");
    EXPECT_EQ(str(loop["PotentialHierarchyRoots"][0]), "Ground");
    // Two views listed by the header: no candidate at all.
    const rapidjson::Document cell = importJson("--no-document", examplePath("welding-cell.xml"));
    EXPECT_EQ(keysOf(cell), "File Diagnostics");
    EXPECT_EQ(cell["Diagnostics"][0]["Code"].GetInt(), 36);
    // The analysis left out.
    const rapidjson::Document none = importJson("--no-mechanism", examplePath("gripper-arm.xml"));
    // Leaving the analysis out on request is no problem to report, so "Diagnostics" is absent too,
    // unlike in the two cases above.
    EXPECT_EQ(keysOf(none), "File Document");
}

TEST(HostMechanism, NamesAreAskedInOutputOrderWhateverElseIsWritten) {
    // Two children whose names differ only in case share one variant in the name cache: the
    // first one asked, in output order the first child ("arm-1"), decides it. The second child's
    // occurrence has no id, so "Occurrence" is left out.
    const TempFile file(telmur_test::document(R"(
  <DocumentHeader id="h" traverseRootRefs="#v"/>
  <Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
  <Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
  <MechanismRevisionView id="v" gdeInstanceRefs="#f #r1 #r2">
    <MechanismOccurrence id="g" name="Ground"><Marker id="g0"/><Marker id="g1"/><Marker id="g2"/></MechanismOccurrence>
    <MechanismOccurrence id="x" name="Arm-1"><Marker id="x0"/></MechanismOccurrence>
    <MechanismOccurrence name="arm-1"><Marker id="y0"/></MechanismOccurrence>
  </MechanismRevisionView>
  <ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef id="t0" targetRef="#g0"/></ConstraintInstance>
  <ConstraintInstance id="r1" instancedRef="#rev"><ConstraintTargetRef id="t1" targetRef="#g1"/><ConstraintTargetRef id="t2" targetRef="#x0"/></ConstraintInstance>
  <ConstraintInstance id="r2" instancedRef="#rev"><ConstraintTargetRef id="t3" targetRef="#g2"/><ConstraintTargetRef id="t4" targetRef="#y0"/></ConstraintInstance>
)"));
    // The temporary file serves to provide a path with the right ending, which is removed after
    // the test; the tool then writes the graph to it.
    const TempFile graph("", ".dot");
    const CommandOutput plain = runImport("--no-document --compact", file.path());
    const CommandOutput withDot =
        runImport("--no-document --compact --dot " + graph.path(), file.path());
    ASSERT_EQ(plain.status, 0);
    // Were the graph to ask for the names before the JSON and in another order, the cache could
    // settle on the other child's spelling and change the JSON. Comparing the whole text shows
    // that adding --dot has no such side effect.
    EXPECT_EQ(withDot.out, plain.out);
    const rapidjson::Document json = telmur_test::parseJson(plain.out);
    const rapidjson::Value& children = json["Kinematics"][0]["Children"];
    ASSERT_EQ(children.Size(), 2u);
    // The child on joint r2 is written before the one on r1, although the view lists r1 first. It
    // is the occurrence without an id, hence the missing key.
    EXPECT_EQ(keysOf(children[0]), "Name JointType");
    EXPECT_EQ(str(children[0]["Name"]), "arm_1");
    EXPECT_EQ(keysOf(children[1]), "Name Occurrence JointType");
    EXPECT_EQ(str(children[1]["Name"]), "arm_1");

    // The tree text and the graph name the links as the JSON does, with or without the other.
    const CommandOutput tree = runImport("--tree", file.path());
    EXPECT_EQ(runImport("--tree --dot " + graph.path(), file.path()).out, tree.out);
    // Both also show the document's own names, which the exports write.
    EXPECT_NE(tree.out.find("├─ arm_1 exported as \"arm-1\": revolute r2"), std::string::npos)
        << tree.out;
    // The part in parentheses is the occurrence id, which the first child lacks. Both lines show
    // the shared name arm_1, so the exported name and the joint are what tell them apart.
    EXPECT_NE(tree.out.find("└─ arm_1 (x) exported as \"Arm-1\": revolute r1"), std::string::npos);
    const std::string dot = readFile(graph.path());
    // The doubled backslash leaves a backslash and an n in the graph file, which Graphviz reads as
    // a line break within a label. A real newline there would not match.
    EXPECT_EQ(count(dot, "[label=\"arm_1\\nexported as arm-1\"]"), 1u) << dot;
    EXPECT_EQ(count(dot, "[label=\"arm_1\\nx\\nexported as Arm-1\"]"), 1u);
}

TEST(HostMechanism, ViewChoosesTheMechanismOfADocumentWithSeveral) {
    const std::string cell = examplePath("welding-cell.xml");
    // Without --view this document yields no candidate, as tested above. Naming one view removes
    // both the ambiguity and its diagnostic, and the members match those of a document with a
    // single mechanism.
    const rapidjson::Document json = importJson("--no-document --view positioner-view", cell);
    EXPECT_EQ(keysOf(json),
              "File PotentialHierarchyRoots MechanismRoot JtReferencePaths Kinematics");
    EXPECT_EQ(str(json["MechanismRoot"]["RevisionView"]["ClassType"]), "MechanismRevisionView");
    EXPECT_EQ(chainOf(json["Kinematics"][0]), "Frame Slide Table");
    EXPECT_EQ(str(importJson("--no-document --view robot-view", cell)["Kinematics"][0]["Name"]),
              "Base_");

    // A view that the document lacks: an error naming the views, and no analysis; --strict
    // counts it.
    const CommandOutput missing = runImport("--no-document --compact --view nope", cell);
    // An unknown view is reported as an error, yet the import itself succeeded, so the status
    // stays 0. It takes --strict, further down, to turn the diagnostic into a failing status.
    EXPECT_EQ(missing.status, 0);
    const rapidjson::Document none = telmur_test::parseJson(missing.out);
    EXPECT_EQ(keysOf(none), "File Diagnostics");
    EXPECT_EQ(none["Diagnostics"][0]["Code"].GetInt(), 37);
    EXPECT_EQ(none["Diagnostics"][0]["Severity"].GetInt(), 3);
    EXPECT_EQ(runImport("--view nope -o /dev/null", cell + " 2>&1").out,
              cell +
                  ": error: --view nope: no mechanism revision view 'nope'; the document's "
                  "mechanism revision views are robot-view (3 occurrences), positioner-view "
                  "(3 occurrences) [code 37]\n" +
                  cell + ": 1 error\n");
    EXPECT_EQ(runImport("--strict --check --view nope", cell).status, 4);
    // Here standard error is dropped, to show that the tree text explains the missing view by
    // itself and still lists the views to choose from.
    EXPECT_EQ(runImport("--tree --view nope", cell + " 2>/dev/null").out,
              "No mechanism revision view 'nope' in the document.\n"
              "Mechanism revision views: robot-view (3 occurrences), positioner-view (3 "
              "occurrences); choose one with --view ID.\n");
}

TEST(HostMechanism, ReorderingNamesThatMatchNoCandidateAreWarnedAbout) {
    const std::string chain = examplePath("free-chain.xml");
    // The JSON goes to /dev/null and standard error is joined to standard output, so the returned
    // text consists of the messages alone. An empty string means that nothing was reported.
    const auto warnings = [](const std::string& options, const std::string& file) {
        return runImport(options + " -o /dev/null", file + " 2>&1").out;
    };
    EXPECT_EQ(warnings("--prefer Rail --defer Tool --reverse", chain), "");
    // The warnings follow the order of the options on the command line, and --reverse between them
    // changes neither that order nor the list of candidates, which stays Rail, Tool. The closing
    // line counts the warnings.
    EXPECT_EQ(warnings("--prefer rail --reverse --defer Tol", chain),
              chain +
                  ": warning: --prefer rail: no candidate root has this name; the candidates "
                  "are Rail, Tool [code 38]\n" +
                  chain +
                  ": warning: --defer Tol: no candidate root has this name; the "
                  "candidates are Rail, Tool [code 38]\n" +
                  chain + ": 2 warnings\n");
    EXPECT_EQ(warnings("-q --prefer rail", chain), "");
    const std::string cell = examplePath("welding-cell.xml");
    // The candidates carry the host's names: Base, a reserved word, is Base_.
    EXPECT_EQ(warnings("--prefer Base --view robot-view", cell),
              cell +
                  ": warning: --prefer Base: no candidate root has this name; the candidates "
                  "are Base_ [code 38]\n" +
                  cell + ": 1 warning\n");
}

TEST(HostTree, LinksWithTheirJointsThenWhatTookNoPart) {
    const CommandOutput run = runImport("--tree", examplePath("competing-roots.xml"));
    ASSERT_EQ(run.status, 0) << run.out;
    // Compared as a whole, up to the blank line before the mobility paragraph. fix-left is valid
    // but unused because LeftStand was reached through j-left from the bridge, and a link hangs on
    // one joint. For the same reason LeftStand is both a placed link and a failed candidate.
    const char* const expected =
        "Mechanism Bridge_crane (view crane-view): 4 components, 5 constraints, 1 of 2 candidate "
        "hierarchies built\n"
        "Potential hierarchy roots: LeftStand, RightStand\n"
        "\n"
        "Hierarchy 1 of 1:\n"
        "RightStand (occ-right): fixed fix-right exported as \"Right stand to floor\", binding "
        "mk-right-floor, JT crane/stand.jt\n"
        // Both joints are crossed from their second target to their first: their axes turn.
        "└─ Bridge (occ-bridge): revolute j-right exported as \"Right bearing\", entrance "
        "mk-right-top, binding mk-bridge-right, origin 0 0 3 rpy 0 0 0, axis 0 0 -1, JT "
        "crane/bridge.jt\n"
        "   └─ LeftStand (occ-left): revolute j-left exported as \"Left bearing\", entrance "
        "mk-bridge-left, binding mk-left-top, origin -6 0 0 rpy 0 0 0, axis 0 0 -1, JT "
        "crane/stand.jt\n"
        "\n"
        "Constraints that took no part:\n"
        "  fix-left: valid fixed joint, but no link uses it\n"
        "  j-hoist: not a valid supported joint: its joint type, spherical, is not supported\n"
        "Candidates whose hierarchy failed:\n"
        "  LeftStand (occ-left), held by fixed joint fix-left\n"
        "Components that no hierarchy placed:\n"
        "  Hoist (occ-hoist)\n";
    // The mobility paragraph follows.
    EXPECT_EQ(run.out.substr(0, run.out.find("\nMobility of ")), expected);

    // Each level below the first child adds three columns of indentation. Bridge, at level 1
    // above, starts at the margin and LeftStand has three spaces, so Wrist, at level 3, has six.
    const CommandOutput arm = runImport("--tree", examplePath("gripper-arm.xml"));
    EXPECT_NE(arm.out.find("      └─ Wrist (occ-wrist): revolute j-wrist exported as \"Wrist "
                           "turn\", entrance mk-boom-end, "
                           "binding mk-wrist-in, origin 0.9 0 0 rpy 0 0 0, axis 1 0 0, limits rx "
                           "-1.57 to 1.57 rad, JT arm/wrist.jt\n"),
              std::string::npos)
        << arm.out;
    EXPECT_NE(arm.out.find("Boom (occ-boom): translational j-lift exported as \"Boom lift\", "
                           "entrance mk-column-slide, "
                           "binding mk-boom-carriage, origin 0 0 0.6 rpy 0 0 0, axis 0 0 1, "
                           "limits z 0 to 0.5 m, driver constant z "
                           "velocity 0.25, JT arm/boom.jt\n"),
              std::string::npos);
    // A link with several JT files joins them with a plus sign. The roll of minus a quarter turn
    // is the rotation that the JSON test checks as -1 in the entrance transform.
    EXPECT_NE(arm.out.find("Gripper (occ-gripper): revolute j-gripper exported as \"Gripper "
                           "turn\", entrance mk-wrist-out, "
                           "binding mk-gripper-flange, origin 0 0 0 rpy -1.5707963267948966 0 0, "
                           "axis 0 0 1, JT gripper/body.jt + gripper/fingers.jt\n"),
              std::string::npos);

    // Reversing makes Rail the root, as in the table of reordering options. No constraint holds
    // it, so the line gives the reason for its fixed joint in place of a constraint id.
    const CommandOutput chain = runImport("--tree --reverse", examplePath("free-chain.xml"));
    EXPECT_NE(chain.out.find("Hierarchy 1 of 1:\nRail (occ-rail): fixed (no constraint: the "
                             "open end of a joint chain), JT gantry/rail.jt\n"),
              std::string::npos)
        << chain.out;
    // A range with an upper bound alone is printed as "up to", without inventing a lower one.
    EXPECT_NE(chain.out.find("limits x up to 0.8"), std::string::npos);
}

TEST(HostTree, SaysWhyThereIsNoRoot) {
    const CommandOutput loop = runImport("--tree", examplePath("closed-loop.xml"));
    EXPECT_EQ(loop.status, 0);
    // Cutting at the first newline compares the opening statement alone; the sections after it are
    // searched for separately.
    EXPECT_EQ(loop.out.substr(0, loop.out.find('\n')),
              "No mechanism root for view linkage-view: no hierarchy could be built.");
    EXPECT_NE(
        loop.out.find("Candidates whose hierarchy failed:\n  Ground (occ-ground), held by fixed "
                      "joint fix-ground\n"),
        std::string::npos);
    EXPECT_NE(loop.out.find("  j-close: valid revolute joint, but no link uses it\n"),
              std::string::npos);
    // With no hierarchy built, all four components count as unplaced, including Ground, which was
    // itself the candidate.
    EXPECT_NE(loop.out.find("Components that no hierarchy placed:\n  Ground (occ-ground)\n  Crank "
                            "(occ-crank)\n  Coupler (occ-coupler)\n  Rocker (occ-rocker)\n"),
              std::string::npos);

    const CommandOutput cell = runImport("--tree", examplePath("welding-cell.xml"));
    EXPECT_EQ(cell.out, "No mechanism root: the document lists 2 mechanism revision views with "
                        "occurrences (robot-view, positioner-view); the analysis needs exactly "
                        "one.\n"
                        "Mechanism revision views: robot-view (3 occurrences), positioner-view (3 "
                        "occurrences); choose one with --view ID.\n");

    const CommandOutput off = runImport("--tree --no-mechanism", examplePath("welding-cell.xml"));
    EXPECT_NE(off.out.find("mechanism analysis left out"), std::string::npos);

    // Written to the output file when one is given.
    const TempFile out("", ".txt");
    // The file must hold exactly what the earlier run printed for the same document, so -o changes
    // the destination of the tree text and not its content.
    EXPECT_EQ(runImport("--tree -o " + out.path(), examplePath("closed-loop.xml")).status, 0);
    EXPECT_EQ(readFile(out.path()), loop.out);
}

TEST(HostTree, ExplainsEachKindOfUnsupportedConstraint) {
    const TempFile file(telmur_test::document(R"(
  <DocumentHeader id="h" traverseRootRefs="#v"/>
  <Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
  <Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
  <Constraint id="plain" type="joint"/>
  <MechanismRevisionView id="v" gdeInstanceRefs="#f #r1 #r3 #f2 #nodef #nodata">
    <MechanismOccurrence id="A"><Marker id="a0"/><Marker id="a1"/></MechanismOccurrence>
    <MechanismOccurrence id="B"><Marker id="b0"/></MechanismOccurrence>
  </MechanismRevisionView>
  <ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef id="t0" targetRef="#a0"/></ConstraintInstance>
  <ConstraintInstance id="r1" instancedRef="#rev"><ConstraintTargetRef id="t1" targetRef="#a1"/></ConstraintInstance>
  <ConstraintInstance id="r3" instancedRef="#rev"><ConstraintTargetRef id="t2" targetRef="#a1"/><ConstraintTargetRef id="t3" targetRef="#b0"/><ConstraintTargetRef id="t4" targetRef="#a0"/></ConstraintInstance>
  <ConstraintInstance id="f2" instancedRef="#fix"><ConstraintTargetRef id="t5" targetRef="#a0"/><ConstraintTargetRef id="t6" targetRef="#b0"/></ConstraintInstance>
  <ConstraintInstance id="nodef" instancedRef="#nowhere"/>
  <ConstraintInstance id="nodata" instancedRef="#plain"/>
)"));
    const CommandOutput run = runImport("--tree", file.path());
    // The constraints are listed in the order of the view's gdeInstanceRefs, each with the first
    // condition it fails: the number of markers, the definition, or the joint data. Joint f is
    // absent because it is valid and holds the root. The joints that target B are r3, with three
    // markers, and f2, with two, both invalid, so B stays unplaced without any candidate having
    // failed.
    EXPECT_NE(run.out.find("Constraints that took no part:\n"
                           "  r1: not a valid supported joint: a revolute joint needs 2 markers, "
                           "it has 1 marker\n"
                           "  r3: not a valid supported joint: a revolute joint needs 2 markers, "
                           "it has 3 markers\n"
                           "  f2: not a valid supported joint: a fixed joint needs 1 marker, it "
                           "has 2 markers\n"
                           "  nodef: not a valid supported joint: its constraint definition is "
                           "missing or is not a constraint\n"
                           "  nodata: not a valid supported joint: its constraint has no joint "
                           "data\n"
                           "Candidates whose hierarchy failed: none\n"
                           "Components that no hierarchy placed:\n  O (B) exported as \"B\"\n"),
              std::string::npos)
        << run.out;
}

TEST(HostDot, GraphvizRendersTheTrees) {
    // The shell prints the status of the lookup, so the comparison is with the text "0" and its
    // newline. On a machine without Graphviz the test is skipped rather than failed.
    if (runCommand("command -v dot > /dev/null 2>&1; echo $?").out != "0\n")
        GTEST_SKIP() << "Graphviz's dot is not installed (scripts/setup.sh installs it)";
    const TempFile graphFile("", ".dot");
    const TempFile svgFile("", ".svg");
    const std::string graph = graphFile.path();
    const std::string svg = svgFile.path();
    const CommandOutput run =
        runImport("--dot " + graph + " -o /dev/null", examplePath("competing-roots.xml"));
    ASSERT_EQ(run.status, 0);
    const std::string dot = readFile(graph);
    // Graphviz draws a subgraph as a box when its name starts with "cluster", so this prefix
    // matters for the picture and is counted again in the SVG below.
    EXPECT_NE(dot.find("subgraph cluster_1"), std::string::npos) << dot;
    const CommandOutput rendered = runCommand("dot -Tsvg " + graph + " -o " + svg + " 2>&1");
    ASSERT_EQ(rendered.status, 0) << rendered.out;
    const std::string picture = readFile(svg);
    // Three links, the ground point the right stand is fixed to and the one the cut joint fix-left
    // holds the left stand to; three edges and the dashed cut joint.
    EXPECT_EQ(count(picture, "class=\"node\""), 5u) << picture;
    // The links are joined by two edges, the root is tied to its ground point by a third, and the
    // dashed cut joint is the fourth.
    EXPECT_EQ(count(picture, "class=\"edge\""), 4u);
    EXPECT_EQ(count(picture, "class=\"cluster\""), 1u);
    // Graphviz writes each line of a label as a text element of its own and encodes hyphens as
    // &#45; and the arrow's bracket as &gt;, so the expected pieces are single lines in that form.
    for (const char* text :
         {">RightStand</text>", ">Bridge</text>", ">LeftStand</text>", ">occ&#45;bridge</text>",
          ">revolute j&#45;right exported as Right bearing</text>",
          ">mk&#45;right&#45;top &#45;&gt; mk&#45;bridge&#45;right</text>",
          ">fixed fix&#45;right exported as Right stand to floor</text>",
          ">at mk&#45;right&#45;floor</text>", ">origin 0 0 3 rpy 0 0 0</text>",
          ">axis 0 0 &#45;1</text>", ">origin &#45;6 0 0 rpy 0 0 0</text>",
          ">Hierarchy 1: RightStand</text>", ">cut fixed fix&#45;left</text>"})
        EXPECT_NE(picture.find(text), std::string::npos) << text;

    // Names that need escaping, and a document without root, still make valid graphs.
    const TempFile odd(telmur_test::document(R"(
  <DocumentHeader id="h" traverseRootRefs="#v"/>
  <Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
  <MechanismRevisionView id="v" gdeInstanceRefs="#f">
    <MechanismOccurrence id="A" name="say &quot;hi&quot; \ there"><Marker id="a0"/></MechanismOccurrence>
  </MechanismRevisionView>
  <ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef id="t0" targetRef="#a0"/></ConstraintInstance>
)"));
    // The first name contains double quotes and a backslash once the XML entities are read. An
    // unescaped quote would end the label early and dot would reject the graph. The second file
    // has two views and so no root, and its graph must still be well formed.
    for (const std::string& file : {odd.path(), examplePath("welding-cell.xml")}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(runImport("--dot " + graph + " -o /dev/null", file).status, 0);
        const CommandOutput again = runCommand("dot -Tsvg " + graph + " -o " + svg + " 2>&1");
        EXPECT_EQ(again.status, 0) << again.out << readFile(graph);
    }
}

TEST(HostDeepChain, AHundredThousandLinksOnASmallStack) {
    // A stack of 1 MiB divided by 100 000 levels leaves about 10 bytes per level, less than any
    // real call frame, so recursion over the links cannot pass unnoticed.
    constexpr int kLength = 100000;
    // Without a fixed joint; every component named after its id.
    const TempFile file(
        telmur_test::document(telmur_test::revoluteChain(kLength, {.named = true})));
    // A stack of 1 MiB: a call per level of depth anywhere would overflow it.
    const std::string limit = "ulimit -s 1024 && ";
    const TempFile jsonFile("", ".json");
    const TempFile treeFile("", ".txt");
    const TempFile graphFile("", ".dot");
    const std::string json = jsonFile.path();
    const std::string tree = treeFile.path();
    const std::string graph = graphFile.path();
    // The limit applies to the shell that starts the tool and not to the test program. The JSON is
    // then searched as text, which spares the test from walking 100 000 nested objects itself.
    const CommandOutput run =
        runCommand(limit + TELMUR_BIN_DIR + "/telmur-import --compact --no-document -o " + json +
                   " --dot " + graph + " " + file.path() + " 2>&1");
    ASSERT_EQ(run.status, 0) << run.out;
    const std::string text = readFile(json);
    // One "Children" per level in the library's hierarchy and again in "Kinematics".
    EXPECT_EQ(count(text, "\"Children\":["), 2u * (kLength - 1));
    EXPECT_NE(text.find("\"Kinematics\":[{\"Name\":\"c99999\""), std::string::npos);
    // A chain has one edge fewer than it has links. No fixed joint holds it, so no ground point
    // adds another.
    EXPECT_EQ(count(readFile(graph), " -> n"), std::size_t(kLength - 1));

    const CommandOutput printed =
        runCommand(limit + TELMUR_BIN_DIR + "/telmur-import --tree -o " + tree + " " + file.path());
    ASSERT_EQ(printed.status, 0);
    // With three columns for each level, the lines would average about 150 000 characters of
    // indentation, some 15 GB in all. The bound below allows 200 bytes per link, 20 MB.
    const std::string lines = readFile(tree);
    // The root c99999 is level 0, so the other end of the chain is level 99999. At such depth the
    // level is printed as a number in place of the indentation.
    EXPECT_NE(lines.find("[level 99999] c0 (c0): revolute j0"), std::string::npos);
    // Indentation stops growing: the output stays proportional to the number of links.
    EXPECT_LT(lines.size(), std::size_t(kLength) * 200);
}

TEST(HostExitStatus, NoDocumentAndUsageErrors) {
    const TempFile fragment("<Marker id=\"m\"/>");
    EXPECT_EQ(runImport("--tree", fragment.path()).status, 3);
    // The message must follow the path and the two characters ": " directly, which makes its
    // position the length of the path plus 2.
    EXPECT_EQ(runImport("--tree", fragment.path()).out.find("the file holds no document"),
              fragment.path().size() + 2);
    // --prefer needs a name and the tool needs a file, but a single argument is given. Whichever
    // of the two it is taken for, the other is missing, which is a usage error.
    EXPECT_EQ(runImport("--prefer", examplePath("gripper-arm.xml") + " 2>/dev/null").status, 2);
}

} // namespace
