// The import run of telmur-import: load, build, analyse, write.
#pragma once

#include "Diagnostics.h"
#include "ExitStatus.h"
#include "Options.h"

#include <vector>

class TELMUR_Data;
class TELMUR_Document;
class TELMUR_Result;
namespace Halvoran {
class JsonDocument;
}

namespace telmur_import {

struct MechanismAnalysis;

// Every diagnostic of one import, in report order: the load result's and the document's
// collector's (when there is a document), then, for a file that loaded, what its roots say
// when it holds no document, then what the analysis leaves out.
std::vector<Diagnostic> importDiagnostics(const TELMUR_Result& loadResult, const TELMUR_Data& data,
                                          const TELMUR_Result* documentResult,
                                          const MechanismAnalysis& mechanism,
                                          const std::vector<Reordering>& reorderings);

// The JSON output of one import, its members in their fixed order: "File", "Error",
// "Diagnostics", "Document" and the mechanism's, each as the options ask.
void buildJson(Halvoran::JsonDocument& json, const Options& options,
               const TELMUR_Result& loadResult, const std::vector<Diagnostic>& diagnostics,
               const TELMUR_Document* document, const MechanismAnalysis& mechanism);

// Runs the import of options.file; returns its exit status.
ExitStatus run(const Options& options);

} // namespace telmur_import
