// The robotics exports of telmur-import: --urdf, --sdf, --mjcf and --svg turned into the texts
// of their files, from the analysis that the JSON was written from.
#pragma once

#include "../Kinematics.h"
#include "../Options.h"

#include <string>
#include <vector>

namespace telmur_import {

// One export file: where it goes and what it holds.
struct ExportFile {
    std::string path;
    std::string text;
    std::string folder; // to be made first when it does not exist (the --urdf folder); or empty
};

// True when the options ask for any export.
bool wantsExports(const Options& options);

// The files of every export the options ask for. What a format cannot say, and every name that
// was changed, goes to standard error as warnings naming the output (a long list is cut short
// there; the comments in the files keep all), unless the options ask for quiet.
std::vector<ExportFile> buildExports(const Options& options, const MechanismAnalysis& analysis);

} // namespace telmur_import
