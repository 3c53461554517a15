// telmur-import's diagnostics on standard error in every mode, --quiet, --check, --strict and
// their exit statuses, and standard input as FILE.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::runTool;
using telmur_test::TempDir;
using telmur_test::TempFile;

// A reference to nothing, a misspelt element and a duplicate id: the SDK reports the two
// warnings as it loads, the document model the error after them.
const char* const kBroken = R"(
  <ConstraintInstance id="ci" instancedRef="#nowhere"/>
  <Markr id="m1"/>
  <Marker id="m2"/>
  <Marker id="m2"/>
)";

// Sorted by line, so the error comes first.
std::string brokenLines(const std::string& file) {
    return file + ":4: error: URI '#nowhere' names no element of the document [code 10]\n" + file +
           ":5: warning: Element <Markr> at line 5 ignored: unknown element [code 4]\n" + file +
           ":7: warning: Duplicate id 'm2' at line 7; references resolve to the first, at line 6 "
           "[code 6]\n" +
           file + ": 1 error, 2 warnings\n";
}

// A row drives both outputs: line, severity, code and message build the expected text on standard
// error, and the same fields are then compared with the single JSON entry. The two statuses come
// from two separate runs.
struct BrokenCase {
    const char* name;
    const char* body; // the document's content, from line 3
    int line;         // 0: none known
    // An empty string means that the JSON entry must have no "Element" key, not that the key holds
    // an empty value.
    const char* element;
    int code;
    // The numeric level in the JSON. The test expects the word "warning" for 2 and "error" for 3
    // and 4; of the rows here, only the failed XML load has 4.
    int severity;
    const char* message;
    int status;       // without --strict
    int strictStatus; // with it
};

// One broken document per row: its line on standard error, its JSON entry and its exit statuses.
TEST(HostDiagnostics, EachKindOfProblem) {
    const BrokenCase cases[] = {
        {"misspelt element", R"(<Markr id="m1"/>)", 3, "m1", 4, 2,
         "Element <Markr> at line 3 ignored: unknown element", 0, 0},
        {"bad number",
         R"(<ConstraintInstance id="ci"><PropertyGroup id="pg"><JointLimits id="jl" degreeOfFreedom="rz"><RangeWithUnit id="rg" lowerLimit="1,5"/></JointLimits></PropertyGroup></ConstraintInstance>)",
         3, "rg", 5, 2,
         "Attribute 'lowerLimit' of <RangeWithUnit> at line 3: '1,5' is not a number", 0, 0},
        {"dangling URI", R"(<ConstraintInstance id="ci" instancedRef="#nowhere"/>)", 3, "ci", 10, 3,
         "URI '#nowhere' names no element of the document", 0, 4},
        {"missing closing tag", R"(<Marker id="a">)", 4, "", 3, 4,
         "XML error at line 4, column 3: Start-end tags mismatch", 1, 1},
        {"wrong enumeration literal", R"(<Marker id="mk" type="toolframe"/>)", 3, "mk", 5, 2,
         "Attribute 'type' of <Marker> at line 3: 'toolframe' is not a marker type", 0, 0},
        {"type mismatch",
         R"(<StructureRevisionView id="v"/><StructureRevision id="r" masterRef="#v"/>)", 3, "r",
         517, 3, "The type of the referenced object does not fit.", 0, 4},
        {"bad transform",
         R"(<Marker id="mk"><Transform id="t" type="translate">0 0</Transform></Marker>)", 3, "t",
         19, 3, "A translation must consist of three values.", 0, 4},
        {"duplicate id", "<Marker id=\"m\"/>\n<Marker id=\"m\"/>", 4, "m", 6, 2,
         "Duplicate id 'm' at line 4; references resolve to the first, at line 3", 0, 0},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
                            std::string(c.body) + "\n</Document>\n");
        const Ran run = runTool("--compact --no-document " + file.path());
        EXPECT_EQ(run.status, c.status);
        const std::string where =
            file.path() + ":" + (c.line ? std::to_string(c.line) + ":" : std::string());
        // The whole of standard error is compared, so a second diagnostic or any stray output
        // fails the row. The bad number row, for instance, expects "path:3: warning: ... [code 5]"
        // followed by the summary "path: 1 warning".
        EXPECT_EQ(run.err, where + " " + (c.severity >= 3 ? "error" : "warning") + ": " +
                               c.message + " [code " + std::to_string(c.code) + "]\n" +
                               file.path() + ": 1 " + (c.severity >= 3 ? "error" : "warning") +
                               "\n");
        // This holds for the malformed XML row too: although that run exits with 1, it must still
        // print JSON that carries its diagnostic.
        const rapidjson::Document json = telmur_test::parseJson(run.out);
        // Both checks are ASSERTs because the lines below index into the array; going on without
        // the member or the entry would abort in RapidJSON instead of failing the test.
        ASSERT_TRUE(json.HasMember("Diagnostics"));
        ASSERT_EQ(json["Diagnostics"].Size(), 1u);
        const rapidjson::Value& entry = json["Diagnostics"][0];
        // Pins the order of the keys as well as their presence. Line and Element are optional and
        // come last, so an entry with both reads "Code Severity Message Line Element".
        EXPECT_EQ(telmur_test::keysOf(entry), std::string("Code Severity Message") +
                                                  (c.line ? " Line" : "") +
                                                  (*c.element ? " Element" : ""));
        EXPECT_EQ(entry["Code"].GetInt(), c.code);
        EXPECT_EQ(entry["Severity"].GetInt(), c.severity);
        EXPECT_EQ(telmur_test::str(entry["Message"]), c.message);
        // Guarded because the key is absent when no line is known, and reading a missing member is
        // an assertion failure in RapidJSON.
        if (c.line) {
            EXPECT_EQ(entry["Line"].GetInt(), c.line);
        }
        if (*c.element) {
            EXPECT_EQ(telmur_test::str(entry["Element"]), c.element);
        }
        // A second run on the same file, with --check in place of the JSON options. Rows of
        // severity 2 keep status 0 under --strict, those of severity 3 turn from 0 to 4, and the
        // failed load stays at 1.
        EXPECT_EQ(runTool("--strict --check " + file.path()).status, c.strictStatus);
    }
}

// One diagnostic as the JSON holds it, with its line on standard error.
struct Expected {
    // Severity is not held here: the tests that use this type write "warning" or "error" into the
    // expected text themselves.
    int code;
    int line;
    // Empty when the JSON entry has no "Element" key, as for a problem of the document as a whole.
    const char* element;
    // The bare message, without the file and line before it or the "[code N]" after it.
    const char* message;
};

// The entries of "Diagnostics", each as "code line element: message".
std::vector<std::string> entriesOf(const rapidjson::Value& json) {
    // A document without the "Diagnostics" member gives an empty list, which is what lets a row
    // with no expected entries compare equal.
    std::vector<std::string> entries;
    if (!json.HasMember("Diagnostics"))
        return entries;
    // Absent keys are replaced by 0 and an empty string, so that they match the defaults in
    // Expected. The first row of the arm test becomes "31 11 t2: The target 't2' of ...", and an
    // entry without an element reads "36 11 : The document lists ...".
    for (const rapidjson::Value& d : json["Diagnostics"].GetArray())
        entries.push_back(std::to_string(d["Code"].GetInt()) + " " +
                          std::to_string(d.HasMember("Line") ? d["Line"].GetInt() : 0) + " " +
                          (d.HasMember("Element") ? telmur_test::str(d["Element"]) : "") + ": " +
                          telmur_test::str(d["Message"]));
    return entries;
}

// Must format exactly as the overload for JSON does, since the tests compare the two lists.
// Working on strings makes a failed comparison print readable entries.
std::vector<std::string> entriesOf(const std::vector<Expected>& expected) {
    std::vector<std::string> entries;
    for (const Expected& e : expected)
        entries.push_back(std::to_string(e.code) + " " + std::to_string(e.line) + " " + e.element +
                          ": " + e.message);
    return entries;
}

// A fixed arm A (markers a0, a1) and a component B (marker b0), from line 3; each row adds
// its joint j on line 11.
std::string armWith(const std::string& joint) {
    return telmur_test::document(
        R"(<DocumentHeader id="h" traverseRootRefs="#v"/>
<Constraint id="rev" type="joint"><JointData type="revolute"/></Constraint>
<Constraint id="fix" type="joint"><JointData type="fixed"/></Constraint>
<MechanismRevisionView id="v" gdeInstanceRefs="#f #j">
  <MechanismOccurrence id="A" name="Arm"><Marker id="a0"/><Marker id="a1"/></MechanismOccurrence>
  <MechanismOccurrence id="B"><Marker id="b0"/></MechanismOccurrence>
</MechanismRevisionView>
<ConstraintInstance id="f" instancedRef="#fix"><ConstraintTargetRef id="t0" targetRef="#a0"/></ConstraintInstance>
)" + joint);
}

// Every kind of loss of the analysis, each a warning with the line and id of its element.
TEST(HostDiagnostics, WhatTheAnalysisLeavesOutIsSaid) {
    const char* const unplacedB = "The component B is in no hierarchy; it is left out";
    const struct {
        const char* name;
        std::string document;
        std::vector<Expected> expected;
    } cases[] = {
        {"a target that is an occurrence (the joint keeps its two markers)",
         armWith(
             R"(<ConstraintInstance id="j" name="Elbow" instancedRef="#rev"><ConstraintTargetRef id="t1" targetRef="#a1"/><ConstraintTargetRef id="t2" targetRef="#B"/><ConstraintTargetRef id="t3" targetRef="#b0"/></ConstraintInstance>)"),
         {{31, 11, "t2",
           "The target 't2' of the revolute joint 'Elbow' (j) is the <MechanismOccurrence> 'B', "
           "not a marker; the target is left out"}}},
        {"a target that names nothing",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#rev"><ConstraintTargetRef id="t1" targetRef="#a1"/><ConstraintTargetRef id="t2"/><ConstraintTargetRef id="t3" targetRef="#b0"/></ConstraintInstance>)"),
         {{31, 11, "t2",
           "The target 't2' of the revolute joint j names no element; the target is left out"}}},
        {"an instanced reference to an occurrence",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#B"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>)"),
         {{31, 11, "j",
           "The joint j instances the <MechanismOccurrence> 'B', which is not a constraint "
           "definition; it is left out"},
          {35, 8, "B", unplacedB}}},
        {"no constraint definition",
         armWith(
             R"(<ConstraintInstance id="j"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>)"),
         {{32, 11, "j", "The joint j instances no constraint definition; it is left out"},
          {35, 8, "B", unplacedB}}},
        {"a definition without joint data",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#plain"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance><Constraint id="plain" name="Plain" type="joint"/>)"),
         {{32, 11, "j",
           "The joint j instances the constraint definition 'Plain' (plain), which has no joint "
           "data; it is left out"},
          {35, 8, "B", unplacedB}}},
        {"an unsupported joint type",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#ball"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance><Constraint id="ball" type="joint"><JointData type="spherical"/></Constraint>)"),
         {{32, 11, "j",
           "The spherical joint j is of a type that the analysis does not follow; it is left "
           "out"},
          {35, 8, "B", unplacedB}}},
        {"a joint with too few markers",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/></ConstraintInstance>)"),
         {{32, 11, "j", "The revolute joint j has 1 marker, where it needs 2; it is left out"},
          {35, 8, "B", unplacedB}}},
        {"a marker that no component holds",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#loose"/></ConstraintInstance><Marker id="loose"/>)"),
         {{31, 11, "j",
           "The marker 'loose' of the revolute joint j belongs to no component of the view; the "
           "joint is left out"},
          {35, 8, "B", unplacedB}}},
        {"nothing lost",
         armWith(
             R"(<ConstraintInstance id="j" instancedRef="#rev"><ConstraintTargetRef targetRef="#a1"/><ConstraintTargetRef targetRef="#b0"/></ConstraintInstance>)"),
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.document);
        const Ran run = runTool("--compact --no-document " + file.path());
        // These losses are warnings, so a plain run still succeeds.
        EXPECT_EQ(run.status, 0);
        const rapidjson::Document json = telmur_test::parseJson(run.out);
        // Compares the full list, so an additional or missing entry fails, as does a change of
        // order.
        EXPECT_EQ(entriesOf(json), entriesOf(c.expected));
        // Each line is searched for on its own because standard error is sorted by line while the
        // table follows the JSON order. Only presence is checked here; the comparison above
        // already fixes the number of entries.
        for (const Expected& e : c.expected)
            EXPECT_NE(run.err.find(file.path() + ":" + std::to_string(e.line) + ": warning: " +
                                   e.message + " [code " + std::to_string(e.code) + "]\n"),
                      std::string::npos)
                << run.err;
        // Warnings: --strict lets them pass, --fail-on warning does not.
        EXPECT_EQ(runTool("--check --strict " + file.path()).status, 0);
        // The row that loses nothing is the control: with no warning to fail on, the same option
        // must give 0.
        EXPECT_EQ(runTool("--check --fail-on warning " + file.path()).status,
                  c.expected.empty() ? 0 : 4);
    }
}

// Loops, competing roots and several views, as the examples have them.
TEST(HostDiagnostics, TheExamplesSayWhatTheirAnalysisLeavesOut) {
    const struct {
        const char* example;
        std::vector<Expected> expected;
    } cases[] = {
        {"closed-loop.xml",
         {{33, 44, "j-crank",
           "The revolute joint j-crank is used by no hierarchy (it closes a loop, or joins a "
           "hierarchy that was not built); it is left out"},
          {33, 48, "j-coupler",
           "The revolute joint j-coupler is used by no hierarchy (it closes a loop, or joins a "
           "hierarchy that was not built); it is left out"},
          {33, 52, "j-rocker",
           "The revolute joint j-rocker is used by no hierarchy (it closes a loop, or joins a "
           "hierarchy that was not built); it is left out"},
          {33, 56, "j-close",
           "The revolute joint j-close is used by no hierarchy (it closes a loop, or joins a "
           "hierarchy that was not built); it is left out"},
          {34, 13, "occ-ground",
           "The hierarchy rooted at 'Ground' (occ-ground), held by the fixed joint fix-ground, "
           "could not be built (a loop, or a joint into another hierarchy); it is left out"},
          {35, 20, "occ-crank",
           "The component 'Crank' (occ-crank) is in no hierarchy; it is left out"},
          {35, 26, "occ-coupler",
           "The component 'Coupler' (occ-coupler) is in no hierarchy; it is left out"},
          {35, 32, "occ-rocker",
           "The component 'Rocker' (occ-rocker) is in no hierarchy; it is left out"}}},
        {"competing-roots.xml",
         {{33, 52, "fix-left",
           "The fixed joint 'Left stand to floor' (fix-left) holds no hierarchy's root; it is "
           "left out"},
          {32, 66, "j-hoist",
           "The spherical joint 'Hoist swivel' (j-hoist) is of a type that the analysis does not "
           "follow; it is left out"},
          {35, 39, "occ-hoist",
           "The component 'Hoist' (occ-hoist) is in no hierarchy; it is left out"}}},
        {"welding-cell.xml",
         {{36, 11, "",
           "The document lists 2 mechanism revision views with occurrences (robot-view, "
           "positioner-view): no mechanism is analysed; choose one with --view ID"}}},
        {"gripper-arm.xml", {}},
        {"robot-arm.xml", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.example);
        const Ran run = runTool("--compact --no-document " + examplePath(c.example));
        EXPECT_EQ(entriesOf(telmur_test::parseJson(run.out)), entriesOf(c.expected));
    }
    // --no-mechanism runs no analysis, so nothing of it is said.
    EXPECT_EQ(runTool("--check --no-mechanism " + examplePath("closed-loop.xml")).err, "");
    // The summary of a batch counts them with the rest.
    const TempDir dir;
    // Two inputs in one run, with a directory as the target of -o.
    const Ran batch = runTool("-o " + dir.path() + " " + examplePath("closed-loop.xml") + " " +
                              examplePath("competing-roots.xml"));
    EXPECT_EQ(batch.status, 0);
    // The 11 warnings are the 8 of closed-loop.xml (four joints, one hierarchy, three components)
    // plus the 3 of competing-roots.xml. Adding or removing an expected entry in either list
    // changes this total.
    EXPECT_NE(batch.err.find("2 files: 2 imported; 11 warnings\n"), std::string::npos) << batch.err;
}

TEST(HostDiagnostics, AFileThatHoldsNoDocumentSaysWhy) {
    const struct {
        const char* name;
        const char* text;
        Expected expected;
    } cases[] = {
        {"a fragment",
         "<Marker id=\"a\"/>\n<Marker id=\"b\"/>\n",
         {30, 2, "",
          "The file holds no document: it is a fragment of 2 top-level elements (<Marker> at line "
          "1, <Marker> at line 2); nothing is imported"}},
        {"another root element",
         "<Marker id=\"a\"/>\n",
         {30, 1, "",
          "The file holds no document: its top-level element <Marker> at line 1 is not a "
          "Document; nothing is imported"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempFile file(c.text);
        const Ran run = runTool("--compact " + file.path());
        // The load itself worked but gave no document, which has its own status, distinct from the
        // 1 of a file that cannot be parsed.
        EXPECT_EQ(run.status, 3);
        // The inner braces make a list of one, so exactly one diagnostic is allowed.
        EXPECT_EQ(entriesOf(telmur_test::parseJson(run.out)), entriesOf({c.expected}));
        EXPECT_EQ(run.err, file.path() + ":" + std::to_string(c.expected.line) + ": error: " +
                               c.expected.message + " [code 30]\n" + file.path() + ": 1 error\n");
    }
}

TEST(HostDiagnostics, FailOnChoosesTheLevelThatFails) {
    const TempFile warned(telmur_test::document("<Markr id=\"m\"/>"));
    const TempFile broken(telmur_test::document(kBroken));
    const struct {
        const char* options;
        // A reference to one of the files above, which therefore have to be declared before the
        // table and outlive it.
        const TempFile& file;
        // The option sets a threshold: the lone warning in the first file stays below "error" (0)
        // but reaches "warning" and "note" (4). The error in the second file reaches both levels
        // tried on it.
        int status;
    } cases[] = {
        {"--fail-on error", warned, 0},
        {"--fail-on warning", warned, 4},
        {"--fail-on note", warned, 4},
        {"--fail-on error", broken, 4},
        {"--fail-on warning --tree", broken, 4},
        // Usage errors: an unknown level, and both ways at once.
        {"--fail-on warnings", warned, 2},
        {"--fail-on error --strict", warned, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options);
        // -q only silences standard error; the statuses must be the same as without it.
        EXPECT_EQ(runTool(std::string("-q ") + c.options + " " + c.file.path()).status, c.status);
    }
}

TEST(HostDiagnostics, PrintedOnStandardErrorInEveryMode) {
    const TempFile broken(telmur_test::document(kBroken));
    const TempDir dir;
    const std::string expected = brokenLines(broken.path());
    // The modes differ in where the result goes: standard output, a file, or nowhere. Those that
    // name a target run twice on it, once with -q, so the second run has to accept what the first
    // one left.
    const std::vector<std::string> modes = {"",
                                            "--compact -o -",
                                            "-o " + (dir / "out.json"),
                                            "--tree",
                                            "--tree -o " + (dir / "t"),
                                            "--dot " + (dir / "g.dot"),
                                            "--no-mechanism --no-document",
                                            "--check"};
    for (const std::string& options : modes) {
        SCOPED_TRACE(options);
        const Ran run = runTool(options + " " + broken.path());
        // The document holds an error, yet the status is 0, since neither --strict nor --fail-on
        // is given.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, expected);
        const Ran quiet = runTool("-q " + options + " " + broken.path());
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        // Quiet must leave standard output untouched, byte for byte.
        EXPECT_EQ(quiet.out, run.out);
    }
    // --check writes nothing else; a clean file prints nothing at all.
    EXPECT_EQ(runTool("--check " + broken.path()).out, "");
    // Joining the two streams lets one comparison show that both are empty.
    const Ran clean = runTool("--check " + examplePath("gripper-arm.xml"));
    EXPECT_EQ(clean.out + clean.err, "");

    // The JSON entries are the same diagnostics, in report order.
    const rapidjson::Document json =
        telmur_test::parseJson(runTool("--no-document " + broken.path()).out);
    ASSERT_EQ(json["Diagnostics"].Size(), 3u);
    EXPECT_EQ(json["Diagnostics"][0]["Code"].GetInt(), 4);
    EXPECT_EQ(json["Diagnostics"][1]["Code"].GetInt(), 6);
    EXPECT_EQ(json["Diagnostics"][2]["Code"].GetInt(), 10);
}

TEST(HostDiagnostics, StrictAndCheckExitStatuses) {
    const TempFile broken(telmur_test::document(kBroken));
    const TempFile warned(telmur_test::document("<Markr id=\"m\"/>"));
    const TempFile fragment("<Marker id=\"a\"/><Marker id=\"b\"/>");
    const TempFile notXml("<Document");
    // Where two outcomes meet, the rows fix which status wins: a failed write (5) over --strict
    // (4) and over a failed load (1), a failed load over --strict, and --strict over a missing
    // document (3).
    const struct {
        const char* options;
        std::string file;
        int status;
    } cases[] = {
        {"", broken.path(), 0},
        {"--strict", broken.path(), 4},
        {"--check", broken.path(), 0},
        {"--check --strict", broken.path(), 4},
        {"--strict --tree", broken.path(), 4},
        {"--strict", warned.path(), 0}, // warnings only
        {"--strict", examplePath("gripper-arm.xml"), 0},
        {"--check", notXml.path(), 1},
        {"--strict", notXml.path(), 1}, // a failed load stays a failed load
        {"--check", "/nonexistent/file.xml", 1},
        {"--check", fragment.path(), 3},
        {"--check --strict", fragment.path(), 4}, // nothing imported is an error
        // A failed write is worse than anything the document holds.
        {"--strict -o /dev/full", broken.path(), 5},
        {"-o /dev/full", notXml.path(), 5},
    };
    for (const auto& c : cases) {
        // The file is part of the trace because several rows share the same options.
        SCOPED_TRACE(std::string(c.options) + " " + c.file);
        EXPECT_EQ(runTool(std::string(c.options) + " " + c.file).status, c.status);
    }
    // With --strict the output is still written.
    const TempDir dir;
    EXPECT_EQ(runTool("--strict -o " + (dir / "out.json") + " " + broken.path()).status, 4);
    // The ten characters are the brace, the newline, two spaces and "File" with its quotes, enough
    // to show that indented JSON reached the file despite status 4.
    EXPECT_EQ(telmur_test::readFile(dir / "out.json").substr(0, 10), "{\n  \"File\"");
}

TEST(HostDiagnostics, TreeSaysWhyThereIsNoDocument) {
    const TempFile fragment("<Marker id=\"a\"/><Marker id=\"b\"/>");
    const TempFile single("<Marker id=\"a\"/>");
    const TempFile notXml("<Document");
    const struct {
        std::string file;
        // Only the beginning of the reason. The XML row stops after "column 9: ", which leaves the
        // parser's own wording open.
        std::string why;
    } cases[] = {
        {"/nonexistent/file.xml",
         "the file cannot be read: Cannot open '/nonexistent/file.xml': No such file or "
         "directory"},
        {notXml.path(), "the file is not well-formed XML: XML error at line 1, column 9: "},
        {fragment.path(), "the file holds no document: it is a fragment of 2 top-level elements."},
        {single.path(), "the file holds no document: its top-level element is not a Document."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // With -q nothing is expected on standard error, so the reason has to be in the tree
        // output itself.
        const Ran run = runTool("-q --tree " + c.file);
        // The 2 counts the ": " between path and reason. Output shorter than that gives a shorter
        // substring and an ordinary mismatch, since substr from 0 does not throw.
        EXPECT_EQ(run.out.substr(0, c.file.size() + 2 + c.why.size()), c.file + ": " + c.why);
    }
}

TEST(HostDiagnostics, StandardInputAsFile) {
    const std::string broken = telmur_test::document(kBroken);
    const TempFile file(broken);
    // The redirection is part of the command string, so it depends on runTool handing that string
    // to a shell.
    const Ran run = runTool("--compact --no-document - < " + file.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, brokenLines("<stdin>"));
    const rapidjson::Document json = telmur_test::parseJson(run.out);
    // The input has two names: the JSON repeats the "-" of the command line, while the diagnostics
    // call it "<stdin>".
    EXPECT_EQ(telmur_test::str(json["File"]), "-");
    EXPECT_EQ(json["Diagnostics"].Size(), 3u);
    // From a pipe too, and the same analysis as from the file.
    const Ran piped = runTool("--tree - < " + examplePath("competing-roots.xml"));
    EXPECT_EQ(piped.out, runTool("--tree " + examplePath("competing-roots.xml")).out);
    // A closed standard input is a load that failed, with the reason.
    const Ran closed = runTool("--check - <&-");
    // "<&-" closes descriptor 0 before the tool starts, so its first read fails. The status is the
    // one that a file that cannot be opened gives.
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "telmur-import: cannot read standard input: Bad file descriptor\n");
}

} // namespace
