// The loader's dynamic initialisation lives in module/StaticInit.cpp alone:
// every other source of the loader compiles without a global constructor or
// an exit-time destructor, so nothing depends on the order across files.
// Checked with clang's warnings over the build's own compile commands.
#include <rapidjson/document.h>

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Rebuilds each loader source's compile command for clang, runs it as a syntax check, and fails
// the test when either of two warnings appears in what clang prints. The build's JSON database is
// filtered into units, each a file name and a complete shell command, which the test then runs in
// batches through pipes. Nothing is written to the build tree, because the output flags are
// removed first.
const char* const s_clang = "/usr/bin/clang++-14";

struct Unit {
    std::string file;
    std::string command;
};

void replaceAll(std::string& text, const std::string& from, const std::string& to) {
    // The search resumes after the inserted text, so a replacement that contains the pattern is
    // not replaced again. The pattern must not be empty.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Drops "flag value" pairs and lone flags that would write files.
std::string withoutOutputs(const std::string& command) {
    std::istringstream words(command);
    std::string word;
    std::string kept;
    while (words >> word) {
        if (word == "-o" || word == "-MT" || word == "-MF") {
            // Swallows the flag's value too: "c++ -MD -o a.o -c a.cpp" becomes "c++ -c a.cpp ".
            words >> word;
            continue;
        }
        if (word == "-MD" || word == "-MMD")
            continue;
        // The space after every word, the last included, lets the caller match "-Werror " wherever
        // it stands.
        kept += word + ' ';
    }
    return kept;
}

// The loader's sources from compile_commands.json, StaticInit.cpp left out.
std::vector<Unit> loaderUnits(const std::string& database) {
    std::ifstream in(database);
    std::stringstream text;
    text << in.rdbuf();
    rapidjson::Document doc;
    doc.Parse(text.str().c_str());
    std::vector<Unit> units;
    // An unreadable database gives empty text, which is a parse error; the empty list then fails
    // the test's assertion.
    if (doc.HasParseError() || !doc.IsArray())
        return units;
    for (const auto& entry : doc.GetArray()) {
        if (!entry.HasMember("command") || !entry.HasMember("directory") ||
            !entry.HasMember("file"))
            continue;
        const std::string file = entry["file"].GetString();
        // The target shows in the object path, so the command is searched before withoutOutputs
        // drops that path.
        if (std::string(entry["command"].GetString()).find(" CMakeFiles/telmurloader.dir/") ==
                std::string::npos ||
            file.ends_with("/module/StaticInit.cpp"))
            continue;
        std::string command = withoutOutputs(entry["command"].GetString());
        // Replace the compiler (the first word) by clang.
        command = std::string(s_clang) + command.substr(command.find(' '));
        // With plain -Werror gone, the two warnings are printed without failing the compile.
        replaceAll(command, "-Werror ", "");
        // Relative paths need the entry's directory. -Wno-everything comes before the two
        // warnings, as later flags win, and popen's pipe carries only standard output, hence 2>&1.
        units.push_back({file, "cd '" + std::string(entry["directory"].GetString()) + "' && " +
                                   command +
                                   " -fsyntax-only -Wno-everything -Wglobal-constructors "
                                   "-Wexit-time-destructors 2>&1"});
    }
    return units;
}

TEST(StaticInit, NoOtherLoaderSourceHasDynamicInitialisation) {
    if (access(s_clang, X_OK) != 0)
        GTEST_SKIP() << s_clang << " is not installed";
    const std::vector<Unit> units = loaderUnits(TELMUR_BINARY_DIR "/compile_commands.json");
    ASSERT_FALSE(units.empty()) << "no loader sources in " TELMUR_BINARY_DIR
                                   "/compile_commands.json";

    // A few compilers at a time.
    const std::size_t batch = 8;
    for (std::size_t first = 0; first < units.size(); first += batch) {
        std::vector<FILE*> running;
        for (std::size_t i = first; i < units.size() && i < first + batch; ++i)
            running.push_back(popen(units[i].command.c_str(), "r"));
        for (std::size_t k = 0; k < running.size(); ++k) {
            // Failed starts are stored as null too, so k still matches its unit.
            const Unit& unit = units[first + k];
            if (running[k] == nullptr) {
                ADD_FAILURE() << "cannot run clang for " << unit.file;
                continue;
            }
            std::string printed;
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, running[k])) > 0)
                printed.append(buffer, n);
            const int status = pclose(running[k]);
            EXPECT_EQ(status, 0) << unit.file << " does not compile with clang:\n" << printed;
            EXPECT_EQ(printed.find("-Wglobal-constructors"), std::string::npos)
                << unit.file << ":\n"
                << printed;
            EXPECT_EQ(printed.find("-Wexit-time-destructors"), std::string::npos)
                << unit.file << ":\n"
                << printed;
        }
    }
}

} // namespace
