// The import run of telmur-import: load, build, analyse, write.
#pragma once

#include "ExitStatus.h"
#include "Options.h"

namespace telmur_import {

// Runs the import of options.file; returns its exit status.
ExitStatus run(const Options& options);

} // namespace telmur_import
