// What the benchmark programs share: their heap mode and their main. glibc adapts its mmap and trim
// thresholds to what a program did before, so the same work can take three times as long depending
// on what ran first; the benchmarks therefore fix the thresholds. "warm" keeps freed memory for the
// next round (steady figures, CPU work only); "fresh" hands large blocks back to the system, so
// each round faults its memory in anew as a one-shot import in a new process does.
#pragma once

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace telmur_bench {

// Applies TELMUR_BENCH_HEAP ("warm" or "fresh"), or the given default when it is
// unset; answers the mode's name for the benchmark context.
inline const char* configureHeap(const char* defaultMode) {
    const char* mode = std::getenv("TELMUR_BENCH_HEAP");
    if (!mode || (std::strcmp(mode, "warm") != 0 && std::strcmp(mode, "fresh") != 0))
        mode = defaultMode;
    if (std::strcmp(mode, "fresh") == 0) {
        mallopt(M_MMAP_THRESHOLD, 256 * 1024);
        mallopt(M_TRIM_THRESHOLD, 256 * 1024);
        return "fresh";
    }
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024); // glibc's largest
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
    return "warm";
}

// A folder of this run's generated documents and outputs, under TELMUR_BENCH_TMP or the system's
// temporary folder, made on first use and removed with everything in it at exit.
class ScratchFolder {
public:
    explicit ScratchFolder(std::string name) : m_name(std::move(name)) {}
    ~ScratchFolder() {
        std::error_code ignored;
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& dir() const {
        if (m_dir.empty()) {
            const char* root = std::getenv("TELMUR_BENCH_TMP");
            m_dir = std::filesystem::path(root && *root ? root
                                                        : std::filesystem::temp_directory_path()) /
                    (m_name + "-" + std::to_string(::getpid()));
            std::filesystem::create_directories(m_dir);
        }
        return m_dir;
    }

private:
    std::string m_name;
    mutable std::filesystem::path m_dir;
};

// The most a process run by a benchmark may write to one file: a program whose output grows
// without bound fails instead of filling the disk.
constexpr rlim_t kMaxOutputBytes = rlim_t(4) << 30;

// Bounds this process (a run started by a benchmark) to kMaxOutputBytes per file and no core file,
// so that the signal stopping a run at the bound (SIGXFSZ) leaves no image of its memory behind.
inline bool boundOutput() {
    const rlimit fileSize{kMaxOutputBytes, kMaxOutputBytes};
    const rlimit noCore{0, 0};
    return setrlimit(RLIMIT_FSIZE, &fileSize) == 0 && setrlimit(RLIMIT_CORE, &noCore) == 0;
}

// The peak resident size (VmHWM) in bytes of the process whose status file is given
// ("/proc/self/status", or /proc/PID/status of a stopped child); 0 when unknown.
inline double peakResidentBytes(const std::string& statusPath) {
    std::FILE* status = std::fopen(statusPath.c_str(), "r");
    if (!status)
        return 0;
    char line[256];
    double kilobytes = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmHWM:", 6) == 0)
            kilobytes = std::strtod(line + 6, nullptr);
    std::fclose(status);
    return kilobytes * 1024.0;
}

// The body of a benchmark program's main, with the heap in the given default mode.
inline int runBenchmarks(int argc, char** argv, const char* defaultHeapMode) {
    benchmark::AddCustomContext("heap", configureHeap(defaultHeapMode));
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

} // namespace telmur_bench
