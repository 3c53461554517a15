// The import run of telmur-import: load, build, analyse, write.
#pragma once

#include "Options.h"

namespace telmur_import {

// Runs the import of options.file; returns the exit status (0 document, 1 load failed, 3 no
// document, 4 with --strict a diagnostic of severity 3 or more, 5 an output not written).
int run(const Options& options);

// How bad an exit status is, for the status of several files (the worst of theirs): 0, 3, 4, 1,
// 5 from best to worst, then anything else.
int exitRank(int status);

} // namespace telmur_import
