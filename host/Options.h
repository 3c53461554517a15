// Command line of telmur-import.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace telmur_import {

enum class ExitStatus : int;

// The most child processes a batch runs at a time.
constexpr int kMaxJobs = 256;
// The output limit when none is given: 20 times the input's size, and at least this.
constexpr std::uint64_t kMinOutputLimit = 256ull << 20;
constexpr std::uint64_t kOutputPerInputByte = 20;

// One reordering step for the callback of TELMUR_MechanismRoot::create, in
// command-line order.
struct Reordering {
    enum Kind { Prefer, Defer, Reverse } kind;
    std::string name; // empty for Reverse
};

struct Options {
    std::vector<std::string> files; // as given; "-" is standard input
    std::string file;               // the one being imported
    std::string output;             // empty or "-": standard output
    bool compact = false;
    bool noDocument = false;
    bool noMechanism = false;
    bool tree = false;
    bool dump = false;
    std::string dotFile; // empty: no graph; "-": standard output
    // Status 4 when a diagnostic has at least this severity: 3 with --strict or --fail-on error,
    // 2 with --fail-on warning, 1 with --fail-on note; 0: never.
    int failOn = 0;
    bool check = false; // diagnostics only, no JSON
    bool quiet = false; // no diagnostics on standard error
    int jobs = 1;       // with several files, how many run at a time
    // The most bytes one import writes (0: no limit); unset, 20 times the input's size and at
    // least kMinOutputLimit.
    std::optional<std::uint64_t> maxOutput;

    // With -o DIR: each output goes to DIR/PATH, PATH the input's path below this folder
    // (empty: DIR/NAME, the input's base name).
    std::string relativeTo;

    // Set by a batch run for each of its child processes, which parse the command line without
    // the other files: where its output goes, and a descriptor to write its counts of errors,
    // warnings and notes to (-1 when none).
    bool batchChild = false;
    std::string batchOutput;
    int countsFd = -1;
    // The places in argv of the files (and of a "--" before them), in order: what a batch's
    // child does not get.
    std::vector<int> argumentsOfFiles;
    // The output goes into a folder (a batch's, or -o DIR with one file): it is never written
    // over the output of another input.
    bool claimOutput = false;
    // Set by main: the process ends with this import, which may then leave what it made to the
    // end of the process rather than delete it (EndOfRun.h).
    bool endsProcess = false;
    std::vector<Reordering> reorderings;
    std::string view; // the mechanism revision view to analyse; empty: the document's one
    // The robotics exports; empty: not written.
    std::string urdfDir;
    std::string sdfFile;
    std::string mjcfFile;
    std::string svgFile;
    std::string htmlFile;      // the 3D page
    std::string mobilityFile;  // the mobility as JSON; empty: not written
    std::string meshExtension; // empty: no meshes referenced
    std::string meshPrefix;    // URDF and SDF
    std::string mjcfMeshDir;   // MJCF's mesh folder
    bool floating = false;     // every root free in the exports
};

// Parses argv. Answers nothing when the program should go on, otherwise the exit status
// (Imported after --help or --version, Usage after a usage error, with its message on standard
// error).
std::optional<ExitStatus> parseOptions(int argc, char** argv, Options& options);

// A size as --max-output takes it: digits with an optional K, M or G (powers of 1024, either
// case); nothing when the text is not one or does not fit 64 bits.
std::optional<std::uint64_t> parseSize(const std::string& text);
// A size for people: "256 MiB", "64 KiB", "1000 bytes".
std::string sizeText(std::uint64_t bytes);

// The name of the output of FILE in the folder DIR of a batch: the file's base name, or with
// relativeTo its path below that folder, with its extension (if any) replaced by EXTENSION;
// empty when FILE is not below relativeTo.
std::string outputNameFor(const std::string& file, const char* extension,
                          const std::string& relativeTo = {});

} // namespace telmur_import
