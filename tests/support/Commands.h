// Running the project's programs from a test: a shell command's exit status and standard
// output, and the paths of the bundled examples.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace telmur_test {

// What a command gave back: its exit status (-1 when it could not run or did not exit) and
// everything it wrote to standard output.
struct CommandOutput {
    int status = -1;
    std::string out;
};

// Runs a shell command, collecting its standard output.
inline CommandOutput runCommand(const std::string& command) {
    CommandOutput run;
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    std::array<char, 65536> buffer;
    std::size_t n;
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        run.out.append(buffer.data(), n);
    const int status = ::pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// The path of a bundled example document.
inline std::string examplePath(const std::string& name) {
    return std::string(TELMUR_SOURCE_DIR) + "/examples/" + name;
}

// telmur-import with the options (given as shell words) on a file.
inline CommandOutput runImport(const std::string& options, const std::string& file) {
    return runCommand(std::string(TELMUR_BIN_DIR) + "/telmur-import " + options + " " + file);
}

} // namespace telmur_test
