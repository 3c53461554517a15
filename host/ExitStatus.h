// The exit statuses of telmur-import, with how bad each is: a run of several files, or one that
// met several problems, exits with the worst of them.
#pragma once

#include <string>

namespace telmur_import {

// The statuses, by their numbers. rank() orders them from best to worst.
enum class ExitStatus : int {
    Imported = 0,     // the file holds a document
    LoadFailed = 1,   // the file cannot be read, or is not well-formed XML
    Usage = 2,        // the command line is refused (before anything is read)
    NoDocument = 3,   // the file loaded, but holds no document
    StrictErrors = 4, // a diagnostic of the severity --strict or --fail-on asks for, or worse
    NotWritten = 5,   // an output could not be written (nothing of it was)
    OutOfMemory = 6,  // the import ran out of memory (nothing was written)
    Abnormal = 7,     // an import ended abnormally: stopped by a signal, or an internal failure
};

// 0 for the best status, higher for worse ones: Imported, NoDocument, StrictErrors, LoadFailed,
// NotWritten, OutOfMemory, Abnormal, Usage.
int rank(ExitStatus status);
// The worse of the two (the first when they are equal).
ExitStatus worse(ExitStatus a, ExitStatus b);
// The status an exit code stands for; Abnormal for a number that is none of them.
ExitStatus statusOfCode(int code);
inline int code(ExitStatus status) {
    return static_cast<int>(status);
}

// What a file of a batch came to, for the summary: "imported", "did not load", ...
const char* outcomeOf(ExitStatus status);

// The "Exit status:" section of --help, one line per status, best first, and the order of
// ranks.
std::string exitStatusHelp();

} // namespace telmur_import
