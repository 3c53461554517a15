// What telmur-import promises at its edges: the order of the diagnostics on standard error and
// in the JSON, --dump, --version, and the words of a batch's summary.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>

namespace {

using telmur_test::examplePath;
using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runShell;
using telmur_test::runTool;
using telmur_test::TempDir;
using telmur_test::TempFile;

// The SDK reports lines 5, 5, 6 and 5 as it reads (the duplicate id once the file is read), the
// document model lines 3 and 5 after them, the analysis the two reorderings (no line) and line 4
// last. On line 5 the report order is neither the order of the codes (5, 4, 6, 10), nor of the
// messages, nor of the severities (the error last).
const char* const kMixed = R"(<?xml version="1.0" encoding="UTF-8"?>
<Document xmlns="urn:telmur:schema:6.0">
<DocumentHeader id="h" traverseRootRefs="#v"/><ConstraintInstance id="ci" instancedRef="#nowhere"/>
<MechanismRevisionView id="v"><MechanismOccurrence id="A" name="Arm"/></MechanismRevisionView>
<Marker id="m" type="toolframe"/><Markr id="x"/><Marker id="m"/><ConstraintInstance id="c" instancedRef="#gone"/>
<Markr id="y"/>
</Document>
)";

TEST(HostPromises, DiagnosticsWithoutALineFirstThenByLineOneLineInReportOrder) {
    const TempFile file(kMixed);
    const std::string f = file.path();
    const Ran run = runTool("--no-document --compact --prefer Nope --defer Zed " + f);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err,
              f +
                  ": warning: --prefer Nope: no candidate root has this name; there are no "
                  "candidates [code 38]\n" +
                  f +
                  ": warning: --defer Zed: no candidate root has this name; there are no "
                  "candidates [code 38]\n" +
                  f + ":3: error: URI '#nowhere' names no element of the document [code 10]\n" + f +
                  ":4: warning: The component 'Arm' (A) is in no hierarchy; it is left out "
                  "[code 35]\n" +
                  f +
                  ":5: warning: Attribute 'type' of <Marker> at line 5: 'toolframe' is not a "
                  "marker type [code 5]\n" +
                  f + ":5: warning: Element <Markr> at line 5 ignored: unknown element [code 4]\n" +
                  f +
                  ":5: warning: Duplicate id 'm' at line 5; references resolve to the first, at "
                  "line 5 [code 6]\n" +
                  f + ":5: error: URI '#gone' names no element of the document [code 10]\n" + f +
                  ":6: warning: Element <Markr> at line 6 ignored: unknown element [code 4]\n" + f +
                  ": 2 errors, 7 warnings\n");
    // The JSON keeps the order in which they were reported.
    const rapidjson::Document json = telmur_test::parseJson(run.out);
    std::string order;
    for (const rapidjson::Value& d : json["Diagnostics"].GetArray())
        order += std::to_string(d["Code"].GetInt()) + "@" +
                 std::to_string(d.HasMember("Line") ? d["Line"].GetInt() : 0) + " ";
    EXPECT_EQ(order, "5@5 4@5 4@6 6@5 10@3 10@5 38@0 38@0 35@4 ");
    EXPECT_EQ(telmur_test::str(json["Diagnostics"][6]["Message"]).substr(0, 12), "--prefer Nop");
}

// --dump prints the SDK's load result on standard output before the JSON: alone with -o, in
// front of it without, to a pipe or to a file alike.
TEST(HostPromises, DumpPrintsTheLoadResultBeforeTheJson) {
    const TempDir dir;
    const std::string warned = dir / "warned.xml";
    telmur_test::writeFile(warned, telmur_test::document(R"(<Markr id="x"/>
<ConstraintInstance id="ci" instancedRef="#nowhere"/>)"));
    const std::string notXml = dir / "notxml.xml";
    telmur_test::writeFile(notXml, "<Document");
    const struct {
        std::string file;
        int status;
        std::string dump;
    } cases[] = {
        // The load's result only: the document model's error about #nowhere is not in it.
        {warned, 0,
         "Error Code: 4\nError Message: Element <Markr> at line 3 ignored: unknown element\n"
         "Number of errors: 1\nError 0 has code 4 and severity 2\n"
         "Message: Element <Markr> at line 3 ignored: unknown element\n"},
        {notXml, 1,
         "Error Code: 3\nError Message: XML error at line 1, column 9: Error parsing start element "
         "tag\nNumber of errors: 1\nError 0 has code 3 and severity 4\nMessage: XML error at line "
         "1, column 9: Error parsing start element tag\n"},
        {examplePath("gripper-arm.xml"), 0,
         "Error Code: 0\nError Message: \nNumber of errors: 0\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Ran plain = runTool("--compact " + c.file);
        ASSERT_EQ(plain.status, c.status);
        ASSERT_EQ(plain.out.substr(0, 9), "{\"File\":\"");

        const Ran toFile = runTool("--dump --compact -o " + (dir / "out.json") + " " + c.file);
        EXPECT_EQ(toFile.status, c.status);
        EXPECT_EQ(toFile.out, c.dump);
        EXPECT_EQ(toFile.err, plain.err);
        EXPECT_EQ(readFile(dir / "out.json"), plain.out);

        const Ran toPipe = runTool("--dump --compact " + c.file);
        EXPECT_EQ(toPipe.status, c.status);
        EXPECT_EQ(toPipe.out, c.dump + plain.out);

        // Standard output to a file takes the JSON as it is built, after the dump.
        const Ran redirected =
            runTool("--dump --compact " + c.file + " > " + (dir / "redirected.json"));
        EXPECT_EQ(redirected.status, c.status);
        EXPECT_EQ(readFile(dir / "redirected.json"), c.dump + plain.out);
    }
}

TEST(HostPromises, VersionIsTheBuildsVersion) {
    const Ran run = runTool("--version");
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("telmur-import ") + TELMUR_PROJECT_VERSION + "\n");
    EXPECT_EQ(run.err, "");
}

// The summary counts each outcome in words, best first whatever the order of the files, then
// the diagnostics of all files.
TEST(HostPromises, TheBatchSummaryNamesEachOutcome) {
    const TempDir in;
    const std::string good = in / "good.xml";
    const std::string warned = in / "warned.xml";
    const std::string fragment = in / "fragment.xml";
    const std::string other = in / "other.xml";
    const std::string notXml = in / "notxml.xml";
    const std::string missing = in / "missing.xml";
    const std::string unwritable = in / "unwritable.xml";
    std::filesystem::copy_file(examplePath("gripper-arm.xml"), good);
    std::filesystem::copy_file(examplePath("gripper-arm.xml"), unwritable);
    telmur_test::writeFile(warned, telmur_test::document("<Markr id=\"x\"/>"));
    telmur_test::writeFile(fragment, "<Marker id=\"a\"/><Marker id=\"b\"/>");
    telmur_test::writeFile(other, "<Marker id=\"a\"/>");
    telmur_test::writeFile(notXml, "<Document");
    const struct {
        const char* options;
        std::vector<std::string> files;
        int status;
        std::string summary;
    } cases[] = {
        {"",
         {unwritable, notXml, fragment, good, other, missing, warned},
         5,
         "7 files: 2 imported, 2 held no document, 2 did not load, 1 not written; 4 errors, 1 "
         "warning"},
        {"", {other, fragment}, 3, "2 files: 2 held no document; 2 errors"},
        {"--fail-on warning",
         {warned, good},
         4,
         "2 files: 1 imported, 1 failed --strict or --fail-on; 1 warning"},
        {"--strict",
         {missing, fragment},
         1,
         "2 files: 1 failed --strict or --fail-on, 1 did not load; 2 errors"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary);
        const TempDir out;
        // The output of unwritable.xml is taken by a folder, so writing it fails.
        std::filesystem::create_directories(out / "unwritable.json");
        std::string list;
        for (const std::string& file : c.files)
            list += " " + file;
        const Ran run =
            runTool(std::string("-j 3 --compact ") + c.options + " -o " + out.path() + list);
        EXPECT_EQ(run.status, c.status);
        const std::size_t last = run.err.rfind('\n', run.err.size() - 2);
        EXPECT_EQ(run.err.substr(last == std::string::npos ? 0 : last + 1), c.summary + "\n")
            << run.err;
    }
}

// A descriptor named as a file is written through; when it is a regular file, a failed run cuts
// it back to what it held, as it does standard output.
TEST(HostPromises, ADescriptorNamedAsAFileIsCutBackOnFailure) {
    const TempDir dir;
    const std::string log = dir / "log";
    const struct {
        const char* how;
        std::string redirection;
        const char* left;
    } cases[] = {
        {"/dev/fd/3 appending", "-o /dev/fd/3 3>> " + log, "before\n"},
        {"/dev/fd/3 from the start", "-o /dev/fd/3 3> " + log, ""},
        {"/dev/stdout appending", "-o /dev/stdout >> " + log, "before\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        telmur_test::writeFile(log, "before\n");
        // The JSON is written into the file, then the SDF fails.
        const Ran run =
            runTool("-q --sdf /dev/full " + examplePath("gripper-arm.xml") + " " + c.redirection);
        EXPECT_EQ(run.status, 5);
        EXPECT_EQ(readFile(log), c.left);
    }
}

// With standard error on a terminal, a batch draws a progress line: the files done of all and
// the errors so far, redrawn as each file ends, cleared before each file's lines and before the
// summary. (util-linux's script gives the batch a terminal.)
TEST(HostPromises, ABatchOnATerminalShowsItsProgress) {
    const TempDir dir;
    const std::string missing = dir / "missing.xml";
    const Ran run =
        runShell("ulimit -t 20; script -qec '" + std::string(TELMUR_BIN_DIR) +
                 "/telmur-import -o " + (dir / "out/") + " " + examplePath("gripper-arm.xml") +
                 " " + missing + " " + examplePath("free-chain.xml") + "' /dev/null");
    std::string screen; // without the terminal's carriage returns at line ends
    for (std::size_t i = 0; i < run.out.size(); ++i)
        if (!(run.out[i] == '\r' && i + 1 < run.out.size() && run.out[i + 1] == '\n'))
            screen += run.out[i];
    const std::string clear = "\r\x1b[K";
    const auto at = [&](const std::string& text) { return screen.find(text); };
    // One file at a time: each line is drawn once the one before it has ended.
    const std::size_t none = at(clear + "0/3 files done, 0 errors so far, ");
    const std::size_t one = at(clear + "1/3 files done, 0 errors so far, ");
    const std::size_t two = at(clear + "2/3 files done, 1 error so far, ");
    const std::size_t lines = at(clear + missing + ": error: Cannot open '");
    ASSERT_NE(none, std::string::npos) << screen;
    EXPECT_LT(none, one);
    EXPECT_LT(one, lines);
    EXPECT_LT(lines, two);
    EXPECT_NE(two, std::string::npos) << screen;
    EXPECT_NE(screen.find(" left", one), std::string::npos);
    const std::string summary = clear + "3 files: 2 imported, 1 did not load; 1 error\n";
    ASSERT_GE(screen.size(), summary.size());
    EXPECT_EQ(screen.substr(screen.size() - summary.size()), summary);
}

// The bash completion offers what each option takes: folders for --urdf and --relative-to,
// any file for the file outputs, documents (and folders to reach them) for the rest.
TEST(HostPromises, TheCompletionOffersWhatEachOptionTakes) {
    const char* const library = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(library))
        GTEST_SKIP() << "bash-completion is not installed (scripts/setup.sh installs it)";
    const TempDir dir;
    for (const char* name : {"a.xml", "a.txt", "a.dot"})
        telmur_test::writeFile(dir / name, "");
    std::filesystem::create_directory(dir / "ab");
    // Completes the line as bash would, the program on the PATH; the offers, in order.
    const auto complete = [&](const std::string& line) {
        std::istringstream offers(
            runShell("PATH=" + std::string(TELMUR_BIN_DIR) + ":$PATH bash -c 'source " + library +
                     "; source " + TELMUR_SOURCE_DIR + "/host/telmur-import.bash; COMP_LINE=\"" +
                     line +
                     "\"; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<< \"$COMP_LINE\"; " +
                     "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _telmur_import telmur-import; " +
                     "printf \"%s\\n\" \"${COMPREPLY[@]}\"'")
                .out);
        std::set<std::string> found;
        for (std::string offer; std::getline(offers, offer);)
            if (!offer.empty())
                found.insert(offer.substr(offer.rfind('/') + 1));
        return found;
    };
    using Offers = std::set<std::string>;
    const Offers files = {"a.dot", "a.txt", "a.xml", "ab"};
    const struct {
        const char* before; // the words before the one completed
        Offers offers;
    } cases[] = {
        {"", {"a.xml", "ab"}},      {"-q ", {"a.xml", "ab"}}, {"--urdf ", {"ab"}},
        {"--relative-to ", {"ab"}}, {"-o ", files},           {"--sdf ", files},
        {"--mjcf ", files},         {"--svg ", files},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.before);
        EXPECT_EQ(complete("telmur-import " + std::string(c.before) + (dir / "a")), c.offers);
    }
}

// With --tree the outputs in a folder are NAME.txt, each the tree of its file.
TEST(HostPromises, TreesInAFolderAreNamedTxt) {
    const TempDir out;
    const std::string arm = examplePath("gripper-arm.xml");
    const std::string chain = examplePath("free-chain.xml");
    ASSERT_EQ(runTool("-q --tree -o " + (out / "batch") + " " + arm + " " + chain).status, 0);
    ASSERT_EQ(runTool("-q --tree -o " + (out / "one/") + " " + arm).status, 0);
    EXPECT_EQ(TempDir::namesIn(out / "batch"),
              (std::set<std::string>{"free-chain.txt", "gripper-arm.txt"}));
    EXPECT_EQ(TempDir::namesIn(out / "one"), std::set<std::string>{"gripper-arm.txt"});
    const std::string tree = runTool("-q --tree " + arm).out;
    ASSERT_GT(tree.size(), 100u);
    EXPECT_EQ(readFile(out / "batch/gripper-arm.txt"), tree);
    EXPECT_EQ(readFile(out / "one/gripper-arm.txt"), tree);
    EXPECT_EQ(readFile(out / "batch/free-chain.txt"), runTool("-q --tree " + chain).out);
}

} // namespace
