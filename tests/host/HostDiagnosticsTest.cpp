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

// A row drives three checks: line, severity, message and code make the expected standard error,
// the same values and element make the JSON entry, and the two statuses belong to the runs without
// and with --strict. A new row must give exactly one diagnostic, because both the text and the
// size of the JSON array are compared exactly.
struct BrokenCase {
    const char* name;
    const char* body; // the document's content, from line 3
    int line;         // 0: none known
    // The id in the JSON entry's "Element", or empty when the entry must lack that member, as for
    // the tag that is not closed.
    const char* element;
    int code;
    // 2 is printed as a warning, 3 and 4 as an error. In the rows, a severity of 3 turns into
    // status 4 under --strict, and the one row with severity 4 fails with 1 in both runs.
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
        // The rows' line numbers rest on these two header lines: one more line above the body
        // would shift each of them.
        const TempFile file("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<Document xmlns=\"urn:telmur:schema:6.0\">\n" +
                            std::string(c.body) + "\n</Document>\n");
        const Ran run = runTool("--compact --no-document " + file.path());
        EXPECT_EQ(run.status, c.status);
        const std::string where =
            file.path() + ":" + (c.line ? std::to_string(c.line) + ":" : std::string());
        EXPECT_EQ(run.err, where + " " + (c.severity >= 3 ? "error" : "warning") + ": " +
                               c.message + " [code " + std::to_string(c.code) + "]\n" +
                               file.path() + ": 1 " + (c.severity >= 3 ? "error" : "warning") +
                               "\n");
        const rapidjson::Document json = telmur_test::parseJson(run.out);
        ASSERT_TRUE(json.HasMember("Diagnostics"));
        ASSERT_EQ(json["Diagnostics"].Size(), 1u);
        const rapidjson::Value& entry = json["Diagnostics"][0];
        // The optional members come last and are left out, not written as 0 or as an empty string:
        // the unclosed tag must give Code Severity Message Line.
        EXPECT_EQ(telmur_test::keysOf(entry), std::string("Code Severity Message") +
                                                  (c.line ? " Line" : "") +
                                                  (*c.element ? " Element" : ""));
        EXPECT_EQ(entry["Code"].GetInt(), c.code);
        EXPECT_EQ(entry["Severity"].GetInt(), c.severity);
        EXPECT_EQ(telmur_test::str(entry["Message"]), c.message);
        if (c.line) {
            EXPECT_EQ(entry["Line"].GetInt(), c.line);
        }
        if (*c.element) {
            EXPECT_EQ(telmur_test::str(entry["Element"]), c.element);
        }
        EXPECT_EQ(runTool("--strict --check " + file.path()).status, c.strictStatus);
    }
}

// The same document must give the same lines whatever is written and wherever it goes. Each mode
// is run a second time with -q, which must empty standard error but leave standard output and the
// status as they were.
TEST(HostDiagnostics, PrintedOnStandardErrorInEveryMode) {
    const TempFile broken(telmur_test::document(kBroken));
    const TempDir dir;
    const std::string expected = brokenLines(broken.path());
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
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, expected);
        const Ran quiet = runTool("-q " + options + " " + broken.path());
        EXPECT_EQ(quiet.status, 0);
        EXPECT_EQ(quiet.err, "");
        EXPECT_EQ(quiet.out, run.out);
    }
    // --check writes nothing else; a clean file prints nothing at all.
    EXPECT_EQ(runTool("--check " + broken.path()).out, "");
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

// When several statuses apply, the worse one must win: a document with an error gives 4 under
// --strict, but 5 once its output goes to /dev/full, where each write fails for lack of space. The
// same device turns the 1 of a failed load into 5, and a fragment stays 3 with or without
// --strict.
TEST(HostDiagnostics, StrictAndCheckExitStatuses) {
    const TempFile broken(telmur_test::document(kBroken));
    const TempFile warned(telmur_test::document("<Markr id=\"m\"/>"));
    const TempFile fragment("<Marker id=\"a\"/><Marker id=\"b\"/>");
    const TempFile notXml("<Document");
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
        {"--check --strict", fragment.path(), 3},
        // A failed write is worse than anything the document holds.
        {"--strict -o /dev/full", broken.path(), 5},
        {"-o /dev/full", notXml.path(), 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.options) + " " + c.file);
        EXPECT_EQ(runTool(std::string(c.options) + " " + c.file).status, c.status);
    }
    // With --strict the output is still written.
    const TempDir dir;
    EXPECT_EQ(runTool("--strict -o " + (dir / "out.json") + " " + broken.path()).status, 4);
    // The ten characters are the brace, the line break, two blanks and the quoted name, which is
    // enough to see indented JSON without comparing the rest.
    EXPECT_EQ(telmur_test::readFile(dir / "out.json").substr(0, 10), "{\n  \"File\"");
}

TEST(HostDiagnostics, TreeSaysWhyThereIsNoDocument) {
    const TempFile fragment("<Marker id=\"a\"/><Marker id=\"b\"/>");
    const TempFile single("<Marker id=\"a\"/>");
    const TempFile notXml("<Document");
    const struct {
        std::string file;
        std::string why;
    } cases[] = {
        {"/nonexistent/file.xml",
         "the file cannot be read: Cannot open '/nonexistent/file.xml': No such file or "
         "directory"},
        {notXml.path(), "the file is not well-formed XML: XML error at line 1, column 9: "},
        {fragment.path(), "the file holds no document: it is a fragment of 2 top-level elements."},
        {single.path(), "the file holds no document: its top-level element is not a Document."},
    };
    // The expected text is a prefix: the path, two characters for the colon and the blank, then
    // why. For the file that is not XML it ends after column 9, so the parser's own words are not
    // compared.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Ran run = runTool("-q --tree " + c.file);
        EXPECT_EQ(run.out.substr(0, c.file.size() + 2 + c.why.size()), c.file + ": " + c.why);
    }
}

// The input has two names: <stdin> in front of the diagnostics and - in the JSON.
TEST(HostDiagnostics, StandardInputAsFile) {
    const std::string broken = telmur_test::document(kBroken);
    const TempFile file(broken);
    const Ran run = runTool("--compact --no-document - < " + file.path());
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, brokenLines("<stdin>"));
    const rapidjson::Document json = telmur_test::parseJson(run.out);
    EXPECT_EQ(telmur_test::str(json["File"]), "-");
    EXPECT_EQ(json["Diagnostics"].Size(), 3u);
    // From a pipe too, and the same analysis as from the file.
    const Ran piped = runTool("--tree - < " + examplePath("competing-roots.xml"));
    EXPECT_EQ(piped.out, runTool("--tree " + examplePath("competing-roots.xml")).out);
    // A closed standard input is a load that failed, with the reason.
    const Ran closed = runTool("--check - <&-");
    // The redirection <&- closes descriptor 0 before the program starts, so its read fails. That
    // counts as a failed load, status 1, but the message carries the program's name instead of a
    // file and has no code.
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "telmur-import: cannot read standard input: Bad file descriptor\n");
}

} // namespace
