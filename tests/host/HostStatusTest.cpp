// telmur-import's exit status when several statuses apply: the worst counts, from best to
// worst 0, 3, 4, 1, 5, in one import and across the files of a batch.
#include "HostRun.h"
#include "support/Fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using telmur_test::examplePath;
using telmur_test::runTool;
using telmur_test::TempDir;

TEST(HostStatus, TheWorstCountsInTheOrderZeroThreeFourOneFive) {
    const TempDir in;
    // One file for each status an import can end with.
    const std::string good = in / "good.xml";             // 0
    const std::string fragment = in / "fragment.xml";     // 3: loaded, not a document
    const std::string broken = in / "broken.xml";         // 4 with --strict
    const std::string notXml = in / "notxml.xml";         // 1: the load fails
    const std::string unwritable = in / "unwritable.xml"; // 5: its output cannot be written
    std::filesystem::copy_file(examplePath("gripper-arm.xml"), good);
    std::filesystem::copy_file(examplePath("free-chain.xml"), unwritable);
    telmur_test::writeFile(fragment, "<Marker id=\"a\"/><Marker id=\"b\"/>");
    telmur_test::writeFile(broken, telmur_test::document(R"(
  <ConstraintInstance id="ci" instancedRef="#nowhere"/>)"));
    telmur_test::writeFile(notXml, "<Document");

    // A file that holds no document is an error too, so under --strict it counts 4.
    const struct {
        const char* name;
        const char* options;
        std::vector<std::string> files;
        int status;
    } cases[] = {
        {"0 and 3", "", {good, fragment}, 3},
        {"3 and 0, the worse first", "", {fragment, good}, 3},
        {"3 and 1", "", {fragment, notXml}, 1},
        {"1 and 3, the worse first", "", {notXml, fragment}, 1},
        {"3 and 5", "", {fragment, unwritable}, 5},
        {"0 and 4", "--strict", {good, broken}, 4},
        {"the fragment under --strict", "--strict", {good, fragment}, 4},
        {"4 and 1", "--strict", {broken, notXml}, 1},
        {"1 and 4, the worse first", "--strict", {notXml, broken}, 1},
        {"1 and 5", "--strict", {notXml, unwritable}, 5},
        {"5 and 1, the worse first", "--strict", {unwritable, notXml}, 5},
        {"all five", "--strict", {good, fragment, broken, notXml, unwritable}, 5},
        {"all but 5", "--strict", {good, fragment, broken, notXml}, 1},
        {"all but 5 and 1", "", {good, fragment, broken}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TempDir out;
        // The output of "unwritable" is taken by a folder, so writing it fails.
        std::filesystem::create_directories(out / "unwritable.json");
        std::string list;
        for (const std::string& file : c.files)
            list += " " + file;
        EXPECT_EQ(
            runTool(std::string("-q --compact ") + c.options + " -o " + out.path() + list).status,
            c.status);
    }

    // One import: a failed output is worse than an error under --strict, which is worse than a
    // document that is not one.
    const TempDir out;
    EXPECT_EQ(runTool("-q --strict -o " + (out / "missing/x.json") + " " + broken).status, 5);
    EXPECT_EQ(runTool("-q --strict -o " + (out / "x.json") + " " + broken).status, 4);
    EXPECT_EQ(runTool("-q -o " + (out / "x.json") + " " + broken).status, 0);
}

} // namespace
