// The import run of telmur-import: load, build, analyse, write.
#pragma once

#include "Options.h"

namespace telmur_import {

// Runs one import; returns the exit status (0 document, 1 load failed, 3 no document).
int run(const Options& options);

} // namespace telmur_import
