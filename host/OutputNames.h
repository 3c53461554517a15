// The names of a run's inputs and outputs, checked before anything is read: no output may name
// an input or another output of the same run, and where several outputs would go to one
// stream or one file, the command line is refused.
#pragma once

#include <string>
#include <vector>

namespace telmur_import {

struct Options;

// One name of a run as the check sees it.
struct RunName {
    enum Kind {
        Input,      // a file read ("-": standard input)
        Output,     // a file written ("-" or empty: standard output)
        UrdfFolder, // the --urdf folder, whose files are named by the document
    } kind;
    std::string name;  // as given
    std::string label; // how a message names it: "-o 'x'", "the input 'x'", ...
};

// The names of a run of one file: its input and every output the options ask for.
std::vector<RunName> namesOfRun(const Options& options);

// Why the names cannot be used together, in one sentence (empty when they can): two outputs,
// or an output and an input, that are the same file (by device and inode when it exists, by
// the path with its links followed when it does not; a character device such as /dev/null may
// take several outputs), two outputs on standard output, a file named like a URDF in the
// --urdf folder. Linear in the number of names.
std::string conflictOf(const std::vector<RunName>& names);

// The input as an output in a folder records it: its absolute path with every link followed
// (the path as given when it cannot be followed).
std::string absoluteInput(const std::string& file);

// Makes folder and the folders above it that are missing; a folder that appears meanwhile (made
// by another run) is fine. Adds each folder it made to `made` when given. Answers the reason
// when it fails ("'F' is not a folder", or the system's), empty when done.
std::string makeFolders(const std::string& folder, std::vector<std::string>* made = nullptr);

} // namespace telmur_import
