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

// A misspelt element, a duplicate id and a reference to nothing: two warnings and an error.
const char* const kBroken = R"(
  <Markr id="m1"/>
  <Marker id="m2"/>
  <Marker id="m2"/>
  <ConstraintInstance id="ci" instancedRef="#nowhere"/>
)";

std::string brokenLines(const std::string& file) {
    return file + ": warning: Element <Markr> at line 4 ignored: unknown element [code 4]\n" +
           file +
           ": warning: Duplicate id 'm2' at line 6; references resolve to the first, at line 5 "
           "[code 6]\n" +
           file + ": error: URI '#nowhere' names no element of the document [code 10]\n" + file +
           ": 1 error, 2 warnings\n";
}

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

    // The JSON entries carry the same diagnostics, in report order.
    const rapidjson::Document json =
        telmur_test::parseJson(runTool("--no-document " + broken.path()).out);
    ASSERT_EQ(json["Diagnostics"].Size(), 3u);
    EXPECT_EQ(telmur_test::keysOf(json["Diagnostics"][2]), "Code Severity Message");
    EXPECT_EQ(json["Diagnostics"][2]["Code"].GetInt(), 10);
}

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
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Ran run = runTool("-q --tree " + c.file);
        EXPECT_EQ(run.out.substr(0, c.file.size() + 2 + c.why.size()), c.file + ": " + c.why);
    }
}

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
    EXPECT_EQ(closed.status, 1);
    EXPECT_EQ(closed.err, "telmur-import: cannot read standard input: Bad file descriptor\n");
}

} // namespace
