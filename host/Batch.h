// Several files in one call of telmur-import: each imported by a child process of its own (the
// library keeps process-wide state), N at a time, with a progress line and a summary.
#pragma once

#include "ExitStatus.h"
#include "Options.h"

namespace telmur_import {

// Runs one child per file of options.files, each writing its output into the folder
// options.output (created when missing) under outputNameFor, and prints each file's standard
// error in the order of the files, then a summary. Answers the worst status of the files.
ExitStatus runBatch(const Options& options, int argc, char** argv);

} // namespace telmur_import
