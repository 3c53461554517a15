// Running telmur-import from the host tests with its standard error kept apart, in a folder of
// the test's own.
#pragma once

#include "support/Commands.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

namespace telmur_test {

// An empty folder of the test's own in the tests' temporary folder; removed with everything
// in it.
class TempDir {
public:
    TempDir() {
        static std::atomic<int> counter{0};
        const char* root = std::getenv("TELMUR_TEST_TMP");
        std::filesystem::path base = root && *root ? root : std::filesystem::temp_directory_path();
        path_ = base / ("d-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    std::string path() const { return path_.string(); }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }
    // The names in the folder, hidden ones too, in order.
    std::set<std::string> names() const { return namesIn(path_.string()); }
    static std::set<std::string> namesIn(const std::string& folder) {
        std::set<std::string> found;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    }

private:
    std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::string& path, const std::string& contents) {
    std::ofstream(path, std::ios::binary) << contents;
}

// What a run gave: its exit status, standard output and standard error.
struct Ran {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs a shell command (which may redirect its own streams), keeping its standard error.
inline Ran runShell(const std::string& command) {
    static std::atomic<int> counter{0};
    const char* root = std::getenv("TELMUR_TEST_TMP");
    const std::filesystem::path base =
        root && *root ? root : std::filesystem::temp_directory_path();
    const std::string errFile =
        (base / ("e-" + std::to_string(::getpid()) + "-" + std::to_string(++counter))).string();
    const CommandOutput run = runCommand("( " + command + " ) 2>" + errFile);
    Ran ran{run.status, run.out, readFile(errFile)};
    std::filesystem::remove(errFile);
    return ran;
}

// telmur-import with the arguments, given as shell words.
inline Ran runTool(const std::string& arguments) {
    return runShell(std::string(TELMUR_BIN_DIR) + "/telmur-import " + arguments);
}

} // namespace telmur_test
