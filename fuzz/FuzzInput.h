// The fuzz targets' input file: the SDK reads files only, so each input is
// written to one file of this process before it is loaded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace telmur_fuzz {

// The path of this process's input file, under TMPDIR (or /tmp).
inline const std::string& inputPath(const char* target) {
    static const std::string s_path = [target] {
        const char* dir = std::getenv("TMPDIR");
        return std::string(dir && *dir ? dir : "/tmp") + "/" + target + "-" +
               std::to_string(::getpid()) + ".xml";
    }();
    return s_path;
}

// Writes the input to the file; false when it cannot be written.
inline bool writeInput(const std::string& path, const std::uint8_t* data, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    const bool written = std::fwrite(data, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Stops the run with a finding that is not a crash.
[[noreturn]] inline void fail(const char* target, const char* what) {
    std::fprintf(stderr, "%s: %s\n", target, what);
    std::abort();
}

} // namespace telmur_fuzz
