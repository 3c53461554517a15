// telmur-import's --help, the man page made from it at build time, and the bash completion.
#include "HostRun.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using telmur_test::Ran;
using telmur_test::readFile;
using telmur_test::runShell;
using telmur_test::runTool;

TEST(HostHelp, NamesItsPlaceholdersStatusesAndExamples) {
    const Ran help = runTool("--help");
    EXPECT_EQ(help.status, 0);
    for (const char* text :
         {"Usage: telmur-import [OPTIONS] FILE...", "-o,--output FILE|DIR", "--prefer NAME",
          "--defer NAME", "--view ID", "-j,--jobs N", "--max-output SIZE", "Exit status:\n",
          "  0  the file holds a document\n", "  5  an output could not be written",
          "  6  the import ran out of memory", "  7  an import ended abnormally",
          "Examples:\n  telmur-import --tree --prefer LeftStand examples/competing-roots.xml\n",
          "  telmur-import -j 8 -o out/ --compact examples/*.xml\n"})
        EXPECT_NE(help.out.find(text), std::string::npos) << text;
    // The first example runs as written in the source folder, and does what it says.
    const Ran example = runShell(std::string("cd ") + TELMUR_SOURCE_DIR + " && " + TELMUR_BIN_DIR +
                                 "/telmur-import --tree --prefer LeftStand "
                                 "examples/competing-roots.xml");
    EXPECT_EQ(example.status, 0) << example.err;
    EXPECT_NE(example.out.find("Hierarchy 1 of 1:\nLeftStand "), std::string::npos) << example.out;
    // The hidden options of a batch's child processes are not shown.
    EXPECT_EQ(help.out.find("batch"), std::string::npos);
    EXPECT_EQ(help.out.find("counts"), std::string::npos);
}

// Each example of --help runs as it is written, from the project's folder.
TEST(HostHelp, TheExamplesRunOnTheBundledExamples) {
    const std::string help = runTool("--help").out;
    const telmur_test::TempDir out;
    std::size_t examples = 0;
    for (std::size_t at = help.find("\n  telmur-import "); at != std::string::npos;
         at = help.find("\n  telmur-import ", at + 1)) {
        std::string command = help.substr(at + 3, help.find('\n', at + 1) - at - 3);
        // Into the test's own folder, not the project's.
        const std::size_t folder = command.find(" out/");
        if (folder != std::string::npos)
            command.replace(folder + 1, 3, out.path());
        SCOPED_TRACE(command);
        const Ran run = runShell("cd " + std::string(TELMUR_SOURCE_DIR) + " && " + TELMUR_BIN_DIR +
                                 "/" + command);
        EXPECT_EQ(run.status, 0) << run.err;
        // The document's own warnings aside, nothing about the command line.
        EXPECT_EQ(run.err.find("warning: --"), std::string::npos) << run.err;
        ++examples;
    }
    EXPECT_EQ(examples, 2u);
    EXPECT_EQ(out.names().size(), 7u); // one output per example document
}

TEST(HostHelp, ManPageMadeFromTheHelp) {
    const std::string page = std::string(TELMUR_BINARY_DIR) + "/host/telmur-import.1";
    if (!std::filesystem::exists(page))
        GTEST_SKIP() << "help2man is not installed (scripts/setup.sh installs it)";
    const std::string text = readFile(page);
    // The man source escapes the hyphens of an option, so --max-output is looked for as
    // \-\-max\-output between the marks for bold and roman type.
    for (const char* part :
         {".TH TELMUR-IMPORT \"1\"", "telmur-import \\- import TELMUR documents", ".SH OPTIONS",
          "\\fB\\-\\-max\\-output\\fR SIZE", ".SH EXAMPLES", "Exit status:"})
        EXPECT_NE(text.find(part), std::string::npos) << part;
}

TEST(HostHelp, BashCompletion) {
    const char* const library = "/usr/share/bash-completion/bash_completion";
    if (!std::filesystem::exists(library))
        GTEST_SKIP() << "bash-completion is not installed (scripts/setup.sh installs it)";
    // Completes "telmur-import --ma" as bash would, with the program on the PATH.
    auto complete = [&](const std::string& line) {
        return runShell("PATH=" + std::string(TELMUR_BIN_DIR) + ":$PATH bash -c 'source " +
                        library + "; source " + TELMUR_SOURCE_DIR +
                        "/host/telmur-import.bash; COMP_LINE=\"" + line +
                        "\"; COMP_POINT=${#COMP_LINE}; read -ra COMP_WORDS <<< \"$COMP_LINE\"; " +
                        "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); _telmur_import telmur-import; " +
                        "printf \"%s\\n\" \"${COMPREPLY[@]}\"'")
            .out;
    };
    EXPECT_EQ(complete("telmur-import --max"), "--max-output\n");
    EXPECT_EQ(complete("telmur-import --no-"), "--no-document\n--no-mechanism\n");
    EXPECT_EQ(complete("telmur-import --prefer "), "\n");
    // Folders for --urdf, files (and folders to reach them) for the file outputs.
    const std::string exportDir = std::string(TELMUR_SOURCE_DIR) + "/host/exp";
    EXPECT_EQ(complete("telmur-import --urdf " + exportDir), exportDir + "ort\n");
    EXPECT_EQ(complete("telmur-import --sdf " + std::string(TELMUR_SOURCE_DIR) + "/host/Ba"),
              std::string(TELMUR_SOURCE_DIR) + "/host/Batch.cpp\n" + TELMUR_SOURCE_DIR +
                  "/host/Batch.h\n");
    EXPECT_EQ(complete("telmur-import --urdf " + std::string(TELMUR_SOURCE_DIR) + "/host/Ba"),
              "\n");
}

} // namespace
